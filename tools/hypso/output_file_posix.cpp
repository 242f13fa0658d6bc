// POSIX: exclusive creation, fsync, and rename(2), which replaces the target atomically.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "output_file_platform.h"

namespace hypso::platform {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows before ELOOP
constexpr int kMaxTempAttempts = 100;

// "dir/" of `path`, or "" for a name in the current directory.
std::string DirectoryPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A renamed entry is only durable once its directory is; where a file system
// cannot sync a directory the file itself is already on disk.
void FlushDirectory(const std::string& path) {
    const std::string dir = DirectoryPart(path);
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

bool ResolveOutput(const std::string& name, std::string* target) {
    std::string path = name;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            // Not there yet: fopen would have created it.
            *target = path;
            return errno == ENOENT;
        }
        if (S_ISREG(st.st_mode)) {
            *target = path;
            return access(path.c_str(), W_OK) == 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            return false;
        }
        std::vector<char> link(static_cast<std::size_t>(st.st_size) + 1);
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) {
            return false;
        }
        const std::string to(link.data(), static_cast<std::size_t>(length));
        path = to[0] == '/' ? to : DirectoryPart(path) + to;
    }
    return false;
}

std::FILE* CreateTemporary(const std::string& name, const std::string& target, std::string* temp) {
    const std::string stem = DirectoryPart(target) + name + "." + std::to_string(getpid());
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
        // Left behind by an earlier run with the same process id: take the next name.
        const std::string path =
            stem + (attempt == 0 ? std::string() : "-" + std::to_string(attempt)) + ".tmp";
        // Mode 0666 under the umask: what fopen gives a file it creates.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return nullptr;
        }
        std::FILE* stream = fdopen(fd, "w");
        if (stream == nullptr) {
            close(fd);
            unlink(path.c_str());
            return nullptr;
        }
        *temp = path;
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

bool Replace(const std::string& temp, const std::string& target) {
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        return false;
    }
    FlushDirectory(target);
    return true;
}

void RemoveFile(const std::string& path) {
    unlink(path.c_str());
}

}  // namespace hypso::platform
