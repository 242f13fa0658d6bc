/*
 * Fills the call table with Win32 functions, directly where their signatures fit and through
 * wrappers that fix the extra arguments where they don't. DescribeCode turns an error code into
 * UTF-8 text, from a short fixed list first and from the system's own messages otherwise. The
 * define has to come before <cstdlib>, or rand_s is not declared.
 */
#define _CRT_RAND_S
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "file_replace.h"
#include "sys_calls.h"

namespace file_replace {
namespace {

HANDLE CreateFileCall(const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                      DWORD flags) {
    return ::CreateFileW(name, access, share, nullptr, disposition, flags, nullptr);
}

BOOL ReadFileCall(HANDLE handle, void* bytes, DWORD size, DWORD* got) {
    return ::ReadFile(handle, bytes, size, got, nullptr);
}

BOOL WriteFileCall(HANDLE handle, const void* bytes, DWORD size, DWORD* done) {
    return ::WriteFile(handle, bytes, size, done, nullptr);
}

BOOL LockFileCall(HANDLE handle) {
    OVERLAPPED at{};
    // Locks the single byte at offset 0, the offset coming from the zeroed OVERLAPPED; a range may
    // lie past the end, so an empty file can be locked too.
    return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

DWORD FinalPath(HANDLE handle, wchar_t* path, DWORD size) {
    wchar_t full[kMaxPath];
    const DWORD n = ::GetFinalPathNameByHandleW(handle, full, kMaxPath, FILE_NAME_NORMALIZED);
    if (n == 0 && ::GetLastError() == ERROR_MORE_DATA) {
        // Some systems cannot give a path over MAX_PATH, whatever the room for it.
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    }
    // 0 is a failure and kMaxPath or more is the room needed; `path` stays unwritten in both
    // cases.
    if (n == 0 || n >= kMaxPath) {
        return n;
    }
    // Without the "\\?\" that marks a path past the usual limits; "\\?\UNC\" stands for "\\".
    wchar_t* at = std::wcsncmp(full, L"\\\\?\\", 4) == 0 ? full + 4 : full;
    if (at != full && std::wcsncmp(at, L"UNC\\", 4) == 0) {
        // For "\\?\UNC\srv\dir", `at` is on the "U"; two further on is the "C", which becomes a
        // backslash before the one already there, giving "\\srv\dir".
        at += 2;
        at[0] = L'\\';
    }
    const DWORD length = n - static_cast<DWORD>(at - full);
    // A result below `size` is the length without the terminator, a larger one the room needed
    // with it: 10 characters for a `size` of 10 return 11.
    if (length >= size) {
        return length + 1;
    }
    std::wmemcpy(path, at, length + 1);
    return length;
}

void ListDir(const wchar_t* pattern, void (*visit)(const char* name, void* context),
             void* context) {
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        char utf8[kMaxName];
        // A name whose UTF-8 form does not fit in kMaxName bytes gives 0 here and is passed over.
        if (::WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, utf8, kMaxName, nullptr,
                                  nullptr) != 0) {
            visit(utf8, context);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

bool Random(unsigned char* bytes, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) {
            return false;
        }
        bytes[k] = static_cast<unsigned char>(value);
    }
    return true;
}

// The reasons users meet most read as on the other platforms.
struct Known {
    DWORD code;
    const char* text;
};
constexpr Known kKnownCodes[] = {
    {ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_FILE_EXISTS, "File exists"},
    {ERROR_ALREADY_EXISTS, "File exists"},
    {ERROR_DISK_FULL, "No space left on device"},
    {ERROR_HANDLE_DISK_FULL, "No space left on device"},
    {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
    {ERROR_SHARING_VIOLATION, "in use by another program"},
    {ERROR_LOCK_VIOLATION, "in use by another program"},
    {ERROR_DIRECTORY, "Is a directory"},
};

void SleepMs(int ms) {
    ::Sleep(static_cast<DWORD>(ms));
}

}  // namespace

const SysCalls kSystemCalls = {
    CreateFileCall, ::CloseHandle,        ReadFileCall,
    WriteFileCall,  ::FlushFileBuffers,   ::GetFileInformationByHandle,
    ::GetFileType,  ::GetFileAttributesW, FinalPath,
    LockFileCall,   ::MoveFileExW,        ::DeleteFileW,
    ListDir,        ::GetLastError,       SleepMs,
    Random,
};

const SysCalls* gSysCalls = &kSystemCalls;

void DescribeCode(int code, char* text, std::size_t size) {
    for (const Known& known : kKnownCodes) {
        if (known.code == static_cast<DWORD>(code)) {
            std::snprintf(text, size, "%s", known.text);
            return;
        }
    }
    wchar_t wide[512];
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         static_cast<DWORD>(code), 0, wide, sizeof wide / sizeof wide[0], nullptr);
    // Given an explicit length, the conversion writes no terminator, so one byte of `text` is held
    // back for it.
    int length = n == 0 ? 0
                        : ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), text,
                                                static_cast<int>(size) - 1, nullptr, nullptr);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" is cut to
    // "Access is denied".
    while (length > 0 && std::strchr("\r\n .", text[length - 1]) != nullptr) {
        --length;
    }
    // Reached when the system has no message for the code, or when its text does not fit in
    // `size`.
    if (length <= 0) {
        std::snprintf(text, size, "system error %d", code);
        return;
    }
    text[length] = '\0';
}

}  // namespace file_replace
