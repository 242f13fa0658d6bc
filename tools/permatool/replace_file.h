// Replaces a file and keeps what it held as FILE.bak, all or nothing.
#pragma once

#include <random>
#include <string>

#include "file_system.h"

namespace permatool {

// The steps of the replace, in order. Those after kInstallNew run only when it fails.
enum class ReplaceStep {
    kWriteBackup,    // write the copy of the file beside it
    kWriteNew,       // write the new file beside it
    kLinkOlder,      // keep the older FILE.bak under a second name
    kCopyOlder,      // or, where links are not supported, as a copy
    kInstallBackup,  // rename the copy to FILE.bak
    kInstallNew,     // rename the new file to FILE
    kRestoreOlder,   // put the older FILE.bak back
    kRemoveBackup,   // or, when there was none, remove the new one
};

// Test seam: when set, a step for which it returns true fails as if the system had
// refused it. The tool itself never sets it.
using ReplaceFault = bool (*)(ReplaceStep step);
extern ReplaceFault gReplaceFault;

// Gives `target` the bytes `updated` and `target`.bak the bytes `original` (what `target`
// holds now), both with permissions `like`. Each is written beside its final name, flushed
// and renamed into place, the backup first. On failure it throws FileError naming
// `userPath`; unless the error says otherwise, `target` and an older `target`.bak are left
// exactly as they were, and nothing else is left behind. Temporary names are no longer
// than `target`.bak.
// A temporary name beside `path`: the path, a dot and three random characters, as long as
// `path`.bak but never that name.
std::string TempNameBeside(const std::string& path, std::mt19937& rng);

void ReplaceKeepingBackup(const std::string& userPath, const std::string& target,
                          const platform::Bytes& original, const platform::Bytes& updated,
                          const platform::Permissions& like);

}  // namespace permatool
