// The layer on Windows: names converted from UTF-8 to the wide calls everywhere, readers
// that share deletion so they never block a replace, renames retried briefly while another
// program is in the way, and nothing deleted that this run did not create. Links are rare
// here and are replaced as the files they are.
#include <cstdio>
#include <cstring>

#include "file_replace.h"
#include "sys_calls.h"
#include "target_handle.h"
#include "temp_name.h"

namespace file_replace {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Attributes a written file keeps; read-only files are refused before anything is written.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kLockAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;
constexpr DWORD kLockMark = FILE_ATTRIBUTE_HIDDEN;  // kept by every file system
constexpr int kLockMarkLooks = 20;                  // of kPollMs each
constexpr DWORD kPollMs = 10;
constexpr int kBusyTries = 100;  // of kPollMs each: a reader or another run in the way
constexpr int kNameTries = 100;
constexpr std::size_t kNameMax = 255;

Error Fail(Step step, DWORD code) {
    Error error;
    error.step = step;
    error.code = static_cast<int>(code);
    return error;
}

Error LastError(Step step) {
    return Fail(step, Sys().getLastError());
}

// A path in the form the wide calls take; empty when it does not convert.
struct Wide {
    explicit Wide(const char* utf8) {
        if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text, kMaxPath) == 0) {
            text[0] = L'\0';
        }
    }
    wchar_t text[kMaxPath];
};

// Another program holding a name open for a moment (a reader, an indexer, a virus scanner).
bool Transient(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
           code == ERROR_LOCK_VIOLATION;
}

// Retries `call` while it fails for a transient reason; the last failure's code, or 0.
template <typename Call>
DWORD Retrying(Call call) {
    for (int attempt = 0;; ++attempt) {
        if (call()) {
            return 0;
        }
        const DWORD code = Sys().getLastError();
        if (!Transient(code) || attempt == kBusyTries) {
            return code;
        }
        Sys().sleep(kPollMs);
    }
}

DWORD Move(const char* from, const char* to, DWORD flags) {
    const Wide wideFrom(from);
    const Wide wideTo(to);
    return Retrying([&] { return Sys().moveFile(wideFrom.text, wideTo.text, flags) != 0; });
}

DWORD Delete(const char* path) {
    const Wide wide(path);
    return Retrying([&] { return Sys().deleteFile(wide.text) != 0; });
}

bool Join(const char* a, const char* b, char* out) {
    return std::snprintf(out, kMaxPath, "%s%s", a, b) < static_cast<int>(kMaxPath);
}

// Length of the directory part of `path`, its separator included.
std::size_t DirectoryLength(const char* path) {
    std::size_t length = 0;
    for (std::size_t k = 0; path[k] != '\0'; ++k) {
        if (path[k] == '/' || path[k] == '\\' || path[k] == ':') {
            length = k + 1;
        }
    }
    return length;
}

struct Identity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
};

