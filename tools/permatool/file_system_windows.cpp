// File operations on Windows, through the wide-character calls so that any name works.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <utility>

#include "file_system.h"

namespace permatool::platform {
namespace {

// Attributes a copy of the file keeps; read-only files are refused before anything is written.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kLockAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;
constexpr DWORD kLockMark = FILE_ATTRIBUTE_HIDDEN;  // kept by every file system
// Lets other handles read, write, rename or delete the file while this one is open. The lock file
// depends on it: a second run must get the file open before LockFileEx can tell it that the lock
// is held.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kLockMarkLooks = 20;  // of kLockMarkLookMs each
constexpr DWORD kLockMarkLookMs = 10;

// Asks for the length first, then converts into a buffer of that size. The length is passed
// explicitly, so no terminator is counted; an empty string returns early because the system call
// treats a length of zero as an error.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// With a length of -1 the terminator is counted: "abc" gives n = 4, and the result is cut back to
// 3. So n is 1 for an empty string and 0 on failure, and both come back empty.
std::string Utf8(const wchar_t* wide) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(n - 1));
    return utf8;
}

// The reasons users meet most read as on the other platforms.
Result Reason(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return {"No such file or directory"};
        case ERROR_ACCESS_DENIED:
            return {"Permission denied"};
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            // The flag sets this apart from other failures: CreateBeside tries another name when
            // it sees it and gives up otherwise.
            return {"File exists", true};
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return {"No space left on device"};
        case ERROR_FILENAME_EXCED_RANGE:
            return {"File name too long"};
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return {"in use by another program"};
        default:
            break;
    }
    // FormatMessageW allocates the buffer and stores its address in text, hence the cast, and
    // LocalFree releases it. On failure text stays null, which LocalFree accepts.
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = n != 0 ? Utf8(text) : std::string();
    ::LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    if (reason.empty()) {
        reason = "system error " + std::to_string(code);
    }
    return {reason};
}

// Call it straight after the failed call, since another system call on this thread may overwrite
// the code. In a return statement it runs before local File objects close their handles.
Result LastError() {
    return Reason(::GetLastError());
}

HANDLE Handle(const File& file) {
    return reinterpret_cast<HANDLE>(file.handle_);
}

void Adopt(HANDLE handle, File* file) {
    file->handle_ = reinterpret_cast<std::intptr_t>(handle);
}

}  // namespace

File::~File() {
    if (open()) {
        ::CloseHandle(Handle(*this));
    }
}

// Splits the wide command line anew, because argv has been through the ANSI code page and may have
// lost characters. The results are UTF-8, which is what Wide expects of paths; argv serves if the
// split fails.
std::vector<std::string> Arguments(int argc, char** argv) {
    int n = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    for (int k = 0; k < n; ++k) {
        args.push_back(Utf8(wide[k]));
    }
    ::LocalFree(wide);
    return args;
}

// Output already buffered is flushed first so that it still goes out in the old mode. Afterwards a
// line feed is written as it is, so the CR LF of PrintLogCsv does not become CR CR LF.
void BinaryStandardOutput() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

Result OpenForReading(const std::string& path, File* file) {
    const std::wstring name = Wide(path);
    // Looked up before opening, because CreateFileW refuses a directory with an access error that
    // would read as "Permission denied".
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return LastError();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {"Is a directory"};
    }
    File opened;
    Adopt(::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr),
          &opened);
    if (!opened.open()) {
        return LastError();
    }
    if (::GetFileType(Handle(opened)) != FILE_TYPE_DISK) {
        return {"not a regular file"};
    }
    *file = std::move(opened);
    return {};
}

Result Size(const File& file, std::uint64_t* bytes) {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(Handle(file), &size)) {
        return LastError();
    }
    *bytes = static_cast<std::uint64_t>(size.QuadPart);
    return {};
}

// Rewinds first, so each call reads from the start wherever the last one stopped. The buffer is
// cut to what arrived, so a result shorter than limit means the file ended early.
Result ReadUpTo(const File& file, std::size_t limit, Bytes* bytes) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(Handle(file), start, nullptr, FILE_BEGIN)) {
        return LastError();
    }
    bytes->resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        DWORD n = 0;
        if (!::ReadFile(Handle(file), bytes->data() + got, static_cast<DWORD>(limit - got), &n,
                        nullptr)) {
            return LastError();
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes->resize(got);
    return {};
}

