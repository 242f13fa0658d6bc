// The system on Windows: UTF-8 names converted for the wide calls, readers that share
// deletion so they never block a replace, renames retried while another program holds a name
// for a moment, and locks named after the file's final path, so that every name of one file
// meets the same lock. Names Windows would rewrite are refused. Links are replaced as the
// files they are.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <utility>

#include "platform.h"

namespace file_replace {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Attributes a written file keeps; read-only files are refused before anything is written.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kLockAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;
constexpr DWORD kLockMark = FILE_ATTRIBUTE_HIDDEN;  // kept by every file system
constexpr int kLockMarkLooks = 20;                  // of kPollMs each
constexpr int kLockLooks = 3;  // a name there that cannot be opened: gone, or in the way
constexpr DWORD kPollMs = 10;
constexpr int kBusyTries = 1000;  // of kPollMs each: readers and other runs in the way
constexpr DWORD kMaxPiece = 0x40000000;

// A path in the form the wide calls take; empty when it does not convert. One of MAX_PATH
// characters or more is made whole and marked as long ("\\?\"), which every call takes.
struct Wide {
    explicit Wide(const char* utf8) {
        wchar_t given[kMaxPath];
        const int n =
            ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, given, kMaxPath);
        text[0] = L'\0';
        if (n > 0 && n <= MAX_PATH) {
            std::wmemcpy(text, given, static_cast<std::size_t>(n));
        } else if (n > 0) {
            const bool unc = given[0] == L'\\' && given[1] == L'\\';
            const std::size_t mark = std::wcslen(unc ? kLongUnc : kLong);
            wchar_t* full = text + mark - (unc ? 1 : 0);  // "\\?\UNC" takes the place of one '\'
            const DWORD size = static_cast<DWORD>(std::size(text) - mark);
            const DWORD length = ::GetFullPathNameW(given, size, full, nullptr);
            if (length > 0 && length < size) {
                std::wmemcpy(text, unc ? kLongUnc : kLong, mark);
            } else {
                text[0] = L'\0';
            }
        }
    }
    static constexpr const wchar_t* kLong = L"\\\\?\\";
    static constexpr const wchar_t* kLongUnc = L"\\\\?\\UNC";
    wchar_t text[kMaxPath + 8];
};

std::uint64_t Joined(DWORD high, DWORD low) {
    return (std::uint64_t{high} << 32) | low;
}

DWORD Piece(std::size_t size) {
    return size < kMaxPiece ? static_cast<DWORD>(size) : kMaxPiece;
}

int LastCode() {
    return static_cast<int>(Sys().getLastError());
}

// Retries `call` while another program holds a name open for a moment (a reader, an indexer,
// a virus scanner); the last failure's code, or 0.
template <typename Call>
int Retrying(Call call) {
    for (int attempt = 0;; ++attempt) {
        if (call()) {
            return 0;
        }
        const DWORD code = Sys().getLastError();
        const bool transient = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
                               code == ERROR_LOCK_VIOLATION;
        if (!transient || attempt == kBusyTries) {
            return static_cast<int>(code);
        }
        Sys().sleepMs(static_cast<int>(kPollMs) + attempt % 7);
    }
}

HANDLE HandleOf(const Owned& owned) {
    return reinterpret_cast<HANDLE>(owned.get());
}

