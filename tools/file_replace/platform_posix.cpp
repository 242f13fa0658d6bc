// The system on POSIX: every component of the path opened relative to the one before, links
// followed by hand under the protected-link rule, then every step relative to the directory.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform.h"

namespace file_replace {
namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain
constexpr int kOpenTries = 10;
constexpr int kOpenFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // a directory only walked through
constexpr mode_t kNewFileMode = 0666;  // under the umask, as a created file gets
constexpr mode_t kPrivateMode = 0600;  // until the file has its owner and bits

int FdOf(const Owned& owned) {
    return static_cast<int>(owned.get());
}

int Dir(const State& target) {
    return FdOf(target.dir);
}

int Errno() {
    return errno != 0 ? errno : EIO;
}

// Walks `given` a component at a time: target->dir, name, path and exists; `st` gets what
// the name is when it exists.
Error Resolve(const char* given, State* target, struct stat* st) {
    char rest[kMaxPath];   // what is still to be walked
    char shown[kMaxPath];  // the directory reached, as a path ending in '/'
    if (!Format(rest, sizeof rest, "%s", given) || !Format(target->path, kMaxPath, "%s", given)) {
        return Fail(Step::kOpen, ENAMETOOLONG);
    }
    Owned dir(Sys().openat(AT_FDCWD, rest[0] == '/' ? "/" : ".", kWalkFlags, 0));
    std::strcpy(shown, rest[0] == '/' ? "/" : "");
    bool followed = false;
    for (int links = 0;;) {
        const char* at = rest + std::strspn(rest, "/");
        const std::size_t length = std::strcspn(at, "/");
        const char* after = at + length + std::strspn(at + length, "/");
        const bool last = at[length] == '\0';
        char name[kMaxName];
        if (!dir.open()) {
            return Fail(Step::kOpen, Errno());
        }
        if (!Format(name, sizeof name, "%.*s", static_cast<int>(length), at)) {
            return Fail(Step::kOpen, ENAMETOOLONG);
        }
        // "dir/", "", ".", "..": a name that must be a directory.
        if (*after == '\0' && (!last || (length <= 2 && std::strspn(at, ".") == length))) {
            return Fail(Step::kNotRegular, EISDIR);
        }
        const bool found = Sys().fstatat(FdOf(dir), name, st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!found && (!last || errno != ENOENT)) {
            return Fail(Step::kOpen, Errno());
        }
        if (found && S_ISLNK(st->st_mode)) {
            struct stat dirStat;
            if (++links > kMaxLinks) {
                return Fail(Step::kOpen, ELOOP);
            }
            if (Sys().fstat(FdOf(dir), &dirStat) != 0) {
                return Fail(Step::kOpen, Errno());
            }
            if (!MayFollowLink(dirStat, *st, Sys().geteuid())) {
                return Fail(Step::kOpen, EACCES);
            }
            char link[kMaxPath];
            const ssize_t n = Sys().readlinkat(FdOf(dir), name, link, sizeof link);
            if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) {
                return Fail(Step::kOpen, n < 0 ? Errno() : n == 0 ? ENOENT : ENAMETOOLONG);
            }
            char joined[kMaxPath];
            if (!Format(joined, sizeof joined, "%.*s%s%s", static_cast<int>(n), link,
                        *after != '\0' ? "/" : "", after)) {
                return Fail(Step::kOpen, ENAMETOOLONG);
            }
            std::strcpy(rest, joined);
            if (link[0] == '/') {
                dir.Reset(Sys().openat(AT_FDCWD, "/", kWalkFlags, 0));
                std::strcpy(shown, "/");
            }
            followed = true;
            continue;
        }
        if (last) {
            std::strcpy(target->name, name);
            target->exists = found;
            break;
        }
        // A directory swapped for a link since the look fails here and is looked at again.
        Owned next(Sys().openat(FdOf(dir), name, kWalkFlags | O_NOFOLLOW, 0));
        if (!next.open() && errno != ELOOP) {
            return Fail(Step::kOpen, Errno());
        }
        if (next.open()) {
            dir = std::move(next);
            const std::size_t used = std::strlen(shown);
            if (!Format(shown + used, sizeof shown - used, "%s/", name)) {
                return Fail(Step::kOpen, ENAMETOOLONG);
            }
            std::memmove(rest, after, std::strlen(after) + 1);
        } else if (++links > kMaxLinks) {
            return Fail(Step::kOpen, ELOOP);
        }
    }
    if (followed && !Format(target->path, kMaxPath, "%s%s", shown, target->name)) {
        return Fail(Step::kOpen, ENAMETOOLONG);
    }
    // The directory itself, for the steps that need more than a path to it. One the caller
    // may not list is kept as walked: it is neither listed nor flushed, names in it still work.
    Owned opened(Sys().openat(FdOf(dir), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!opened.open() && errno != EACCES) {
        return Fail(Step::kOpen, Errno());
    }
    if (!opened.open()) {
        opened = std::move(dir);
    }
    struct stat dirStat;
    if (Sys().fstat(FdOf(opened), &dirStat) != 0) {
        return Fail(Step::kOpen, Errno());
    }
    target->dirMode = dirStat.st_mode & 07777;
    target->dirOwner = dirStat.st_uid;
    target->dir = std::move(opened);
    return {};
}

int OpenFlags(Access access) {
    return access == Access::kRead ? O_RDONLY : access == Access::kChange ? O_RDWR : O_WRONLY;
}

Error OpenOnce(const char* path, Access access, State* target) {
    State opened;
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
    Owned fd(Sys().openat(Dir(opened), opened.name, OpenFlags(access) | kOpenFlags, 0));
    if (!fd.open()) {
        return Fail(errno == ELOOP ? Step::kChanged : Step::kOpen, Errno());
    }
    struct stat now;
    if (Sys().fstat(FdOf(fd), &now) != 0) {
        return Fail(Step::kOpen, Errno());
    }
    if (!S_ISREG(now.st_mode) || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        return Fail(Step::kChanged, 0);
    }
    opened.device = static_cast<std::uint64_t>(now.st_dev);
    opened.inode = static_cast<std::uint64_t>(now.st_ino);
    opened.mode = now.st_mode & 07777;
    opened.owner = now.st_uid;
    opened.group = now.st_gid;
    opened.links = static_cast<std::uint32_t>(now.st_nlink);
    opened.size = static_cast<std::uint64_t>(now.st_size);
    opened.file = std::move(fd);
    *target = std::move(opened);
    return {};
}

// A call a signal interrupted is made again.
template <typename Call>
auto Retried(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

// Takes the lock on `fd`; `held` is false when another run has it.
Error LockFd(int fd, bool* held) {
    *held = Retried([fd] { return Sys().flock(fd, LOCK_EX | LOCK_NB); }) == 0;
    return *held || errno == EWOULDBLOCK ? Error{} : Fail(Step::kLock, Errno());
}

}  // namespace

bool MayFollowLink(const struct stat& dir, const struct stat& link, uid_t caller) {
    return !SharedSticky(dir.st_mode) || link.st_uid == caller || link.st_uid == dir.st_uid;
}

Error Open(const char* path, Access access, Target* target) {
    for (int tries = 0;; ++tries) {
        const Error error = OpenOnce(path, access, &Inside::Of(*target));
        // Another run replacing the file between the look and the open is no reason to stop:
        // nothing has been read yet, so the name is looked at again.
        if (error.step != Step::kChanged || tries == kOpenTries) {
            return error;
        }
    }
}

Error LockBoth(State* target, bool* held) {
    if (const Error error = LockFd(FdOf(target->file), held); !error.ok() || !*held) {
        return error;
    }
    // FILE.bak when it is a regular file, looked at before it is opened: none there, a link,
    // or one this user cannot read is nothing another run could read to change.
    struct stat named;
    if (Sys().fstatat(Dir(*target), target->backup, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode)) {
        return {};
    }
    Owned fd(Sys().openat(Dir(*target), target->backup, O_RDONLY | kOpenFlags, 0));
    if (!fd.open()) {
        return {};
    }
    if (const Error error = LockFd(FdOf(fd), held); !error.ok() || !*held) {
        return error;
    }
    struct stat locked;
    *held = Sys().fstat(FdOf(fd), &locked) == 0 &&
            Sys().fstatat(Dir(*target), target->backup, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
    if (*held) {
        target->backupLock = std::move(fd);
    }
    return {};
}

int LookAt(const State& target, const char* name, Look* look) {
    *look = Look{};
    struct stat st;
    if (Sys().fstatat(Dir(target), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : Errno();
    }
    look->exists = true;
    look->regular = S_ISREG(st.st_mode);
    look->directory = S_ISDIR(st.st_mode);
    look->link = S_ISLNK(st.st_mode);
    look->device = static_cast<std::uint64_t>(st.st_dev);
    look->inode = static_cast<std::uint64_t>(st.st_ino);
    look->mode = st.st_mode & 07777;
    look->owner = st.st_uid;
    look->group = st.st_gid;
    return 0;
}

bool PathBeside(const State& target, const char* name, char* out) {
    const char* slash = std::strrchr(target.path, '/');
    const int dir = slash != nullptr ? static_cast<int>(slash - target.path + 1) : 0;
    return Format(out, kMaxPath, "%.*s%s", dir, target.path, name);
}

bool FillRandom(unsigned char* bytes, std::size_t size) {
    for (std::size_t got = 0; got < size;) {
        const ssize_t n = Retried([&] { return Sys().getrandom(bytes + got, size - got, 0); });
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

Error MayChange(const State& target, const Look& look, Change change) {
    const uid_t caller = Sys().geteuid();
    if (change == Change::kStray) {
        return look.owner == caller ? Error{} : Fail(Step::kOpen, EPERM);
    }
    int flags = 0;
    if (Sys().getFlags(Dir(target), &flags) == 0 &&
        (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) {
        return Fail(Step::kOpen, EPERM);
    }
    // In a sticky directory others can write, hypso takes no file but the caller's or the
    // directory owner's.
    if (change == Change::kOutput) {
        return look.exists && SharedSticky(target.dirMode) && look.owner != caller &&
                       look.owner != target.dirOwner
                   ? Fail(Step::kOpen, EACCES)
                   : Error{};
    }
    // In any sticky directory only root, the directory's owner and the file's may rename over
    // it: found out before anything is written, not after FILE.bak is replaced.
    const auto mayNot = [&](std::uint32_t owner) {
        return (target.dirMode & S_ISVTX) != 0 && caller != 0 && caller != owner &&
               caller != target.dirOwner;
    };
    Error refused = Fail(Step::kNotYours, EPERM);
    if (mayNot(target.owner)) {
        return refused;
    }
    if (look.exists && mayNot(look.owner)) {
        Format(refused.name, kMaxName, "%s", target.backup);
        return refused;
    }
    // Where opening FILE.bak for writing is refused, replacing it is too.
    Owned fd(look.regular ? Sys().openat(Dir(target), target.backup, O_WRONLY | kOpenFlags, 0)
                          : Owned::kNone);
    return !look.regular || fd.open() ? Error{} : Fail(Step::kBackupOpen, Errno());
}

std::size_t NameLimit(const State& target) {
    const long limit = Sys().nameMax(Dir(target));
    return static_cast<std::size_t>(limit > 0 ? limit : kMaxName - 1);
}

int CreateExclusive(const State& target, const char* name, const Like& like, Owned* handle) {
    const int fd = Sys().openat(Dir(target), name, O_RDWR | O_CREAT | O_EXCL | kOpenFlags,
                                like.keep ? kPrivateMode : kNewFileMode);
    if (fd < 0) {
        return errno == EEXIST ? kTaken : Errno();
    }
    handle->Reset(fd);
    return 0;
}

int ReadSome(Handle handle, void* bytes, std::size_t size, std::size_t* got) {
    const ssize_t n = Retried([&] { return Sys().read(static_cast<int>(handle), bytes, size); });
    *got = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n >= 0 ? 0 : Errno();
}

int WriteSome(Handle handle, const void* bytes, std::size_t size, std::size_t* done) {
    const ssize_t n = Retried([&] { return Sys().write(static_cast<int>(handle), bytes, size); });
    *done = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n > 0 ? 0 : n == 0 ? EIO : Errno();
}

// A user who may not give the file away owns the new one, as with any editor, unless a
// set-ID bit would then mean another user or group.
Error Settle(Handle handle, const Like& like, Step step) {
    const int fd = static_cast<int>(handle);
    if (like.keep) {
        if (Sys().fchown(fd, like.owner, like.group) != 0) {
            if (errno != EPERM ||
                (Sys().fchown(fd, static_cast<uid_t>(-1), like.group) != 0 && errno != EPERM)) {
                return Fail(step, Errno());
            }
        }
        struct stat st;
        if (Sys().fstat(fd, &st) != 0) {
            return Fail(step, Errno());
        }
        if (((like.mode & S_ISUID) != 0 && st.st_uid != like.owner) ||
            ((like.mode & S_ISGID) != 0 && st.st_gid != like.group)) {
            return Fail(Step::kModeNotKept, 0);
        }
        if (Sys().fchmod(fd, like.mode) != 0) {
            return Fail(Step::kModeNotKept, Errno());
        }
        if (Sys().fstat(fd, &st) != 0) {
            return Fail(step, Errno());
        }
        // The system drops a bit this user may not set (set-group-ID of a foreign group).
        if ((st.st_mode & 07777) != like.mode) {
            return Fail(Step::kModeNotKept, 0);
        }
    }
    return Sys().fsync(fd) == 0 ? Error{} : Fail(step, Errno());
}

void CloseHandleOf(Handle handle) {
    Sys().close(static_cast<int>(handle));
}

Error ReadyToRename(State* target, Owned* copy, Owned*) {
    target->copyLock = std::move(*copy);
    return Sys().flock(FdOf(target->copyLock), LOCK_EX | LOCK_NB) == 0 ? Error{}
                                                                       : Fail(Step::kLock, Errno());
}

// A renamed name is only durable once its directory is. Where a file system cannot sync a
// directory, the files are on disk already.
int RenameBeside(const State& target, const char* from, const char* to) {
    if (Sys().renameat(Dir(target), from, Dir(target), to) != 0) {
        return Errno();
    }
    Sys().fsync(Dir(target));
    return 0;
}

int RemoveBeside(const State& target, const char* name, bool) {
    return Sys().unlinkat(Dir(target), name, 0) == 0 ? 0 : Errno();
}

void ForEachName(const State& target, void (*visit)(const char* name, void* context),
                 void* context) {
    Sys().listDir(Dir(target), visit, context);
}

}  // namespace file_replace
