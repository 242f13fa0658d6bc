// Reaching the file: its directory opened once, links followed by hand under the
// protected-link rule, the file itself opened without following anything more.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "posix_fd.h"
#include "posix_steps.h"
#include "sys_calls.h"
#include "target_handle.h"

namespace file_replace {
namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain
constexpr int kLockPollMs = 20;
constexpr int kOpenTries = 10;
constexpr int kOpenFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

bool Copy(const char* text, char* out, std::size_t size) {
    const std::size_t length = std::strlen(text);
    if (length >= size) {
        return false;
    }
    std::memcpy(out, text, length + 1);
    return true;
}

// Length of the "dir/" part of `path`, 0 when it has none.
std::size_t DirectoryLength(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// The link's text in place of its name in `path`: a relative link is relative to the
// directory holding it.
bool FollowInPath(const char* link, char* path) {
    if (link[0] == '/') {
        return Copy(link, path, kMaxPath);
    }
    const std::size_t at = DirectoryLength(path);
    return Copy(link, path + at, kMaxPath - at);
}

// Finds the directory and name the path reaches: target->dir, name, path and exists; `st`
// gets what the name is when it exists.
Error Resolve(const char* given, Target* target, struct stat* st) {
    char current[kMaxPath];
    if (!Copy(given, current, sizeof current) || !Copy(given, target->path, kMaxPath)) {
        return Fail(Step::kOpen, ENAMETOOLONG);
    }
    Fd dir;
    for (int links = 0;; ++links) {
        const std::size_t dirLength = DirectoryLength(current);
        const char* name = current + dirLength;
        if (*name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            return Fail(Step::kNotRegular, EISDIR);
        }
        if (!Copy(name, target->name, kMaxName)) {
            return Fail(Step::kOpen, ENAMETOOLONG);
        }
        char dirPath[kMaxPath] = ".";
        if (dirLength > 0) {
            std::memcpy(dirPath, current, dirLength);
            dirPath[dirLength] = '\0';
        }
        // A relative link is looked up from the directory that holds it.
        const int base = dir.open() ? dir.get() : AT_FDCWD;
        Fd next(Sys().openat(base, dirPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        if (!next.open()) {
            return Fail(Step::kOpen, errno);
        }
        dir = std::move(next);
        if (Sys().fstatat(dir.get(), target->name, st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return Fail(Step::kOpen, errno);
            }
            target->exists = false;
            break;
        }
        if (!S_ISLNK(st->st_mode)) {
            target->exists = true;
            break;
        }
        struct stat dirStat;
        if (links == kMaxLinks) {
            return Fail(Step::kOpen, ELOOP);
        }
        if (Sys().fstat(dir.get(), &dirStat) != 0) {
            return Fail(Step::kOpen, errno);
        }
        if (!MayFollowLink(dirStat, *st, Sys().geteuid())) {
            return Fail(Step::kOpen, EACCES);
        }
        char link[kMaxPath];
        const ssize_t n = Sys().readlinkat(dir.get(), target->name, link, sizeof link);
        if (n < 0) {
            return Fail(Step::kOpen, errno);
        }
        if (n == 0 || static_cast<std::size_t>(n) >= sizeof link) {
            return Fail(Step::kOpen, n == 0 ? ENOENT : ENAMETOOLONG);
        }
        link[n] = '\0';
        if (!FollowInPath(link, target->path) || !Copy(link, current, sizeof current)) {
            return Fail(Step::kOpen, ENAMETOOLONG);
        }
    }
    target->dir = dir.Release();
    return {};
}

int OpenFlags(Access access) {
    switch (access) {
        case Access::kRead:
            return O_RDONLY;
        case Access::kChange:
            return O_RDWR;
        case Access::kOutput:
            break;
    }
    return O_WRONLY;
}

// Takes the lock on `fd`; `held` is false when another run has it.
Error LockFd(int fd, bool* held) {
    *held = false;
    while (Sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return {};
        }
        if (errno != EINTR) {
            return Fail(Step::kLock, errno);
        }
    }
    *held = true;
    return {};
}

// Takes the lock on the regular file `name` beside the target, if there is one: none there,
// a link, or one this user cannot read is nothing another run could read to change. `held`
// is false when another run has it, or it was replaced meanwhile.
Error LockBeside(const Target& target, const char* name, std::intptr_t* lock, bool* held) {
    *held = true;
    Fd fd(Sys().openat(static_cast<int>(target.dir), name, O_RDONLY | kOpenFlags, 0));
    if (!fd.open()) {
        return {};
    }
    if (const Error error = LockFd(fd.get(), held); !error.ok() || !*held) {
        return error;
    }
    struct stat locked;
    struct stat named;
    *held = Sys().fstat(fd.get(), &locked) == 0 &&
            Sys().fstatat(static_cast<int>(target.dir), name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
    if (*held) {
        *lock = fd.Release();
    }
    return {};
}

}  // namespace

void CloseTargetHandle(std::intptr_t handle) {
    Sys().close(static_cast<int>(handle));
}

bool MayFollowLink(const struct stat& dir, const struct stat& link, uid_t caller) {
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == caller || link.st_uid == dir.st_uid;
}

bool IsTheFileRead(const Target& target, const struct stat& st) {
    return target.exists && static_cast<std::uint64_t>(st.st_dev) == target.device &&
           static_cast<std::uint64_t>(st.st_ino) == target.inode;
}

static Error OpenOnce(const char* path, Access access, Target* target) {
    Target opened;
    struct stat st;
    if (const Error error = Resolve(path, &opened, &st); !error.ok()) {
        return error;
    }
    if (!opened.exists) {
        if (access != Access::kOutput) {
            return Fail(Step::kOpen, ENOENT);
        }
        *target = std::move(opened);
        return {};
    }
    // Nothing but a regular file is opened: a device may act on an open.
    if (!S_ISREG(st.st_mode)) {
        return Fail(Step::kNotRegular, S_ISDIR(st.st_mode) ? EISDIR : 0);
    }
    // Where opening the file for writing is refused, replacing it is too.
    Fd fd(
        Sys().openat(static_cast<int>(opened.dir), opened.name, OpenFlags(access) | kOpenFlags, 0));
    if (!fd.open()) {
        return Fail(errno == ELOOP ? Step::kChanged : Step::kOpen, errno);
    }
    struct stat now;
    if (Sys().fstat(fd.get(), &now) != 0) {
        return Fail(Step::kOpen, errno);
    }
    if (!S_ISREG(now.st_mode) || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        return Fail(Step::kChanged, 0);
    }
    opened.device = static_cast<std::uint64_t>(now.st_dev);
    opened.inode = static_cast<std::uint64_t>(now.st_ino);
    opened.mode = now.st_mode & 07777;
    opened.owner = now.st_uid;
    opened.group = now.st_gid;
    opened.size = static_cast<std::uint64_t>(now.st_size);
    opened.file = fd.Release();
    *target = std::move(opened);
    return {};
}

Error Open(const char* path, Access access, Target* target) {
    for (int tries = 0;; ++tries) {
        const Error error = OpenOnce(path, access, target);
        // Another run replacing the file between the look and the open is no reason to stop:
        // nothing has been read yet, so the name is looked at again.
        if (error.step != Step::kChanged || tries == kOpenTries) {
            return error;
        }
    }
}

Error OpenLocked(const char* path, int waitMs, Target* target) {
    for (int waited = 0;; waited += kLockPollMs) {
        Target opened;
        if (const Error error = Open(path, Access::kChange, &opened); !error.ok()) {
            return error;
        }
        char backup[kMaxName];
        if (std::snprintf(backup, sizeof backup, "%s.bak", opened.name) >=
            static_cast<int>(sizeof backup)) {
            return Fail(Step::kOpen, ENAMETOOLONG);
        }
        // The file, then its backup: a run on FILE.bak takes that one first, then its own
        // backup, so the two never hold one each for long.
        bool held = false;
        Error error = LockFd(static_cast<int>(opened.file), &held);
        if (error.ok() && held) {
            error = LockBeside(opened, backup, &opened.locks[0], &held);
        }
        if (!error.ok()) {
            return error;
        }
        struct stat named;
        if (held &&
            Sys().fstatat(static_cast<int>(opened.dir), opened.name, &named, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            IsTheFileRead(opened, named)) {
            *target = std::move(opened);
            return {};
        }
        if (waited >= waitMs) {
            return Fail(Step::kBusy, 0);
        }
        Sys().sleepMs(kLockPollMs);
    }
}

Error ReadUpTo(const Target& target, void* bytes, std::size_t limit, std::size_t* got) {
    *got = 0;
    const int fd = static_cast<int>(target.file);
    while (*got < limit) {
        const ssize_t n = Sys().read(fd, static_cast<unsigned char*>(bytes) + *got, limit - *got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Fail(Step::kRead, errno);
        }
        if (n == 0) {
            break;
        }
        *got += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace file_replace