bool IdentityOfName(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    const HANDLE handle =
        Sys().createFile(Wide(path).text, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool got = Sys().getFileInformation(handle, info) != 0;
    Sys().closeHandle(handle);
    return got;
}

// A file this run created, deleted again unless released.
class TempFile {
  public:
    ~TempFile() { Remove(); }
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates a file under a free random name beside `path` and writes `bytes` to it, flushed.
    DWORD Write(const char* path, DWORD attributes, const void* bytes, std::size_t size,
                bool* created) {
        *created = false;
        const std::size_t dirLength = DirectoryLength(path);
        HANDLE handle = INVALID_HANDLE_VALUE;
        for (int attempt = 0; attempt < kNameTries && handle == INVALID_HANDLE_VALUE; ++attempt) {
            unsigned char random[kTempRandomChars];
            char name[kMaxName];
            if (!Sys().random(random, sizeof random) ||
                !TempName(path + dirLength, random, kNameMax, name)) {
                return ERROR_FILENAME_EXCED_RANGE;
            }
            std::snprintf(path_, sizeof path_, "%.*s%s", static_cast<int>(dirLength), path, name);
            handle = Sys().createFile(Wide(path_).text, GENERIC_WRITE, 0, CREATE_NEW,
                                      attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
            if (handle == INVALID_HANDLE_VALUE) {
                const DWORD code = Sys().getLastError();
                path_[0] = '\0';
                if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
                    return code;
                }
            }
        }
        if (handle == INVALID_HANDLE_VALUE) {
            return ERROR_FILE_EXISTS;
        }
        *created = true;
        DWORD code = 0;
        const auto* at = static_cast<const unsigned char*>(bytes);
        for (std::size_t done = 0; done < size && code == 0;) {
            DWORD n = 0;
            const std::size_t piece = size - done < 0x40000000 ? size - done : 0x40000000;
            if (!Sys().writeFile(handle, at + done, static_cast<DWORD>(piece), &n) || n == 0) {
                code = Sys().getLastError();
            }
            done += n;
        }
        if (code == 0 && !Sys().flushFileBuffers(handle)) {
            code = Sys().getLastError();
        }
        if (!Sys().closeHandle(handle) && code == 0) {
            code = Sys().getLastError();
        }
        return code;
    }

    const char* path() const { return path_; }
    void Adopt(const char* path) { std::snprintf(path_, sizeof path_, "%s", path); }
    void Release() { path_[0] = '\0'; }
    void Remove() {
        if (path_[0] != '\0') {
            Delete(path_);
            path_[0] = '\0';
        }
    }

  private:
    char path_[kMaxPath] = {};
};

Error WriteBeside(const Target& target, const void* bytes, std::size_t size, Step createStep,
                  Step step, TempFile* temp) {
    bool created = false;
    const DWORD code = temp->Write(target.path, target.mode, bytes, size, &created);
    return code == 0 ? Error{} : Fail(created ? step : createStep, code);
}

// One attempt at the lock file `name`: made afresh, it goes with its last holder; one that
// is there already is only opened, so a user's own file of that name is never deleted.
Error LockFile(const char* name, std::intptr_t* lock, bool* held) {
    *held = false;
    const Wide wide(name);
    // A lock another run is creating can show its mark a moment late (wine sets attributes
    // after creating the file), so look a few times before calling a file in the way.
    for (int look = 0;; ++look) {
        const DWORD attributes = Sys().getFileAttributes(wide.text);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kLockMark) != 0) {
            break;
        }
        if (look == kLockMarkLooks) {
            return Fail(Step::kLock, 0);
        }
        Sys().sleep(kPollMs);
    }
    HANDLE handle = Sys().createFile(wide.text, GENERIC_READ | GENERIC_WRITE, kShareAll, CREATE_NEW,
                                     kLockAttributes | FILE_FLAG_DELETE_ON_CLOSE);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = Sys().getLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            // Its last holder is closing it: it is about to go away.
            return code == ERROR_ACCESS_DENIED ? Error{} : Fail(Step::kLock, code);
        }
        handle = Sys().createFile(wide.text, GENERIC_READ, kShareAll, OPEN_EXISTING, 0);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD again = Sys().getLastError();
            const bool going = again == ERROR_ACCESS_DENIED || again == ERROR_FILE_NOT_FOUND;
            return going ? Error{} : Fail(Step::kLock, again);
        }
    }
    if (!Sys().lockFile(handle)) {
        const DWORD code = Sys().getLastError();
        Sys().closeHandle(handle);
        return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? Error{}
                                                                        : Fail(Step::kLock, code);
    }
    *held = true;
    *lock = reinterpret_cast<std::intptr_t>(handle);
    return {};
}

// Whether the name still holds the file that was read.
Error Confirm(const Target& target) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!IdentityOfName(target.path, &info)) {
        return LastError(Step::kChanged);
    }
    const bool same =
        info.dwVolumeSerialNumber == target.device &&
        ((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow) == target.inode;
    return same ? Error{} : Fail(Step::kChanged, 0);
}

void CopyName(const char* path, char* out) {
    std::snprintf(out, kMaxName, "%s", path + DirectoryLength(path));
}

}  // namespace

void CloseTargetHandle(std::intptr_t handle) {
    Sys().closeHandle(reinterpret_cast<HANDLE>(handle));
}

