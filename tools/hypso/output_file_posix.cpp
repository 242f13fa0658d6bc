// POSIX: exclusive creation, fsync, and rename(2), which replaces the target atomically.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output_file.h"
#include "output_file_platform.h"

namespace hypso::platform {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows before ELOOP
constexpr int kMaxTempAttempts = 100;

// Length of the "dir/" part of `path`; 0 for a name in the current directory.
std::size_t DirectoryLength(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

bool Fits(int written) {
    return written >= 0 && static_cast<std::size_t>(written) < kMaxPathBytes;
}

// A renamed entry is only durable once its directory is; where a file system
// cannot sync a directory the file itself is already on disk.
void FlushDirectory(const char* path) {
    char dir[kMaxPathBytes] = ".";
    const std::size_t length = DirectoryLength(path);
    if (length > 0) {
        std::memcpy(dir, path, length);
        dir[length] = '\0';
    }
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

bool ResolveOutput(const char* name, char* target) {
    if (!Fits(std::snprintf(target, kMaxPathBytes, "%s", name))) {
        return false;
    }
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(target, &st) != 0) {
            // Not there yet: fopen would have created it.
            return errno == ENOENT;
        }
        if (S_ISREG(st.st_mode)) {
            return access(target, W_OK) == 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            return false;
        }
        char link[kMaxPathBytes];
        const ssize_t length = readlink(target, link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) {
            return false;
        }
        link[length] = '\0';
        // A relative link is relative to the directory holding it.
        const int dirLength = link[0] == '/' ? 0 : static_cast<int>(DirectoryLength(target));
        char next[kMaxPathBytes];
        if (!Fits(std::snprintf(next, sizeof next, "%.*s%s", dirLength, target, link))) {
            return false;
        }
        std::memcpy(target, next, sizeof next);
    }
    return false;
}

std::FILE* CreateTemporary(const char* name, const char* target, char* temp) {
    const int dirLength = static_cast<int>(DirectoryLength(target));
    const long pid = static_cast<long>(getpid());
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
        // A name left behind by an earlier run with the same process id: take the next.
        const int written = attempt == 0 ? std::snprintf(temp, kMaxPathBytes, "%.*s%s.%ld.tmp",
                                                         dirLength, target, name, pid)
                                         : std::snprintf(temp, kMaxPathBytes, "%.*s%s.%ld-%d.tmp",
                                                         dirLength, target, name, pid, attempt);
        if (!Fits(written)) {
            return nullptr;
        }
        // Mode 0666 under the umask: what fopen gives a file it creates.
        const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return nullptr;
        }
        // Rewriting a file in place keeps its permission bits: a table someone made
        // private must not come back readable by all.
        struct stat old;
        const bool keepMode = stat(target, &old) == 0;
        std::FILE* stream =
            keepMode && fchmod(fd, old.st_mode & 0777) != 0 ? nullptr : fdopen(fd, "w");
        if (stream == nullptr) {
            close(fd);
            unlink(temp);
        }
        return stream;
    }
    return nullptr;
}

bool FlushToDiskAndClose(std::FILE* stream) {
    const bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    const bool synced = written && fsync(fileno(stream)) == 0;
    const bool closed = std::fclose(stream) == 0;
    return synced && closed;
}

bool Replace(const char* temp, const char* target) {
    if (std::rename(temp, target) != 0) {
        return false;
    }
    FlushDirectory(target);
    return true;
}

void RemoveFile(const char* path) {
    unlink(path);
}

}  // namespace hypso::platform
