// Every system call the layer makes goes through one table, so that tests can make any of
// them fail, or act between two of them, as another program or a failing disk would.
#pragma once

#include <cstddef>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace file_replace {

#ifdef _WIN32
struct SysCalls {
    HANDLE(*createFile)
    (const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags);
    BOOL (*closeHandle)(HANDLE handle);
    BOOL (*readFile)(HANDLE handle, void* bytes, DWORD size, DWORD* got);
    BOOL (*writeFile)(HANDLE handle, const void* bytes, DWORD size, DWORD* done);
    BOOL (*flushFileBuffers)(HANDLE handle);
    BOOL (*getFileInformation)(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info);
    DWORD (*getFileType)(HANDLE handle);
    DWORD (*getFileAttributes)(const wchar_t* name);
    DWORD (*finalPath)(HANDLE handle, wchar_t* path, DWORD size);  // the file's own long path
    BOOL (*lockFile)(HANDLE handle);                               // exclusive, failing at once
    BOOL (*moveFile)(const wchar_t* from, const wchar_t* to, DWORD flags);
    BOOL (*deleteFile)(const wchar_t* name);
    // Calls `visit` with each name (UTF-8) in the directory the pattern ("dir\\*") gives.
    void (*listDir)(const wchar_t* pattern, void (*visit)(const char* name, void* context),
                    void* context);
    DWORD (*getLastError)();
    void (*sleepMs)(int ms);
    bool (*random)(unsigned char* bytes, std::size_t size);
};
#else
struct SysCalls {
    int (*openat)(int dir, const char* name, int flags, mode_t mode);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* st);
    int (*fstatat)(int dir, const char* name, struct stat* st, int flags);
    ssize_t (*readlinkat)(int dir, const char* name, char* text, std::size_t size);
    ssize_t (*read)(int fd, void* bytes, std::size_t size);
    ssize_t (*write)(int fd, const void* bytes, std::size_t size);
    int (*fsync)(int fd);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*flock)(int fd, int operation);
    int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
    int (*unlinkat)(int dir, const char* name, int flags);
    int (*getFlags)(int fd, int* flags);  // the inode flags (append-only, immutable)
    // Calls `visit` with each name in the directory.
    void (*listDir)(int dir, void (*visit)(const char* name, void* context), void* context);
    long (*nameMax)(int dir);  // longest name the directory takes
    uid_t (*geteuid)();
    ssize_t (*getrandom)(void* bytes, std::size_t size, unsigned flags);
    void (*sleepMs)(int ms);
};
#endif

// The system's own calls.
extern const SysCalls kSystemCalls;

// The table in use: kSystemCalls, unless a test points it at its own.
extern const SysCalls* gSysCalls;

inline const SysCalls& Sys() {
    return *gSysCalls;
}

}  // namespace file_replace