// A file open here cannot be renamed over, so the lock is on a file beside it, FILE.lck,
// which goes away when the last run holding it open ends.
Result TryLockForChange(const std::string& path, File* lock, bool* held) {
    *held = false;
    const std::wstring name = Wide(path + ".lck");
    // Never open, and so delete, a file of that name that is not such a lock. A lock that
    // another run is creating can show its mark a moment late (wine sets attributes after
    // creating the file), so look a few times before calling it in the way.
    for (int look = 0;; ++look) {
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kLockMark) != 0) {
            break;
        }
        // Looks 0 to 20, with a sleep of 10 ms after each but the last, give another run about 200
        // ms.
        if (look == kLockMarkLooks) {
            return {"cannot lock it: " + path + ".lck is in the way"};
        }
        ::Sleep(kLockMarkLookMs);
    }
    File file;
    Adopt(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                        kLockAttributes | FILE_FLAG_DELETE_ON_CLOSE, nullptr),
          &file);
    if (!file.open()) {
        // Its last holder is closing it: it is about to go away.
        return ::GetLastError() == ERROR_ACCESS_DENIED ? Result{} : LastError();
    }
    OVERLAPPED at{};
    // Locks a single byte at offset 0, which works on an empty file because a range may lie past
    // its end. The call returns at once instead of waiting, so the caller decides how long to
    // retry.
    if (!::LockFileEx(Handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &at)) {
        const DWORD code = ::GetLastError();
        // A lock held by another run is not an error: the result is ok while *held stays false, so
        // callers must look at both. Returning closes file and gives up this run's handle.
        return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? Result{} : Reason(code);
    }
    *held = true;
    *lock = std::move(file);
    return {};
}

Result GetPermissions(const File& file, Permissions* permissions) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(Handle(file), &info)) {
        return LastError();
    }
    *permissions = {info.dwFileAttributes & kKeptAttributes, 0, 0};
    return {};
}

// Links on Windows are rare and replaced as the files they are.
std::string FollowLinks(const std::string& path) {
    return path;
}

// A missing file counts as success with *exists false, so a first backup can be created.
// Attributes alone are checked; access rights that forbid writing come to light in later calls.
Result CheckWritable(const std::string& path, bool* exists) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    *exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!*exists) {
        const DWORD code = ::GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Result{}
                                                                            : Reason(code);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {"Is a directory"};
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return {"Permission denied"};
    }
    return {};
}

// CREATE_NEW makes an existing name fail with the exists flag instead of overwriting it. The share
// mode of 0 keeps other programs out until the handle is closed, so the file must be closed before
// it is renamed or removed. An attribute set of 0 is passed as FILE_ATTRIBUTE_NORMAL.
Result CreateNew(const std::string& path, const Permissions& like, File* file) {
    File created;
    Adopt(::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        like.mode != 0 ? like.mode : FILE_ATTRIBUTE_NORMAL, nullptr),
          &created);
    if (!created.open()) {
        return LastError();
    }
    *file = std::move(created);
    return {};
}

Result WriteAndFlush(const File& file, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!::WriteFile(Handle(file), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                         &n, nullptr)) {
            return LastError();
        }
        done += n;
    }
    return ::FlushFileBuffers(Handle(file)) ? Result{} : LastError();
}

Result Close(File* file) {
    const BOOL closed = ::CloseHandle(Handle(*file));
    // Cleared even when closing failed, so the destructor does not close the same handle value a
    // second time.
    file->handle_ = File::kNone;
    return closed ? Result{} : LastError();
}

Result HardLink(const std::string& existing, const std::string& link) {
    return ::CreateHardLinkW(Wide(link).c_str(), Wide(existing).c_str(), nullptr) ? Result{}
                                                                                  : LastError();
}

// MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails rather than turning into a
// copy that could stop halfway.
Result Rename(const std::string& from, const std::string& to) {
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? Result{}
               : LastError();
}

Result Remove(const std::string& path) {
    return ::DeleteFileW(Wide(path).c_str()) ? Result{} : LastError();
}

// MOVEFILE_WRITE_THROUGH has flushed the renames already.
void FlushDirectoryOf(const std::string&) {}

}  // namespace permatool::platform
