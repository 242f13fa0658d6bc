// The one replace procedure: new files created exclusively under unpredictable names beside
// the target, each complete with its owner and bits and flushed before a rename publishes it,
// the copy of the original renamed to FILE.bak before the new file to FILE.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform.h"
#include "temp_name.h"

namespace file_replace {
namespace {

constexpr int kNameTries = 100;
constexpr int kAdoptTries = 10;
constexpr int kLockPollMs = 20;
constexpr std::uint32_t kSetIdBits = 06000;

// A file this run created beside the target, removed again unless released.
class TempFile {
  public:
    explicit TempFile(const State& target) : target_(target) {}
    ~TempFile() { Remove(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Create(const Like& like) {
        const std::size_t limit = NameLimit(target_);
        int code = kTaken;
        for (int attempt = 0; attempt < kNameTries && code == kTaken; ++attempt) {
            unsigned char random[kTempRandomChars];
            if (!FillRandom(random, sizeof random)) {
                code = kIoError;
            } else if (!TempName(target_.name, random, limit, name_)) {
                code = kNameTooLong;
            } else {
                code = CreateExclusive(target_, name_, like, &handle_);
            }
        }
        // A name found taken is another's file: never removed as this run's.
        if (code != 0) {
            name_[0] = '\0';
        }
        return code;
    }

    Handle handle() const { return handle_.get(); }
    const char* name() const { return name_; }
    Owned& owned() { return handle_; }
    void Close() { handle_.Reset(); }
    void Release() { name_[0] = '\0'; }
    // A name that could not be removed is told in `error`.
    void Remove(Error* error = nullptr) {
        Close();
        if (name_[0] != '\0') {
            const int code = RemoveBeside(target_, name_, true);
            if (code != 0 && error != nullptr) {
                char* left = error->leftCode == 0 ? error->name : error->other;
                error->leftCode = code;
                std::snprintf(left, kMaxName, "%s", name_);
            }
            name_[0] = '\0';
        }
    }

  private:
    const State& target_;
    Owned handle_;
    char name_[kMaxName] = {};
};

int WriteAll(Handle handle, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (std::size_t done = 0; done < size;) {
        std::size_t n = 0;
        if (const int code = WriteSome(handle, at + done, size - done, &n); code != 0) {
            return code;
        }
        done += n;
    }
    return 0;
}

// Writes a new file beside the target, with the given owner and bits, flushed to disk.
Error WriteBeside(const void* bytes, std::size_t size, const Like& like, Step step,
                  TempFile* temp) {
    if (const int code = temp->Create(like); code != 0) {
        return Fail(Step::kCreate, code);
    }
    if (const int code = WriteAll(temp->handle(), bytes, size); code != 0) {
        return Fail(step, code);
    }
    return Settle(temp->handle(), like, step);
}

Like LikeTarget(const State& target) {
    return {target.exists, target.owner, target.group, target.mode};
}

bool IsTheFileRead(const State& target, const Look& look) {
    return target.exists && look.exists && look.device == target.device &&
           look.inode == target.inode;
}

// Whether the name still holds the file that was read.
Error Confirm(const State& target) {
    Look look;
    if (const int code = LookAt(target, target.name, &look); code != 0) {
        return Fail(Step::kChanged, code);
    }
    return IsTheFileRead(target, look) ? Error{}
                                       : Fail(Step::kChanged, look.exists ? 0 : kNotFound);
}

// The failure, with every name this run made removed, or named when it could not be.
Error Cleaned(Error error, TempFile* a, TempFile* b = nullptr) {
    a->Remove(&error);
    if (b != nullptr) {
        b->Remove(&error);
    }
    return error;
}

// Removes what killed runs of this user left: names only this file's runs make, regular files
// the caller owns. The count of those that stay, none of them waited for: another user's, or
// any that cannot go at once.
int RemoveStrays(const State& target) {
    struct Found {
        const State& target;
        std::size_t limit;
        int left;
    } found{target, NameLimit(target), 0};
    ForEachName(
        target,
        [](const char* name, void* context) {
            auto* f = static_cast<Found*>(context);
            Look look;
            if (IsTempName(name, f->target.name, f->limit) && LookAt(f->target, name, &look) == 0 &&
                look.exists &&
                (!look.regular || !MayChange(f->target, look, Change::kStray).ok() ||
                 RemoveBeside(f->target, name, false) != 0)) {
                ++f->left;
            }
        },
        &found);
    return found.left;
}

// Both files written and renamed into place, once FILE.bak is known to be replaceable.
Error WriteBoth(State* target, const void* original, std::size_t originalSize, const void* updated,
                std::size_t updatedSize) {
    const Like like = LikeTarget(*target);
    TempFile copy(*target);
    TempFile fresh(*target);
    Error error = WriteBeside(original, originalSize, like, Step::kWriteBackup, &copy);
    if (error.ok()) {
        error = WriteBeside(updated, updatedSize, like, Step::kWriteNew, &fresh);
    }
    if (error.ok()) {
        error = Confirm(*target);
    }
    if (error.ok()) {
        error = ReadyToRename(target, &copy.owned(), &fresh.owned());
    }
    if (!error.ok()) {
        return Cleaned(error, &copy, &fresh);
    }
    if (const int code = RenameBeside(*target, copy.name(), target->backup); code != 0) {
        return Cleaned(Fail(Step::kInstallBackup, code), &copy, &fresh);
    }
    // Renamed and flushed: FILE.bak holds the original on disk before FILE stops holding it.
    copy.Release();
    error = Confirm(*target);
    if (error.ok()) {
        if (const int code = RenameBeside(*target, fresh.name(), target->name); code != 0) {
            error = Fail(Step::kInstallNew, code);
        }
    }
    if (!error.ok()) {
        error.backupReplaced = true;
        return Cleaned(error, &fresh);
    }
    fresh.Release();
    return {};
}

// Locks the opened file and its FILE.bak; `held` false when another run has either.
Error LockOpened(State* opened, bool* held) {
    if (!Format(opened->backup, kMaxName, "%s.bak", opened->name)) {
        opened->backup[0] = '\0';
        return Fail(Step::kOpen, kNameTooLong);
    }
    // Its lock is this file's own lock: no other run is to be waited for.
    Look look;
    if (LookAt(*opened, opened->backup, &look) == 0 && IsTheFileRead(*opened, look)) {
        return Fail(Step::kBackupIsFile, 0);
    }
    if (const Error error = LockBoth(opened, held); !error.ok() || !*held) {
        return error;
    }
    *held = Confirm(*opened).ok();
    return {};
}

}  // namespace

bool PathBeside(const Target& target, const char* name, char* out) {
    return PathBeside(Inside::Of(target), name, out);
}

bool Format(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    return n >= 0 && n < static_cast<int>(size);
}

void Owned::Reset(std::intptr_t handle) {
    if (handle_ != kNone) {
        CloseHandleOf(handle_);
    }
    handle_ = handle;
}

Error ReadUpTo(const Target& target, void* bytes, std::size_t limit, std::size_t* got) {
    *got = 0;
    while (*got < limit) {
        std::size_t n = 0;
        if (const int code = ReadSome(Inside::Of(target).file.get(),
                                      static_cast<unsigned char*>(bytes) + *got, limit - *got, &n);
            code != 0) {
            return Fail(Step::kRead, code);
        }
        if (n == 0) {
            break;
        }
        *got += n;
    }
    return {};
}

Error OpenLocked(const char* path, int waitMs, Target* target) {
    for (int waited = 0;; waited += kLockPollMs) {
        if (const Error error = Open(path, Access::kChange, target); !error.ok()) {
            return error;
        }
        bool held = false;
        if (const Error error = LockOpened(&Inside::Of(*target), &held); !error.ok() || held) {
            return error;
        }
        if (waited >= waitMs) {
            return Fail(Step::kBusy, 0);
        }
        Sys().sleepMs(kLockPollMs);
    }
}

Error Replace(Target* given, const void* bytes, std::size_t size) {
    State* target = &Inside::Of(*given);
    Look file;
    file.exists = target->exists;
    file.owner = target->owner;
    if (const Error refused = MayChange(*target, file, Change::kOutput); !refused.ok()) {
        return refused;
    }
    TempFile fresh(*target);
    Like like = LikeTarget(*target);
    if (const Error error = WriteBeside(bytes, size, like, Step::kWriteNew, &fresh); !error.ok()) {
        return Cleaned(error, &fresh);
    }
    // Another run of this user may have put its own file there meanwhile: the new one takes
    // its owner and bits, never a set-ID bit. Anything else there is refused.
    for (int tries = 0;; ++tries) {
        Look look;
        if (const int code = LookAt(*target, target->name, &look); code != 0) {
            return Cleaned(Fail(Step::kChanged, code), &fresh);
        }
        if (!look.exists || IsTheFileRead(*target, look)) {
            break;
        }
        if (!look.regular || !MayChange(*target, look, Change::kOutput).ok()) {
            return Cleaned(Fail(Step::kChanged, 0), &fresh);
        }
        like = {true, look.owner, look.group, look.mode & ~kSetIdBits};
        target->exists = true;
        target->device = look.device;
        target->inode = look.inode;
        if (const Error error = Settle(fresh.handle(), like, Step::kWriteNew); !error.ok()) {
            return Cleaned(error, &fresh);
        }
        // Runs at once never fail for each other: past the limit the file last adopted is
        // replaced, as one put there after the last look always is.
        if (tries == kAdoptTries) {
            break;
        }
    }
    if (kCloseBeforeRename) {
        fresh.Close();
        target->file.Reset();
    }
    if (const int code = RenameBeside(*target, fresh.name(), target->name); code != 0) {
        return Cleaned(Fail(Step::kInstallNew, code), &fresh);
    }
    fresh.Release();
    return {};
}

Error ReplaceKeepingBackup(Target* given, const void* original, std::size_t originalSize,
                           const void* updated, std::size_t updatedSize) {
    State* target = &Inside::Of(*given);
    const char* backup = target->backup;
    if (backup[0] == '\0') {
        return Fail(Step::kBackupOpen, kNameTooLong);
    }
    // FILE.bak may be replaced: none, a link (the name is replaced, not followed), or a
    // regular file the platform lets this run replace.
    Look look;
    if (const int code = LookAt(*target, backup, &look); code != 0) {
        return Fail(Step::kBackupOpen, code);
    }
    if (IsTheFileRead(*target, look)) {
        return Fail(Step::kBackupIsFile, 0);
    }
    if (look.exists && !look.link && !look.regular) {
        return Fail(Step::kBackupOpen, look.directory ? kIsDirectory : 0);
    }
    if (const Error refused = MayChange(*target, look, Change::kBackup); !refused.ok()) {
        return refused;
    }
    const int strays = RemoveStrays(*target);
    Error error = WriteBoth(target, original, originalSize, updated, updatedSize);
    error.strays = strays;
    return error;
}

}  // namespace file_replace