Error Open(const char* path, Access access, Target* target) {
    Target opened;
    if (std::snprintf(opened.path, kMaxPath, "%s", path) >= static_cast<int>(kMaxPath)) {
        return Fail(Step::kOpen, ERROR_FILENAME_EXCED_RANGE);
    }
    const Wide wide(path);
    const DWORD attributes = Sys().getFileAttributes(wide.text);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = Sys().getLastError();
        if (access == Access::kOutput && (code == ERROR_FILE_NOT_FOUND)) {
            *target = static_cast<Target&&>(opened);
            return {};
        }
        return Fail(Step::kOpen, code);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Fail(Step::kNotRegular, ERROR_DIRECTORY);
    }
    if (access != Access::kRead && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Fail(Step::kOpen, ERROR_ACCESS_DENIED);
    }
    // Opening the file as a writer would fails exactly where writing it would have: a
    // program holding it without sharing.
    const DWORD wanted = access == Access::kOutput ? GENERIC_WRITE : GENERIC_READ;
    const HANDLE handle = Sys().createFile(wide.text, wanted, kShareAll, OPEN_EXISTING, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastError(Step::kOpen);
    }
    opened.file = reinterpret_cast<std::intptr_t>(handle);
    if (Sys().getFileType(handle) != FILE_TYPE_DISK) {
        return Fail(Step::kNotRegular, 0);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!Sys().getFileInformation(handle, &info)) {
        return LastError(Step::kOpen);
    }
    opened.exists = true;
    opened.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    opened.device = info.dwVolumeSerialNumber;
    opened.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    opened.mode = info.dwFileAttributes & kKeptAttributes;
    *target = static_cast<Target&&>(opened);
    return {};
}

Error OpenLocked(const char* path, int waitMs, Target* target) {
    char names[Target::kLocks][kMaxPath];
    if (!Join(path, ".lck", names[0]) || !Join(path, ".bak.lck", names[1])) {
        return Fail(Step::kOpen, ERROR_FILENAME_EXCED_RANGE);
    }
    for (int waited = 0;; waited += static_cast<int>(kPollMs)) {
        // The locks are beside the name, not on the file, which a replace cannot get past
        // while it is open: taken first, they hold whatever file the name has by then.
        std::intptr_t locks[Target::kLocks] = {Target::kNone, Target::kNone};
        bool held = true;
        Error error;
        for (int k = 0; k < Target::kLocks && held && error.ok(); ++k) {
            error = LockFile(names[k], &locks[k], &held);
        }
        if (error.ok() && held) {
            Target opened;
            error = Open(path, Access::kChange, &opened);
            for (int k = 0; k < Target::kLocks; ++k) {
                opened.locks[k] = locks[k];
                locks[k] = Target::kNone;
            }
            if (error.ok()) {
                *target = static_cast<Target&&>(opened);
            }
            return error;
        }
        for (std::intptr_t lock : locks) {
            if (lock != Target::kNone) {
                CloseTargetHandle(lock);
            }
        }
        if (!error.ok()) {
            return error;
        }
        if (waited >= waitMs) {
            return Fail(Step::kBusy, 0);
        }
        Sys().sleep(kPollMs);
    }
}

Error ReadUpTo(const Target& target, void* bytes, std::size_t limit, std::size_t* got) {
    *got = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(target.file);
    while (*got < limit) {
        DWORD n = 0;
        const std::size_t piece = limit - *got < 0x40000000 ? limit - *got : 0x40000000;
        if (!Sys().readFile(handle, static_cast<unsigned char*>(bytes) + *got,
                            static_cast<DWORD>(piece), &n)) {
            return LastError(Step::kRead);
        }
        if (n == 0) {
            break;
        }
        *got += n;
    }
    return {};
}

