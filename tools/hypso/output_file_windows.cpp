// Windows: a new file opened in text mode through the CRT, FlushFileBuffers, and
// MoveFileExW with write-through, which replaces the target in one step.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "output_file_platform.h"

namespace hypso::platform {

namespace {

constexpr int kMaxTempAttempts = 100;

std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], size);
    wide.resize(static_cast<std::size_t>(size) - 1);
    return wide;
}

}  // namespace

// A link is replaced, not followed: MoveFileExW acts on the name itself.
bool ResolveOutput(const std::string& name, std::string* target) {
    *target = name;
    const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND;
    }
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

std::FILE* CreateTemporary(const std::string& name, const std::string& target, std::string* temp) {
    (void)target;  // always `name` here
    const std::string stem = name + "." + std::to_string(GetCurrentProcessId());
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
        const std::string path =
            stem + (attempt == 0 ? std::string() : "-" + std::to_string(attempt)) + ".tmp";
        const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
            DeleteFileW(Wide(path).c_str());
            return nullptr;
        }
        std::FILE* stream = _fdopen(fd, "w");
        if (stream == nullptr) {
            _close(fd);
            DeleteFileW(Wide(path).c_str());
            return nullptr;
        }
        *temp = path;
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

bool Replace(const std::string& temp, const std::string& target) {
    return MoveFileExW(Wide(temp).c_str(), Wide(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFile(const std::string& path) {
    DeleteFileW(Wide(path).c_str());
}

}  // namespace hypso::platform
