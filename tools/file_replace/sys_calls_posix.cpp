/*
 * Fills the call table with the POSIX functions themselves where their signatures fit, and with
 * small wrappers where a call is variadic, needs a fixed request or takes several steps.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "file_replace.h"
#include "sys_calls.h"

namespace file_replace {
namespace {

int OpenAt(int dir, const char* name, int flags, mode_t mode) {
    return ::openat(dir, name, flags, mode);
}

int GetFlags(int fd, int* flags) {
    return ::ioctl(fd, FS_IOC_GETFLAGS, flags);
}

void ListDir(int dir, void (*visit)(const char* name, void* context), void* context) {
    // Opening "." gives a descriptor of its own, so closing the stream leaves the caller's `dir`
    // open and its read position unmoved.
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* names = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (names == nullptr) {
        // fdopendir takes the descriptor over only when it succeeds.
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    while (const dirent* entry = ::readdir(names)) {
        visit(entry->d_name, context);
    }
    ::closedir(names);
}

long NameMax(int dir) {
    return ::fpathconf(dir, _PC_NAME_MAX);
}

void SleepMs(int ms) {
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    // An interrupted sleep leaves the time remaining in `wait`, so the next round sleeps only
    // that.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

}  // namespace

const SysCalls kSystemCalls = {
    OpenAt,  ::close,  ::fstat,   ::fstatat,   ::readlinkat, ::read,     ::write,
    ::fsync, ::fchown, ::fchmod,  ::flock,     ::renameat,   ::unlinkat, GetFlags,
    ListDir, NameMax,  ::geteuid, ::getrandom, SleepMs,
};

const SysCalls* gSysCalls = &kSystemCalls;

void DescribeCode(int code, char* text, std::size_t size) {
    std::snprintf(text, size, "%s", std::strerror(code));
}

}  // namespace file_replace