Error Replace(Target* target, const void* bytes, std::size_t size) {
    TempFile fresh;
    if (const Error error =
            WriteBeside(*target, bytes, size, Step::kCreate, Step::kWriteNew, &fresh);
        !error.ok()) {
        return error;
    }
    // The handle read from would keep the replace out.
    CloseTargetHandle(target->file);
    target->file = Target::kNone;
    if (const DWORD code =
            Move(fresh.path(), target->path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        code != 0) {
        return Fail(Step::kInstallNew, code);
    }
    fresh.Release();
    return {};
}

Error ReplaceKeepingBackup(Target* target, const void* original, std::size_t originalSize,
                           const void* updated, std::size_t updatedSize) {
    char backup[kMaxPath];
    if (!Join(target->path, ".bak", backup)) {
        return Fail(Step::kBackupOpen, ERROR_FILENAME_EXCED_RANGE);
    }
    const Wide wideBackup(backup);
    const DWORD backupAttributes = Sys().getFileAttributes(wideBackup.text);
    const bool older = backupAttributes != INVALID_FILE_ATTRIBUTES;
    if (!older) {
        const DWORD code = Sys().getLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            return Fail(Step::kBackupOpen, code);
        }
    } else if ((backupAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Fail(Step::kBackupOpen, ERROR_DIRECTORY);
    } else if ((backupAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Fail(Step::kBackupOpen, ERROR_ACCESS_DENIED);
    } else {
        // Held by a program that does not share its deletion, it could not be moved aside.
        const HANDLE probe = Sys().createFile(wideBackup.text, DELETE, kShareAll, OPEN_EXISTING, 0);
        if (probe == INVALID_HANDLE_VALUE) {
            return LastError(Step::kBackupOpen);
        }
        Sys().closeHandle(probe);
    }

    TempFile copy;
    TempFile fresh;
    Error error =
        WriteBeside(*target, original, originalSize, Step::kWriteBackup, Step::kWriteBackup, &copy);
    if (error.ok()) {
        error =
            WriteBeside(*target, updated, updatedSize, Step::kWriteNew, Step::kWriteNew, &fresh);
    }
    if (!error.ok()) {
        return error;
    }
    if (error = Confirm(*target); !error.ok()) {
        return error;
    }
    // The older backup moves aside under a name of its own; FILE holds the original.
    TempFile kept;
    if (older) {
        char name[kMaxPath];
        const std::size_t dirLength = DirectoryLength(target->path);
        DWORD code = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < kNameTries && code == ERROR_FILE_EXISTS; ++attempt) {
            unsigned char random[kTempRandomChars];
            char leaf[kMaxName];
            if (!Sys().random(random, sizeof random) ||
                !TempName(target->path + dirLength, random, kNameMax, leaf)) {
                code = ERROR_FILENAME_EXCED_RANGE;
                break;
            }
            std::snprintf(name, sizeof name, "%.*s%s", static_cast<int>(dirLength), target->path,
                          leaf);
            code = Move(backup, name, 0);
            code = code == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : code;
        }
        if (code != 0) {
            return Fail(Step::kKeepOlder, code);
        }
        kept.Adopt(name);
    }
    // Puts the older backup back after a failure, or says where it is.
    const auto restore = [&](Error failed) {
        if (kept.path()[0] != '\0') {
            if (const DWORD code = Move(kept.path(), backup, MOVEFILE_REPLACE_EXISTING);
                code != 0) {
                failed.left = Left::kOlderKeptAs;
                failed.secondCode = static_cast<int>(code);
                CopyName(kept.path(), failed.kept);
            }
            kept.Release();
        }
        return failed;
    };

    CloseTargetHandle(target->file);
    target->file = Target::kNone;
    if (const DWORD code =
            Move(copy.path(), backup, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        code != 0) {
        return restore(Fail(Step::kInstallBackup, code));
    }
    copy.Release();
    if (const DWORD code =
            Move(fresh.path(), target->path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        code != 0) {
        Error failed = Fail(Step::kInstallNew, code);
        if (kept.path()[0] != '\0') {
            return restore(failed);
        }
        if (const DWORD removed = Delete(backup); removed != 0) {
            failed.left = Left::kBackupHoldsCopy;
            failed.secondCode = static_cast<int>(removed);
        }
        return failed;
    }
    fresh.Release();
    if (kept.path()[0] != '\0') {
        if (const DWORD code = Delete(kept.path()); code != 0) {
            error.left = Left::kOlderAlsoAs;
            error.secondCode = static_cast<int>(code);
            CopyName(kept.path(), error.kept);
        }
        kept.Release();
    }
    return error;
}

}  // namespace file_replace
