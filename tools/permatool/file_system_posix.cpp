// File operations on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <utility>

#include "file_system.h"

namespace permatool::platform {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

Result Errno() {
    return {std::strerror(errno), errno == EEXIST};
}

Result Reason(int code) {
    return {std::strerror(code)};
}

int Fd(const File& file) {
    return static_cast<int>(file.handle_);
}

}  // namespace

File::~File() {
    if (open()) {
        ::close(Fd(*this));
    }
}

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void BinaryStandardOutput() {}

Result OpenForReading(const std::string& path, File* file) {
    // O_NONBLOCK keeps a FIFO from stalling the open; it is refused below.
    File opened;
    opened.handle_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (!opened.open()) {
        return Errno();
    }
    struct stat st;
    if (::fstat(Fd(opened), &st) != 0) {
        return Errno();
    }
    if (S_ISDIR(st.st_mode)) {
        return Reason(EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        return {"not a regular file"};
    }
    *file = std::move(opened);
    return {};
}

Result Size(const File& file, std::uint64_t* bytes) {
    struct stat st;
    if (::fstat(Fd(file), &st) != 0) {
        return Errno();
    }
    *bytes = static_cast<std::uint64_t>(st.st_size);
    return {};
}

Result ReadUpTo(const File& file, std::size_t limit, Bytes* bytes) {
    bytes->resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n =
            ::pread(Fd(file), bytes->data() + got, limit - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Errno();
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes->resize(got);
    return {};
}

// The lock is on the file itself. A run replaces the file while holding it, so a run that
// was waiting then holds a file no longer named by `path`, and must try the new one.
Result TryLockForChange(const std::string& path, File* lock, bool* held) {
    *held = false;
    File file;
    if (Result result = OpenForReading(path, &file); !result.ok()) {
        return result;
    }
    while (::flock(Fd(file), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return {};
        }
        if (errno != EINTR) {
            return Errno();
        }
    }
    struct stat locked;
    struct stat named;
    if (::fstat(Fd(file), &locked) != 0 || ::stat(path.c_str(), &named) != 0 ||
        locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
        return {};
    }
    *held = true;
    *lock = std::move(file);
    return {};
}

Result GetPermissions(const File& file, Permissions* permissions) {
    struct stat st;
    if (::fstat(Fd(file), &st) != 0) {
        return Errno();
    }
    *permissions = {static_cast<std::uint32_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
    return {};
}

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) == target.size()) {
            break;
        }
        target.resize(static_cast<std::size_t>(n));
        const std::filesystem::path link(current);
        current = target.front() == '/' ? target : (link.parent_path() / target).string();
    }
    return current;
}

Result CheckWritable(const std::string& path, bool* exists) {
    struct stat st;
    *exists = ::stat(path.c_str(), &st) == 0;
    if (!*exists) {
        return errno == ENOENT ? Result{} : Errno();
    }
    if (S_ISDIR(st.st_mode)) {
        return Reason(EISDIR);
    }
    // Renaming would get past a read-only file; refuse it as writing it in place would.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return Errno();
    }
    return {};
}

Result CreateNew(const std::string& path, const Permissions& like, File* file) {
    File created;
    created.handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (!created.open()) {
        return Errno();
    }
    const int fd = Fd(created);
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits. An
    // unprivileged user cannot give a file away and then owns the new one, as with any editor.
    Result failed;
    struct stat st;
    if (::fchown(fd, like.owner, like.group) != 0 && errno != EPERM) {
        failed = Errno();
    } else if (::fchmod(fd, like.mode) != 0 || ::fstat(fd, &st) != 0) {
        failed = Errno();
    } else if ((st.st_mode & 07777) != like.mode) {
        // The system dropped a bit this user may not set (set-group-ID of a foreign group).
        failed = {"cannot keep its permission bits"};
    }
    if (!failed.ok()) {
        ::unlink(path.c_str());
        return failed;
    }
    *file = std::move(created);
    return {};
}

Result WriteAndFlush(const File& file, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(Fd(file), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Errno();
        }
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(Fd(file)) == 0 ? Result{} : Errno();
}

Result Close(File* file) {
    const int rc = ::close(Fd(*file));
    file->handle_ = File::kNone;
    return rc == 0 ? Result{} : Errno();
}

Result HardLink(const std::string& existing, const std::string& link) {
    return ::link(existing.c_str(), link.c_str()) == 0 ? Result{} : Errno();
}

Result Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? Result{} : Errno();
}

Result Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? Result{} : Errno();
}

void FlushDirectoryOf(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) {
        dir = ".";
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace permatool::platform