// An existing file or directory opened with `access`, shared with every other program; none
// when it fails.
Handle Opened(const Wide& path, DWORD access) {
    return reinterpret_cast<Handle>(
        Sys().createFile(path.text, access, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
}

// Bytes of `path` up to and including its last separator.
std::size_t DirectoryLength(const char* path) {
    std::size_t length = 0;
    for (std::size_t k = 0; path[k] != '\0'; ++k) {
        if (path[k] == '/' || path[k] == '\\' || path[k] == ':') {
            length = k + 1;
        }
    }
    return length;
}

// The path of `name` in the target's directory.
Wide Beside(const State& target, const char* name) {
    char text[kMaxPath];
    PathBeside(target, name, text);
    return Wide(text);
}

// The name `path` has as the system holds it: its long form, in its own case. Empty when
// nothing is there.
void HeldName(const Wide& path, char* name) {
    name[0] = '\0';
    Sys().listDir(
        path.text,
        [](const char* found, void* context) {
            auto* held = static_cast<char*>(context);
            if (held[0] == '\0') {
                Format(held, kMaxName, "%s", found);
            }
        },
        name);
}

bool SameName(const char* a, const char* b) {
    const Wide wideA(a);
    const Wide wideB(b);
    return ::CompareStringOrdinal(wideA.text, -1, wideB.text, -1, TRUE) == CSTR_EQUAL;
}

// A device name (CON, NUL, COM1...), with or without an extension, and with or without the
// spaces Windows drops before it; '#' stands for 1 to 9.
bool IsDeviceName(const char* name, std::size_t length) {
    std::size_t stem = static_cast<std::size_t>(std::find(name, name + length, '.') - name);
    while (stem > 0 && name[stem - 1] == ' ') {
        --stem;
    }
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$", "com#", "lpt#"}) {
        const std::size_t size = std::strlen(device);
        const bool numbered = device[size - 1] == '#';
        if (size == stem && ::_strnicmp(name, device, numbered ? size - 1 : size) == 0 &&
            (!numbered || (name[size - 1] >= '1' && name[size - 1] <= '9'))) {
            return true;
        }
    }
    return false;
}

// Names Windows does not take as written: a trailing dot or space is dropped, a device name
// opens the device, a colon past the drive names a stream of another file. The drive is no
// name: "C:.." is the parent of that drive's current directory.
bool RewrittenName(const char* path) {
    const bool drive = std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':';
    for (const char* at = drive ? path + 2 : path;;) {
        const std::size_t length = std::strcspn(at, "/\\");
        const bool dots = length <= 2 && std::strspn(at, ".") == length;  // "", ".", ".."
        if (std::memchr(at, ':', length) != nullptr ||
            (!dots &&
             (at[length - 1] == '.' || at[length - 1] == ' ' || IsDeviceName(at, length)))) {
            return true;
        }
        if (at[length] == '\0') {
            return false;
        }
        at += length + 1;
    }
}

// One attempt at the lock file `name`: made afresh, it goes with its last holder; one that
// is there already is only opened, so a user's own file of that name is never deleted.
Error LockFile(const char* name, Owned* lock, bool* held) {
    *held = false;
    const Wide wide(name);
    Error inTheWay = Fail(Step::kLock, 0);
    std::snprintf(inTheWay.name, sizeof inTheWay.name, "%s", name + DirectoryLength(name));
    // A lock another run is creating can show its mark a moment late (wine sets attributes
    // after creating the file), so look a few times before calling a file in the way.
    for (int look = 0;; ++look) {
        const DWORD attributes = Sys().getFileAttributes(wide.text);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kLockMark) != 0) {
            break;
        }
        if (look == kLockMarkLooks) {
            return inTheWay;
        }
        Sys().sleepMs(static_cast<int>(kPollMs));
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int look = 0; handle == INVALID_HANDLE_VALUE; ++look) {
        handle = Sys().createFile(wide.text, GENERIC_READ | GENERIC_WRITE, kShareAll, CREATE_NEW,
                                  kLockAttributes | FILE_FLAG_DELETE_ON_CLOSE);
        if (handle != INVALID_HANDLE_VALUE) {
            break;
        }
        const DWORD code = Sys().getLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            // Its last holder is closing it: it is about to go away.
            return code == ERROR_ACCESS_DENIED ? Error{}
                                               : Fail(Step::kLock, static_cast<int>(code));
        }
        handle = Sys().createFile(wide.text, GENERIC_READ, kShareAll, OPEN_EXISTING, 0);
        const DWORD again = handle == INVALID_HANDLE_VALUE ? Sys().getLastError() : 0;
        if (again == ERROR_ACCESS_DENIED) {
            return {};
        }
        // There to create, gone to open, time after time: a dangling link, not a run.
        if (again == ERROR_FILE_NOT_FOUND || again == ERROR_PATH_NOT_FOUND) {
            if (look == kLockLooks) {
                return inTheWay;
            }
        } else if (handle == INVALID_HANDLE_VALUE) {
            return Fail(Step::kLock, static_cast<int>(again));
        }
    }
    if (!Sys().lockFile(handle)) {
        const DWORD code = Sys().getLastError();
        Sys().closeHandle(handle);
        return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING
                   ? Error{}
                   : Fail(Step::kLock, static_cast<int>(code));
    }
    *held = true;
    lock->Reset(reinterpret_cast<Handle>(handle));
    return {};
}

}  // namespace

