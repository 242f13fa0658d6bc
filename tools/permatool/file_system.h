// The few file operations permatool needs, one implementation per platform
// (file_system_posix.cpp, file_system_windows.cpp). Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace permatool::platform {

using Bytes = std::vector<std::uint8_t>;

// Success, or the system's reason for a failure.
struct Result {
    std::string error;    // empty on success
    bool exists = false;  // the failure was that the name is taken
    bool ok() const { return error.empty(); }
};

// An open file, closed with the object; a lock taken on it lasts as long.
class File {
  public:
    File() = default;
    ~File();
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            File dropped(std::move(*this));  // closes what this held
            handle_ = std::exchange(other.handle_, kNone);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool open() const { return handle_ != kNone; }

    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;  // descriptor or HANDLE
};

// Owner and permission bits, copied onto the files written beside the original.
struct Permissions {
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// The program's arguments, with Unicode names intact.
std::vector<std::string> Arguments(int argc, char** argv);

// Standard output writes bytes as given (no CR added before LF).
void BinaryStandardOutput();

// Opens a regular file for reading without blocking on a FIFO or a device.
Result OpenForReading(const std::string& path, File* file);
Result Size(const File& file, std::uint64_t* bytes);
// Reads from the start, at most `limit` bytes.
Result ReadUpTo(const File& file, std::size_t limit, Bytes* bytes);

// One attempt to lock the file at `path` against other runs that change it, for as long as
// `lock` stays open. `held` is false when another run has it, or replaced it meanwhile.
Result TryLockForChange(const std::string& path, File* lock, bool* held);
Result GetPermissions(const File& file, Permissions* permissions);

// The file a chain of symbolic links ends at, as a path beside the last link.
std::string FollowLinks(const std::string& path);
// Refuses a file this user may not change. `exists` says whether there is one.
Result CheckWritable(const std::string& path, bool* exists);

// Creates a file that must not exist yet (Result::exists when it does) with the given
// owner, where the user may give it, and exactly the given permission bits.
Result CreateNew(const std::string& path, const Permissions& like, File* file);
// Writes all bytes and flushes them to the disk.
Result WriteAndFlush(const File& file, const Bytes& bytes);
// Closes, reporting a late write failure.
Result Close(File* file);

Result HardLink(const std::string& existing, const std::string& link);
// Atomically gives `from` the name `to`, replacing a file there.
Result Rename(const std::string& from, const std::string& to);
Result Remove(const std::string& path);
// Best effort: flushes the directory entries of the directory holding `path`.
void FlushDirectoryOf(const std::string& path);

}  // namespace permatool::platform
