// What the replace asks of the system: POSIX and Windows each give these, and nothing else.
#pragma once

#include <cerrno>
#include <cstdint>

#include "file_replace.h"
#include "sys_calls.h"

namespace file_replace {

using Handle = std::intptr_t;

// The layer's own view of a target: what it holds of the file, which the tools do not reach.
struct Inside {
    using State = Target::State;
    static State& Of(Target& target) { return target.state_; }
    static const State& Of(const Target& target) { return target.state_; }
};
using State = Inside::State;

#ifdef _WIN32
constexpr int kNameTooLong = ERROR_FILENAME_EXCED_RANGE;
constexpr int kNotFound = ERROR_FILE_NOT_FOUND;
constexpr int kIsDirectory = ERROR_DIRECTORY;
constexpr int kIoError = ERROR_GEN_FAILURE;
constexpr bool kCloseBeforeRename = true;  // an open file cannot be renamed over
#else
constexpr int kNameTooLong = ENAMETOOLONG;
constexpr int kNotFound = ENOENT;
constexpr int kIsDirectory = EISDIR;
constexpr int kIoError = EIO;
constexpr bool kCloseBeforeRename = false;
#endif
constexpr int kTaken = -1;  // a created name exists already

// A sticky directory others can write, by group or by all: another user's file or link there
// is theirs, never written, taken as a model nor followed.
constexpr bool SharedSticky(std::uint32_t dirMode) {
    return (dirMode & 01000) != 0 && (dirMode & 022) != 0;
}

inline Error Fail(Step step, int code) {
    return {step, code};
}

// Formats into `out`, of `size` bytes; false when the text does not fit.
[[gnu::format(printf, 3, 4)]] bool Format(char* out, std::size_t size, const char* format, ...);

// What a name beside the target is now (not followed, if a link).
struct Look {
    bool exists = false;
    bool regular = false;
    bool directory = false;
    bool link = false;
    std::uint64_t device = 0, inode = 0;
    std::uint32_t mode = 0, owner = 0, group = 0;
};

// Owner and bits a written file is to get.
struct Like {
    bool keep = false;  // false: what a newly created file gets
    std::uint32_t owner = 0, group = 0, mode = 0;
};

// The path of `name` beside the target, as messages show it: PathBeside for the layer's view.
bool PathBeside(const State& target, const char* name, char* out);
int LookAt(const State& target, const char* name, Look* look);
#ifdef _WIN32
inline bool FillRandom(unsigned char* bytes, std::size_t size) {
    return Sys().random(bytes, size);
}
#else
// False when the system gives no random bytes: no name is made of unfilled ones.
bool FillRandom(unsigned char* bytes, std::size_t size);
#endif
// How a name beside the target is about to change, as each platform's policy sees it.
enum class Change : std::uint8_t {
    kOutput,  // hypso's output (`look`, if there) written over and taken as a model
    kBackup,  // FILE and its FILE.bak (`look`) renamed over by permatool
    kStray,   // a regular file (`look`) of a temporary name of the target's, removed
};
// What stops the change: none, or the error to give. POSIX: nothing is made in a directory
// where it could not be removed again, and a sticky directory's rules for other users' files;
// a regular FILE.bak is refused where opening it for writing would be. Windows: FILE.bak and
// FILE are refused where another program holds them or they are read-only.
Error MayChange(const State& target, const Look& look, Change change);
// The longest name beside the target, the buffer's limit where the system does not say.
std::size_t NameLimit(const State& target);
// Creates `name` beside the target, failing with kTaken when it exists.
int CreateExclusive(const State& target, const char* name, const Like& like, Owned* handle);
int ReadSome(Handle handle, void* bytes, std::size_t size, std::size_t* got);
int WriteSome(Handle handle, const void* bytes, std::size_t size, std::size_t* done);
// Owner, then bits, then a look that they stuck, then the flush: after the data, which would
// clear set-ID bits, and all on disk before a rename publishes the file.
Error Settle(Handle handle, const Like& like, Step step);
void CloseHandleOf(Handle handle);
// Just before the copy becomes FILE.bak: it stays locked, so that a run on FILE.bak waits for
// this one (POSIX); what cannot be renamed open is closed, and a FILE another program holds
// is refused (Windows).
Error ReadyToRename(State* target, Owned* copy, Owned* fresh);
// The new name is on disk when it returns.
int RenameBeside(const State& target, const char* from, const char* to);
// `waitOut`: a name another program holds for a moment is waited for (Windows).
int RemoveBeside(const State& target, const char* name, bool waitOut);
// Calls `visit` with each name beside the target.
void ForEachName(const State& target, void (*visit)(const char* name, void* context),
                 void* context);
// Locks FILE and FILE.bak; `held` false when another run has either.
Error LockBoth(State* target, bool* held);

#ifndef _WIN32
// Whether `caller` may follow the link `link` found in `dir`: the kernel's protected-link
// rule, applied whatever the system is set to, and to group-writable directories too.
bool MayFollowLink(const struct stat& dir, const struct stat& link, uid_t caller);
#endif

}  // namespace file_replace