bool PathBeside(const State& target, const char* name, char* out) {
    return Format(out, kMaxPath, "%.*s%s", static_cast<int>(DirectoryLength(target.path)),
                  target.path, name);
}

Error Open(const char* path, Access access, Target* target) {
    State opened;
    if (!Format(opened.path, kMaxPath, "%s", path) ||
        !Format(opened.name, kMaxName, "%s", path + DirectoryLength(path))) {
        return Fail(Step::kOpen, kNameTooLong);
    }
    if (RewrittenName(path)) {
        return Fail(Step::kOpen, ERROR_INVALID_NAME);
    }
    // Opening the file as a writer would fails exactly where writing it would have: a
    // program holding it without sharing, or the read-only attribute.
    const Wide wide(path);
    opened.file.Reset(Opened(wide, access == Access::kOutput ? GENERIC_WRITE : GENERIC_READ));
    if (!opened.file.open()) {
        const int code = LastCode();
        if (access == Access::kOutput && code == ERROR_FILE_NOT_FOUND) {
            Inside::Of(*target) = static_cast<State&&>(opened);
            return {};
        }
        return Fail(Step::kOpen, code);
    }
    const HANDLE handle = HandleOf(opened.file);
    BY_HANDLE_FILE_INFORMATION info;
    if (Sys().getFileType(handle) != FILE_TYPE_DISK) {
        return Fail(Step::kNotRegular, 0);
    }
    if (!Sys().getFileInformation(handle, &info)) {
        return Fail(Step::kOpen, LastCode());
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Fail(Step::kNotRegular, ERROR_DIRECTORY);
    }
    if (access != Access::kRead && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Fail(Step::kOpen, ERROR_ACCESS_DENIED);
    }
    // Named as the system holds it, so FILE.bak follows the file's own name, not one typed
    // in short form or another case.
    char held[kMaxName];
    HeldName(wide, held);
    if (held[0] == '\0') {
        return Fail(Step::kOpen, kNotFound);
    }
    if (!Format(opened.name, kMaxName, "%s", held) ||
        !Format(opened.path, kMaxPath, "%.*s%s", static_cast<int>(DirectoryLength(path)), path,
                held)) {
        return Fail(Step::kOpen, kNameTooLong);
    }
    opened.exists = true;
    opened.size = Joined(info.nFileSizeHigh, info.nFileSizeLow);
    opened.links = info.nNumberOfLinks;
    opened.device = info.dwVolumeSerialNumber;
    opened.inode = Joined(info.nFileIndexHigh, info.nFileIndexLow);
    opened.mode = info.dwFileAttributes & kKeptAttributes;
    Inside::Of(*target) = static_cast<State&&>(opened);
    return {};
}

Error LockBoth(State* target, bool* held) {
    // Named after where the file really is: a short name, another case or another path to it
    // meets the same locks.
    wchar_t wide[kMaxPath];
    char final[kMaxPath];
    const DWORD n = Sys().finalPath(HandleOf(target->file), wide, kMaxPath);
    if (n == 0 || n >= kMaxPath ||
        ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, final, kMaxPath, nullptr, nullptr) == 0) {
        return Fail(Step::kLock, n == 0 ? LastCode() : kNameTooLong);
    }
    char fileLock[kMaxPath];
    char backupLock[kMaxPath];
    const int dir = static_cast<int>(DirectoryLength(final));
    if (!Format(fileLock, kMaxPath, "%s.lck", final) ||
        !Format(backupLock, kMaxPath, "%.*s%s.lck", dir, final, target->backup)) {
        return Fail(Step::kLock, kNameTooLong);
    }
    // An open file cannot be renamed over: none is held while another run may be replacing it.
    target->file.Reset();
    if (const Error error = LockFile(fileLock, &target->fileLock, held); !error.ok() || !*held) {
        return error;
    }
    if (const Error error = LockFile(backupLock, &target->backupLock, held);
        !error.ok() || !*held) {
        return error;
    }
    // Held: the name may hold another file by now, which the caller's look then finds.
    target->file.Reset(Opened(Wide(target->path), GENERIC_READ));
    BY_HANDLE_FILE_INFORMATION info;
    if (!target->file.open() || !Sys().getFileInformation(HandleOf(target->file), &info)) {
        return Fail(Step::kOpen, LastCode());
    }
    target->size = Joined(info.nFileSizeHigh, info.nFileSizeLow);
    return {};
}

