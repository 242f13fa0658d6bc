/*
 * Swaps in new contents for a file and keeps the old ones as a backup, undoing its steps when one
 * fails. ReplaceKeepingBackup first checks both names, then writes two TempFiles beside the
 * target, secures an older backup through KeepOlder, and renames the backup and then the new file
 * into place. A TempFile that was not released deletes its file, so a throw on the way cleans up.
 * The steps listed in ReplaceStep pass through Injected or Fault, which let gReplaceFault make a
 * chosen one fail.
 */
#include "replace_file.h"

#include <random>

#include "file_error.h"

namespace permatool {

ReplaceFault gReplaceFault = nullptr;

namespace {

using platform::Bytes;
using platform::File;
using platform::Result;

// Three characters out of 36 give 46656 names, so running out of tries takes a directory crowded
// with them.
constexpr int kNameTries = 100;
const char kInjected[] = "injected fault";

bool Injected(ReplaceStep step) {
    return gReplaceFault != nullptr && gReplaceFault(step);
}

}  // namespace

std::string TempNameBeside(const std::string& path, std::mt19937& rng) {
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // sizeof counts the terminator: 37 - 2 = 35 is the index of the last character, and both ends
    // of the range can be drawn.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    // Never FILE.bak itself: the backup copy is renamed onto that name while the new file
    // still waits under its own, which would then be the copy.
    std::string candidate;
    do {
        candidate = path + '.';
        for (int k = 0; k < 3; ++k) {
            candidate += kChars[pick(rng)];
        }
    } while (candidate == path + ".bak");
    return candidate;
}

namespace {

// A free name beside `path` (TempNameBeside). `create` makes the file under the name, or
// says the name is taken.
template <typename Create>
Result CreateBeside(const std::string& path, std::string* name, Create create) {
    static std::mt19937 rng{std::random_device{}()};
    Result result;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::string candidate = TempNameBeside(path, rng);
        result = create(candidate);
        if (result.ok()) {
            *name = candidate;
        }
        // Trying again helps only when the name was taken, so success and other errors both leave
        // here. If every try finds its name taken, the last result still carries that error.
        if (!result.exists) {
            break;
        }
    }
    return result;
}

// A file written and flushed beside `path`, removed again unless released.
class TempFile {
  public:
    TempFile(const std::string& userPath, const std::string& path, const Bytes& bytes,
             const platform::Permissions& like, ReplaceStep step, const std::string& role) {
        File file;
        Result result = CreateBeside(path, &name_, [&](const std::string& candidate) {
            return platform::CreateNew(candidate, like, &file);
        });
        if (result.ok()) {
            if (Injected(step)) {
                result = {kInjected};
            } else if (result = platform::WriteAndFlush(file, bytes); result.ok()) {
                result = platform::Close(&file);
            }
        }
        // A destructor does not run for an object whose constructor throws, so this path must
        // remove the file itself.
        if (!result.ok()) {
            // Give up the handle first: CreateNew on Windows shares nothing, so deleting the file
            // while it is open would fail.
            file = File();
            Drop();
            throw FileError(userPath, "cannot write " + role + " beside it: " + result.error);
        }
    }
    ~TempFile() { Drop(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& name() const { return name_; }
    void Release() { name_.clear(); }

  private:
    void Drop() {
        if (!name_.empty()) {
            platform::Remove(name_);
            name_.clear();
        }
    }

    std::string name_;  // empty once released or never created
};

Result Fault(ReplaceStep step, Result (*op)(const std::string&, const std::string&),
             const std::string& a, const std::string& b) {
    // An injected fault skips op, so the disk stays as it would after a refusal.
    return Injected(step) ? Result{kInjected} : op(a, b);
}

// The older backup kept under a second name while the new files go in: a hard link to it,
// or a copy where the file system has no links. Its name is beside the file, as short as
// the backup's.
Result KeepOlder(const std::string& target, const std::string& backup, std::string* kept) {
    Result linked = CreateBeside(target, kept, [&](const std::string& candidate) {
        return Fault(ReplaceStep::kLinkOlder, platform::HardLink, backup, candidate);
    });
    if (linked.ok()) {
        return linked;
    }
    // Any failure to link leads to the copy, whatever its reason, and the link's own error is
    // dropped.
    File older;
    std::uint64_t size = 0;
    platform::Permissions like;
    Bytes bytes;
    Result result = platform::OpenForReading(backup, &older);
    if (result.ok()) {
        result = platform::Size(older, &size);
    }
    if (result.ok()) {
        result = platform::GetPermissions(older, &like);
    }
    if (result.ok()) {
        result = platform::ReadUpTo(older, static_cast<std::size_t>(size), &bytes);
    }
    // ReadUpTo stops at size, so a difference means the older backup became shorter after it was
    // measured.
    if (result.ok() && bytes.size() != size) {
        result = {"changed while it was read"};
    }
    if (!result.ok()) {
        return result;
    }
    File copy;
    result = CreateBeside(target, kept, [&](const std::string& candidate) {
        return platform::CreateNew(candidate, like, &copy);
    });
    if (!result.ok()) {
        return result;
    }
    if (Injected(ReplaceStep::kCopyOlder)) {
        result = {kInjected};
    } else if (result = platform::WriteAndFlush(copy, bytes); result.ok()) {
        result = platform::Close(&copy);
    }
    // Same order as in TempFile: close, then remove. Without this a half-written copy would stay
    // behind, since no destructor looks after this name.
    if (!result.ok()) {
        copy = File();
        platform::Remove(*kept);
        kept->clear();
    }
    return result;
}

}  // namespace

void ReplaceKeepingBackup(const std::string& userPath, const std::string& target,
                          const Bytes& original, const Bytes& updated,
                          const platform::Permissions& like) {
    const std::string backup = target + ".bak";
    bool exists = false;
    if (const Result result = platform::CheckWritable(target, &exists); !result.ok()) {
        throw FileError(userPath, result.error);
    }
    bool olderExists = false;
    if (const Result result = platform::CheckWritable(backup, &olderExists); !result.ok()) {
        throw FileError(userPath, DisplayPath(backup) + ": " + result.error);
    }

    // Both files are complete on disk before any name changes.
    TempFile copy(userPath, target, original, like, ReplaceStep::kWriteBackup, "the backup copy");
    TempFile fresh(userPath, target, updated, like, ReplaceStep::kWriteNew, "the new file");
    std::string kept;
    if (olderExists) {
        if (const Result result = KeepOlder(target, backup, &kept); !result.ok()) {
            throw FileError(userPath, "cannot keep the older " + DisplayPath(backup) +
                                          " while replacing it: " + result.error);
        }
    }

    // From here FILE or FILE.bak holds the original, whatever happens.
    if (const Result result =
            Fault(ReplaceStep::kInstallBackup, platform::Rename, copy.name(), backup);
        !result.ok()) {
        // The older backup still has its own name, so the second one is surplus.
        if (!kept.empty()) {
            platform::Remove(kept);
        }
        throw FileError(userPath, "cannot rename the backup copy into place: " + result.error);
    }
    // The temporary name is gone after the rename; releasing it stops the destructor from removing
    // whatever may take that name later.
    copy.Release();

    if (const Result result =
            Fault(ReplaceStep::kInstallNew, platform::Rename, fresh.name(), target);
        !result.ok()) {
        const std::string reason = "cannot rename the new file into place: " + result.error;
        // FILE.bak now holds the new copy. Renaming the kept file over it brings the older backup
        // back; with no older one, FILE.bak is removed, which loses nothing because FILE still
        // holds the same bytes.
        if (!kept.empty()) {
            const Result restored =
                Fault(ReplaceStep::kRestoreOlder, platform::Rename, kept, backup);
            if (!restored.ok()) {
                throw FileError(userPath,
                                reason + "; the older backup could not be put back (" +
                                    restored.error + ") and is kept as " + DisplayPath(kept),
                                FileError::Left::kPartlyReplaced);
            }
        } else if (Injected(ReplaceStep::kRemoveBackup) || !platform::Remove(backup).ok()) {
            throw FileError(userPath,
                            reason + "; " + DisplayPath(backup) +
                                " could not be removed and holds a copy of it",
                            FileError::Left::kPartlyReplaced);
        }
        // Reached once the undo worked, so the error carries no mark of a partial replace; fresh
        // deletes its file as the exception leaves.
        throw FileError(userPath, reason);
    }
    fresh.Release();
    platform::FlushDirectoryOf(target);
    // Kept until now because the restore above needs it.
    if (!kept.empty()) {
        platform::Remove(kept);
    }
}

}  // namespace permatool
