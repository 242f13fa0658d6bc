#include "image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "backup_memory_host.h"
#include "perma.h"

namespace permatool {
namespace {

constexpr std::size_t kImageSize = CPerma::kImageSize;
constexpr std::size_t kMinDumpSize = perma_host::kBackupImageStart + kImageSize;
constexpr std::size_t kMaxDumpSize = sizeof gBackupMemory;

std::string SizeReason(long long size) {
    return "size " + std::to_string(size) + " bytes; expected " + std::to_string(kImageSize) +
           " (the image) or " + std::to_string(kMinDumpSize) + " to " +
           std::to_string(kMaxDumpSize) + " (backup memory, image at 0x4004)";
}

// Closes the descriptor on every path out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closing can report a write that failed late, so callers that wrote check it.
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

std::string Errno() {
    return std::strerror(errno);
}

// Reads at most `limit` bytes, so a file that grew after fstat is caught by its length.
bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>* bytes) {
    bytes->resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes->data() + got, limit - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes->resize(got);
    return true;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file written under a unique name beside its final name, removed unless committed.
// mkstemp creates it exclusively, so nothing planted under a guessable name is followed.
class TempFile {
  public:
    TempFile(const std::string& finalName, const std::vector<std::uint8_t>& bytes,
             const struct stat& like, const std::string& userPath, const std::string& role)
        : finalName_(finalName), userPath_(userPath), role_(role) {
        std::string pattern = finalName + ".XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            Fail("cannot create " + role_ + " beside it");
        }
        name_ = pattern;
        Fd file(fd);
        // Keep the original's permissions; its owner too where we may (an unprivileged
        // user cannot give a file away, and then owns the new one, as with any editor).
        if (::fchmod(fd, like.st_mode & 07777) != 0) {
            Fail("cannot set the permissions of " + role_);
        }
        if (::fchown(fd, like.st_uid, like.st_gid) != 0 && errno != EPERM) {
            Fail("cannot set the owner of " + role_);
        }
        if (!WriteAll(fd, bytes) || ::fsync(fd) != 0 || file.Close() != 0) {
            Fail("cannot write " + role_);
        }
    }
    ~TempFile() {
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void Commit() {
        if (::rename(name_.c_str(), finalName_.c_str()) != 0) {
            Fail("cannot rename " + role_ + " into place");
        }
        name_.clear();
    }

  private:
    // Removes the file here too: a constructor that throws gets no destructor.
    [[noreturn]] void Fail(const std::string& what) {
        const std::string reason = what + ": " + Errno();
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
        throw FileError(userPath_, reason);
    }

    std::string finalName_;
    std::string userPath_;
    std::string role_;  // what the file is, for messages
    std::string name_;  // empty once renamed or never created
};

// Best effort: not every file system can sync a directory, and the files are in place.
void SyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::uint8_t* MemoryImage() {
    return gBackupMemory + perma_host::kBackupImageStart;
}

ImageFile LoadImage(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from stalling the open; it is refused below.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileError(path, Errno());
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        throw FileError(path, Errno());
    }
    if (S_ISDIR(st.st_mode)) {
        throw FileError(path, std::strerror(EISDIR));
    }
    if (!S_ISREG(st.st_mode)) {
        throw FileError(path, "not a regular file");
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size != kImageSize && (size < kMinDumpSize || size > kMaxDumpSize)) {
        throw FileError(path, SizeReason(st.st_size));
    }

    ImageFile file{path, {}, size == kImageSize ? 0 : std::size_t{perma_host::kBackupImageStart}};
    if (!ReadUpTo(fd.get(), size + 1, &file.bytes)) {
        throw FileError(path, Errno());
    }
    if (file.bytes.size() != size) {
        throw FileError(path, "changed while it was read");
    }
    std::copy_n(file.bytes.begin() + file.imageAt, kImageSize, MemoryImage());
    return file;
}

ChecksumState ReadChecksum() {
    CPerma perma;
    std::uint8_t& checksum = MemoryImage()[CPerma::kChecksum];
    const std::uint8_t stored = checksum;
    const bool bad = perma.BadChecksum() != 0;
    // The store offers the sum only by storing it; put the stored byte back.
    perma.UpdateChecksum();
    const std::uint8_t computed = checksum;
    checksum = stored;
    return {bad, stored, computed};
}

bool ImageChanged(const ImageFile& file) {
    return !std::equal(MemoryImage(), MemoryImage() + kImageSize,
                       file.bytes.begin() + file.imageAt);
}

void SaveImage(const ImageFile& file) {
    // Replace the file a symbolic link names, not the link.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(file.path, error);
    if (error) {
        throw FileError(file.path, error.message());
    }
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) {
        throw FileError(file.path, Errno());
    }
    // Renaming would get past a read-only file; refuse it as writing it in place would.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        throw FileError(file.path, Errno());
    }

    std::vector<std::uint8_t> updated = file.bytes;
    std::copy_n(MemoryImage(), kImageSize, updated.begin() + file.imageAt);

    // Both files are complete on disk before either name changes.
    TempFile backup(target.string() + ".bak", file.bytes, st, file.path, "the backup copy");
    TempFile replacement(target.string(), updated, st, file.path, "the new file");
    backup.Commit();
    replacement.Commit();
    SyncDirectory(target.parent_path());
}

}  // namespace permatool