int LookAt(const State& target, const char* name, Look* look) {
    *look = Look{};
    const Owned handle(Opened(Beside(target, name), FILE_READ_ATTRIBUTES));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle.open() || !Sys().getFileInformation(HandleOf(handle), &info)) {
        const int code = LastCode();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0 : code;
    }
    look->exists = true;
    look->directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    look->regular = !look->directory;
    look->mode = info.dwFileAttributes & kKeptAttributes;
    look->device = info.dwVolumeSerialNumber;
    look->inode = Joined(info.nFileIndexHigh, info.nFileIndexLow);
    return 0;
}

// A name that reaches another file (its short name) is that file's, never replaced. A file
// another program holds open, however it shares it, cannot be renamed over: one held for a
// moment is waited for.
int MayReplace(const State& target, const char* name) {
    const Wide path = Beside(target, name);
    char held[kMaxName];
    HeldName(path, held);
    if (held[0] != '\0' && !SameName(held, name)) {
        return ERROR_ALREADY_EXISTS;
    }
    if ((Sys().getFileAttributes(path.text) & FILE_ATTRIBUTE_READONLY) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    Owned probe;
    return Retrying([&] {
        probe.Reset(
            reinterpret_cast<Handle>(Sys().createFile(path.text, DELETE, 0, OPEN_EXISTING, 0)));
        return probe.open();
    });
}

Error MayChange(const State& target, const Look& look, Change change) {
    if (change != Change::kBackup || !look.exists || !look.regular) {
        return {};
    }
    const int code = MayReplace(target, target.backup);
    return code == 0 ? Error{} : Fail(Step::kBackupOpen, code);
}

std::size_t NameLimit(const State&) {
    return 255;
}

int CreateExclusive(const State& target, const char* name, const Like& like, Owned* handle) {
    const Wide path = Beside(target, name);
    const DWORD attributes = like.keep && like.mode != 0 ? like.mode : FILE_ATTRIBUTE_NORMAL;
    const HANDLE made = Sys().createFile(path.text, GENERIC_WRITE, 0, CREATE_NEW, attributes);
    if (made == INVALID_HANDLE_VALUE) {
        const int code = LastCode();
        return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? kTaken : code;
    }
    handle->Reset(reinterpret_cast<Handle>(made));
    return 0;
}

int ReadSome(Handle handle, void* bytes, std::size_t size, std::size_t* got) {
    DWORD n = 0;
    if (!Sys().readFile(reinterpret_cast<HANDLE>(handle), bytes, Piece(size), &n)) {
        return LastCode();
    }
    *got = n;
    return 0;
}

int WriteSome(Handle handle, const void* bytes, std::size_t size, std::size_t* done) {
    DWORD n = 0;
    if (!Sys().writeFile(reinterpret_cast<HANDLE>(handle), bytes, Piece(size), &n)) {
        return LastCode();
    }
    *done = n;
    return n == 0 ? ERROR_WRITE_FAULT : 0;
}

// The attributes were given when the file was made.
Error Settle(Handle handle, const Like&, Step step) {
    return Sys().flushFileBuffers(reinterpret_cast<HANDLE>(handle)) ? Error{}
                                                                    : Fail(step, LastCode());
}

void CloseHandleOf(Handle handle) {
    Sys().closeHandle(reinterpret_cast<HANDLE>(handle));
}

// The lock files hold FILE.bak already. An open file cannot be renamed over, and a FILE
// another program holds is found out while the older FILE.bak is still there.
Error ReadyToRename(State* target, Owned* copy, Owned* fresh) {
    copy->Reset();
    fresh->Reset();
    target->file.Reset();
    const int code = MayReplace(*target, target->name);
    return code == 0 ? Error{} : Fail(Step::kInstallNew, code);
}

int RenameBeside(const State& target, const char* from, const char* to) {
    const Wide source = Beside(target, from);
    const Wide destination = Beside(target, to);
    return Retrying([&] {
        return Sys().moveFile(source.text, destination.text,
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
}

int RemoveBeside(const State& target, const char* name, bool waitOut) {
    const Wide path = Beside(target, name);
    if (!waitOut) {
        return Sys().deleteFile(path.text) ? 0 : LastCode();
    }
    return Retrying([&] { return Sys().deleteFile(path.text) != 0; });
}

void ForEachName(const State& target, void (*visit)(const char* name, void* context),
                 void* context) {
    Sys().listDir(Beside(target, "*").text, visit, context);
}

}  // namespace file_replace
