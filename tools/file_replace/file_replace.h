// Reading a file and replacing it with new bytes, all or nothing, safe in directories other
// users can write and beside other runs. Errors are values; each tool words its own messages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace file_replace {

constexpr std::size_t kMaxPath = 4096;  // bytes of a path, its terminating zero included
constexpr std::size_t kMaxName = 256;   // bytes of one name, its terminating zero included

// The step that failed.
enum class Step : std::uint8_t {
    kNone,
    kOpen,           // FILE cannot be reached or opened (code)
    kNotRegular,     // FILE is no regular file (code EISDIR for a directory, else 0)
    kRead,           // reading FILE (code), or it changed while it was read (code 0)
    kLock,           // taking the lock (code; 0: the regular file `name` is in the way)
    kBusy,           // another run holds the lock for longer than the wait
    kBackupIsFile,   // FILE.bak is a second name of FILE itself
    kBackupOpen,     // FILE.bak cannot be replaced (code; 0: no regular file)
    kNotYours,       // in a sticky directory FILE (or `name`, FILE.bak) is another user's
    kCreate,         // creating a new file beside FILE (code)
    kWriteBackup,    // writing the copy of FILE beside it (code)
    kWriteNew,       // writing the new file beside it (code)
    kModeNotKept,    // a written file cannot get FILE's owner and permission bits (code or 0)
    kChanged,        // FILE is no longer the file that was read (code, or 0)
    kInstallBackup,  // renaming the copy to FILE.bak (code)
    kInstallNew,     // renaming the new file to FILE (code)
};

struct Error {
    Step step = Step::kNone;
    int code = 0;  // the system's reason (errno; a Windows error code on Windows), 0 for none
    // A failure after FILE.bak was replaced: FILE is as it was, FILE.bak holds a copy of it.
    bool backupReplaced = false;
    // A name beside FILE the error is about: the lock in the way, or a file this run made
    // and could not remove again (then `leftCode` says why; `other`, a second such file).
    char name[kMaxName] = {};
    char other[kMaxName] = {};
    int leftCode = 0;
    // Success or failure: files named as the target's temporary files that were left beside
    // it, another user's or ones that could not be removed (a killed run's, perhaps).
    int strays = 0;

    bool ok() const { return step == Step::kNone; }
};

// The system's text for a reason code, such as "Permission denied".
void DescribeCode(int code, char* text, std::size_t size);

// How a file is opened.
enum class Access : std::uint8_t {
    kRead,    // to read it
    kChange,  // to read it and replace it: refused where opening it for writing would be
    kOutput,  // to replace it with new bytes: it need not exist yet
};

// A descriptor (POSIX) or HANDLE (Windows), closed when its owner goes.
class Owned {
  public:
    static constexpr std::intptr_t kNone = -1;
    Owned() = default;
    explicit Owned(std::intptr_t handle) : handle_(handle) {}
    ~Owned() { Reset(); }
    Owned(Owned&& other) noexcept : handle_(other.Release()) {}
    Owned& operator=(Owned&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    std::intptr_t get() const { return handle_; }
    bool open() const { return handle_ != kNone; }
    std::intptr_t Release() {
        const std::intptr_t handle = handle_;
        handle_ = kNone;
        return handle;
    }
    void Reset(std::intptr_t handle = kNone);

  private:
    std::intptr_t handle_ = kNone;
};

// A file opened by Open: what was read is what gets replaced. Every component of the path
// is opened relative to the one before; symbolic links are followed by hand, and only where
// the kernel's protected-link rule lets the caller follow them (in a sticky directory others
// can write, only a link the caller or the directory's owner owns), whatever the system is
// set to. What the layer holds of it is its own (platform.h); a tool reads what is below.
class Target {
  public:
    bool exists() const { return state_.exists; }
    std::uint64_t size() const { return state_.size; }
    // Names the file has; others keep the old bytes on a replace.
    std::uint32_t links() const { return state_.links; }
    // The file reached, as a path beside the last link followed (the path given when none).
    const char* path() const { return state_.path; }
    // FILE.bak's name in the file's directory, as OpenLocked makes it (empty before it).
    const char* backup() const { return state_.backup; }

  private:
    friend struct Inside;  // the layer's own view of it (platform.h)
    struct State {
        bool exists = false;
        std::uint64_t size = 0;
        std::uint32_t links = 0;
        char path[kMaxPath] = {};
        char backup[kMaxName] = {};
        char name[kMaxName] = {};  // its name in its directory
        // Closed in reverse: the file read, then the locks, then its directory (POSIX).
        Owned dir;
        Owned fileLock;    // Windows: FILE's lock file (POSIX: `file` holds FILE's lock)
        Owned backupLock;  // FILE.bak's lock: the older FILE.bak (POSIX), its lock file (Windows)
        Owned copyLock;    // POSIX: the copy about to become FILE.bak, locked before its rename
        Owned file;
        std::uint64_t device = 0, inode = 0;           // identity of the file read
        std::uint32_t mode = 0, owner = 0, group = 0;  // on Windows, mode holds kept attributes
        std::uint32_t dirMode = 0, dirOwner = 0;       // of its directory (POSIX)
    };
    State state_;
};

// Opens `path` (UTF-8) for `access`.
Error Open(const char* path, Access access, Target* target);

// Opens `path` for kChange and locks it, and its FILE.bak, against other runs that change
// either, waiting up to `waitMs` for another run to finish (kBusy after that). The lock lasts
// as long as the target. A failure once the file is reached leaves its path and backup in
// `target`, for the message.
Error OpenLocked(const char* path, int waitMs, Target* target);

// `name` in the target's directory, as a path beside its path: how messages show the backup
// and any name an error gives. False when it does not fit `out`, of kMaxPath bytes.
bool PathBeside(const Target& target, const char* name, char* out);

// Reads from the start of the file, at most `limit` bytes.
Error ReadUpTo(const Target& target, void* bytes, std::size_t limit, std::size_t* got);

// Replaces the file with `size` bytes. A file that existed keeps its owner, group and
// permission bits; a new one gets what a newly created file gets, without set-ID bits. In a
// sticky directory others can write a file owned by anyone but the caller or the directory's
// owner is never written nor taken as a model.
Error Replace(Target* target, const void* bytes, std::size_t size);

// Replaces the file with `updated` and its FILE.bak with `original` (what it holds now), both
// with the file's owner, group and permission bits, first removing the temporary files a
// killed run of the caller left beside it (only a run holding the lock makes those names).
// Both are complete on disk before either name changes, and FILE.bak is renamed first: the
// original is under FILE or FILE.bak at every moment. On failure FILE and FILE.bak are as they
// were unless `backupReplaced`.
Error ReplaceKeepingBackup(Target* target, const void* original, std::size_t originalSize,
                           const void* updated, std::size_t updatedSize);

}  // namespace file_replace
