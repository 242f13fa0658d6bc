// Windows: a new file opened in text mode through the CRT, FlushFileBuffers, and
// MoveFileExW with write-through, which replaces the target in one step.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "output_file.h"
#include "output_file_platform.h"

namespace hypso::platform {

namespace {

constexpr int kMaxTempAttempts = 100;

// A path in the form the wide file calls take; empty when it does not convert.
struct WidePath {
    explicit WidePath(const char* path) {
        if (MultiByteToWideChar(CP_ACP, 0, path, -1, text, kMaxPathBytes) == 0) {
            text[0] = L'\0';
        }
    }
    wchar_t text[kMaxPathBytes];
};

bool Fits(int written) {
    return written >= 0 && static_cast<std::size_t>(written) < kMaxPathBytes;
}

}  // namespace

// Opening the existing file for writing, without truncating it, fails exactly
// where fopen would have: a directory, a read-only file, one another program
// holds without sharing. A link is replaced, not followed: MoveFileExW acts on
// the name itself.
bool ResolveOutput(const char* name, char* target) {
    if (!Fits(std::snprintf(target, kMaxPathBytes, "%s", name))) {
        return false;
    }
    const HANDLE handle = CreateFileW(WidePath(name).text, GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    CloseHandle(handle);
    return true;
}

std::FILE* CreateTemporary(const char* name, const char* target, char* temp) {
    (void)target;  // always `name` here
    const unsigned long pid = GetCurrentProcessId();
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
        const int written =
            attempt == 0 ? std::snprintf(temp, kMaxPathBytes, "%s.%lu.tmp", name, pid)
                         : std::snprintf(temp, kMaxPathBytes, "%s.%lu-%d.tmp", name, pid, attempt);
        if (!Fits(written)) {
            return nullptr;
        }
        const WidePath path(temp);
        const HANDLE handle = CreateFileW(path.text, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
        if (fd < 0) {
            CloseHandle(handle);
            DeleteFileW(path.text);
            return nullptr;
        }
        std::FILE* stream = _fdopen(fd, "w");
        if (stream == nullptr) {
            _close(fd);
            DeleteFileW(path.text);
        }
        return stream;
    }
    return nullptr;
}

bool FlushToDiskAndClose(std::FILE* stream) {
    const bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    const bool synced = written && FlushFileBuffers(handle) != 0;
    const bool closed = std::fclose(stream) == 0;
    return synced && closed;
}

bool Replace(const char* temp, const char* target) {
    return MoveFileExW(WidePath(temp).text, WidePath(target).text,
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFile(const char* path) {
    DeleteFileW(WidePath(path).text);
}

}  // namespace hypso::platform
