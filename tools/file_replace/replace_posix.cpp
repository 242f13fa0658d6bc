// The replace on POSIX: every step relative to the directory opened when the file was, new
// files created exclusively under unpredictable names, each complete with its owner and
// permission bits and flushed before a rename publishes it.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "posix_fd.h"
#include "posix_steps.h"
#include "sys_calls.h"
#include "temp_name.h"

namespace file_replace {
namespace {

constexpr int kNameTries = 100;
constexpr int kAdoptTries = 10;
constexpr std::size_t kCopyChunk = 64 * 1024;  // a copy streams in pieces of this size
constexpr mode_t kNewFileMode = 0666;          // under the umask, as a created file gets

int Dir(const Target& target) {
    return static_cast<int>(target.dir);
}

// Owner and permission bits a written file is to get.
struct Like {
    bool keep = false;  // false: what a newly created file gets
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

Like LikeTarget(const Target& target) {
    return {target.exists, target.owner, target.group, target.mode};
}

Like LikeStat(const struct stat& st) {
    return {true, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

// A file this run created beside the target, removed again unless released.
class TempFile {
  public:
    explicit TempFile(int dir) : dir_(dir) {}
    ~TempFile() { Remove(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the file under a free random name beside `name`.
    int Create(const char* name, mode_t mode) {
        long nameMax = Sys().nameMax(dir_);
        if (nameMax <= 0) {
            nameMax = kMaxName - 1;
        }
        for (int attempt = 0; attempt < kNameTries; ++attempt) {
            unsigned char random[kTempRandomChars];
            if (!Sys().random(random, sizeof random)) {
                return errno != 0 ? errno : EIO;
            }
            if (!TempName(name, random, static_cast<std::size_t>(nameMax), name_)) {
                return ENAMETOOLONG;
            }
            const int fd = Sys().openat(dir_, name_,
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                fd_.Reset(fd);
                return 0;
            }
            name_[0] = '\0';
            if (errno != EEXIST) {
                return errno;
            }
        }
        return EEXIST;
    }

    int fd() const { return fd_.get(); }
    const char* name() const { return name_; }
    Fd TakeFd() { return std::move(fd_); }
    // Takes on a name this run made by other means (a hard link).
    void Adopt(const char* name) { std::snprintf(name_, sizeof name_, "%s", name); }
    void Release() { name_[0] = '\0'; }
    void Remove() {
        fd_.Reset();
        if (name_[0] != '\0') {
            Sys().unlinkat(dir_, name_, 0);
            name_[0] = '\0';
        }
    }

  private:
    int dir_;
    Fd fd_;
    char name_[kMaxName] = {};
};

int WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = Sys().write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The owner, then the bits, then a look at what the file got: the data is written already,
// since a write without the right to keep set-ID bits clears them, and so does a change of
// owner. A user who may not give the file away owns the new one, as with any editor, unless
// a set-ID bit would then mean another user or group.
Error KeepPermissions(int fd, const Like& like, Step step) {
    if (!like.keep) {
        return {};
    }
    if (Sys().fchown(fd, like.owner, like.group) != 0) {
        if (errno != EPERM ||
            (Sys().fchown(fd, static_cast<uid_t>(-1), like.group) != 0 && errno != EPERM)) {
            return Fail(step, errno);
        }
    }
    struct stat st;
    if (Sys().fstat(fd, &st) != 0) {
        return Fail(step, errno);
    }
    if (((like.mode & S_ISUID) != 0 && st.st_uid != like.owner) ||
        ((like.mode & S_ISGID) != 0 && st.st_gid != like.group)) {
        return Fail(Step::kModeNotKept, 0);
    }
    if (Sys().fchmod(fd, like.mode) != 0) {
        return Fail(Step::kModeNotKept, errno);
    }
    if (Sys().fstat(fd, &st) != 0) {
        return Fail(step, errno);
    }
    // The system drops a bit this user may not set (set-group-ID of a foreign group).
    if ((st.st_mode & 07777) != like.mode) {
        return Fail(Step::kModeNotKept, 0);
    }
    return {};
}

// Writes `size` bytes into a new file beside the target, with the given owner and bits,
// flushed to disk.
Error WriteBeside(const Target& target, const void* bytes, std::size_t size, const Like& like,
                  Step createStep, Step step, TempFile* temp) {
    if (const int code = temp->Create(target.name, like.keep ? 0600 : kNewFileMode); code != 0) {
        return Fail(createStep, code);
    }
    if (const int code = WriteAll(temp->fd(), static_cast<const unsigned char*>(bytes), size);
        code != 0) {
        return Fail(step, code);
    }
    if (const Error error = KeepPermissions(temp->fd(), like, step); !error.ok()) {
        return error;
    }
    return Sys().fsync(temp->fd()) == 0 ? Error{} : Fail(step, errno);
}

// A copy of the file `name` beside the target, streamed in bounded memory: the older
// backup where the file system has no hard links.
Error CopyBeside(const Target& target, const char* name, TempFile* copy) {
    Fd from(Sys().openat(Dir(target), name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0));
    struct stat st;
    if (!from.open() || Sys().fstat(from.get(), &st) != 0) {
        return Fail(Step::kKeepOlder, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return Fail(Step::kKeepOlder, EINVAL);
    }
    const Like like = LikeStat(st);
    if (const int code = copy->Create(target.name, 0600); code != 0) {
        return Fail(Step::kKeepOlder, code);
    }
    unsigned char chunk[kCopyChunk];
    for (;;) {
        const ssize_t n = Sys().read(from.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Fail(Step::kKeepOlder, errno);
        }
        if (n == 0) {
            break;
        }
        if (const int code = WriteAll(copy->fd(), chunk, static_cast<std::size_t>(n)); code != 0) {
            return Fail(Step::kKeepOlder, code);
        }
    }
    if (const Error error = KeepPermissions(copy->fd(), like, Step::kKeepOlder); !error.ok()) {
        return error;
    }
    return Sys().fsync(copy->fd()) == 0 ? Error{} : Fail(Step::kKeepOlder, errno);
}

// The older backup under a second name while the new files go in: a hard link to it, or a
// copy where links are not to be had.
Error KeepOlder(const Target& target, const char* backup, TempFile* kept) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        unsigned char random[kTempRandomChars];
        char name[kMaxName];
        long nameMax = Sys().nameMax(Dir(target));
        if (!Sys().random(random, sizeof random) ||
            !TempName(target.name, random,
                      static_cast<std::size_t>(nameMax > 0 ? nameMax : kMaxName - 1), name)) {
            break;
        }
        if (Sys().linkat(Dir(target), backup, Dir(target), name, 0) == 0) {
            kept->Adopt(name);
            return {};
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return CopyBeside(target, backup, kept);
}

// Nothing is created where it could not be removed again.
Error CheckDirectory(const Target& target) {
    int flags = 0;
    if (Sys().getFlags(Dir(target), &flags) == 0 &&
        (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) {
        return Fail(Step::kOpen, EPERM);
    }
    return {};
}

// FILE.bak may be replaced: a regular file this user could open for writing, a link (the
// name is replaced, not followed), or none.
Error CheckBackup(const Target& target, const char* backup, bool* older) {
    struct stat st;
    *older = Sys().fstatat(Dir(target), backup, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!*older) {
        return errno == ENOENT ? Error{} : Fail(Step::kBackupOpen, errno);
    }
    if (S_ISLNK(st.st_mode)) {
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        return Fail(Step::kBackupOpen, S_ISDIR(st.st_mode) ? EISDIR : 0);
    }
    Fd fd(Sys().openat(Dir(target), backup, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0));
    return fd.open() ? Error{} : Fail(Step::kBackupOpen, errno);
}

// Whether the name still holds the file that was read.
Error Confirm(const Target& target) {
    struct stat st;
    if (Sys().fstatat(Dir(target), target.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return Fail(Step::kChanged, errno);
    }
    return IsTheFileRead(target, st) ? Error{} : Fail(Step::kChanged, 0);
}

// A renamed name is only durable once its directory is. Where a file system cannot sync a
// directory, the files are on disk already.
void FlushDirectory(const Target& target) {
    Sys().fsync(Dir(target));
}

void CopyName(const char* name, char* out) {
    std::snprintf(out, kMaxName, "%s", name);
}

}  // namespace

Error Replace(Target* target, const void* bytes, std::size_t size) {
    if (const Error error = CheckDirectory(*target); !error.ok()) {
        return error;
    }
    TempFile fresh(Dir(*target));
    Like like = LikeTarget(*target);
    if (const Error error =
            WriteBeside(*target, bytes, size, like, Step::kCreate, Step::kWriteNew, &fresh);
        !error.ok()) {
        return error;
    }
    // Another run may have put its own file there meanwhile: the new one then takes that
    // file's owner and bits. Anything but a regular file is refused.
    for (int tries = 0;; ++tries) {
        struct stat st;
        if (Sys().fstatat(Dir(*target), target->name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return Fail(Step::kChanged, errno);
            }
            break;
        }
        if (IsTheFileRead(*target, st)) {
            break;
        }
        if (!S_ISREG(st.st_mode) || tries == kAdoptTries) {
            return Fail(Step::kChanged, 0);
        }
        like = LikeStat(st);
        target->exists = true;
        target->device = static_cast<std::uint64_t>(st.st_dev);
        target->inode = static_cast<std::uint64_t>(st.st_ino);
        if (const Error error = KeepPermissions(fresh.fd(), like, Step::kWriteNew); !error.ok()) {
            return error;
        }
    }
    if (Sys().renameat(Dir(*target), fresh.name(), Dir(*target), target->name) != 0) {
        return Fail(Step::kInstallNew, errno);
    }
    fresh.Release();
    FlushDirectory(*target);
    return {};
}

Error ReplaceKeepingBackup(Target* target, const void* original, std::size_t originalSize,
                           const void* updated, std::size_t updatedSize) {
    char backup[kMaxName];
    if (std::snprintf(backup, sizeof backup, "%s.bak", target->name) >=
        static_cast<int>(sizeof backup)) {
        return Fail(Step::kBackupOpen, ENAMETOOLONG);
    }
    if (const Error error = CheckDirectory(*target); !error.ok()) {
        return error;
    }
    bool older = false;
    if (const Error error = CheckBackup(*target, backup, &older); !error.ok()) {
        return error;
    }
    const Like like = LikeTarget(*target);
    TempFile copy(Dir(*target));
    TempFile fresh(Dir(*target));
    TempFile kept(Dir(*target));
    Error error = WriteBeside(*target, original, originalSize, like, Step::kWriteBackup,
                              Step::kWriteBackup, &copy);
    if (error.ok()) {
        error = WriteBeside(*target, updated, updatedSize, like, Step::kWriteNew, Step::kWriteNew,
                            &fresh);
    }
    if (error.ok() && older) {
        error = KeepOlder(*target, backup, &kept);
    }
    if (error.ok()) {
        error = Confirm(*target);
    }
    if (!error.ok()) {
        return error;
    }
    // The copy stays locked as FILE.bak: a run on FILE.bak waits for this one.
    Fd copyLock = copy.TakeFd();
    Sys().flock(copyLock.get(), LOCK_EX | LOCK_NB);

    // From here FILE or FILE.bak holds the original, whatever happens.
    if (Sys().renameat(Dir(*target), copy.name(), Dir(*target), backup) != 0) {
        return Fail(Step::kInstallBackup, errno);
    }
    copy.Release();
    target->locks[1] = copyLock.Release();
    // FILE.bak holds the original on disk before FILE stops holding it.
    FlushDirectory(*target);

    error = Confirm(*target);
    if (error.ok() && Sys().renameat(Dir(*target), fresh.name(), Dir(*target), target->name) != 0) {
        error = Fail(Step::kInstallNew, errno);
    }
    if (!error.ok()) {
        if (kept.name()[0] != '\0') {
            if (Sys().renameat(Dir(*target), kept.name(), Dir(*target), backup) == 0) {
                kept.Release();
            } else {
                error.left = Left::kOlderKeptAs;
                error.secondCode = errno;
                CopyName(kept.name(), error.kept);
                kept.Release();
            }
        } else if (Sys().unlinkat(Dir(*target), backup, 0) != 0) {
            error.left = Left::kBackupHoldsCopy;
            error.secondCode = errno;
        }
        return error;
    }
    fresh.Release();
    FlushDirectory(*target);
    if (kept.name()[0] != '\0' && Sys().unlinkat(Dir(*target), kept.name(), 0) != 0) {
        error.left = Left::kOlderAlsoAs;
        error.secondCode = errno;
        CopyName(kept.name(), error.kept);
    }
    kept.Release();
    return error;
}

}  // namespace file_replace
