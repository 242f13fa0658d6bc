// A file that holds the store image: the 909-byte image alone, or a dump of backup memory
// with the image at the offset it has on the device.
#pragma once

#include <cstdint>
#include <string>

#include "file_replace.h"
#include "permatool_core.h"

namespace permatool {

struct ImageFile {
    std::string path;             // as the user gave it
    file_replace::Target target;  // the file read (past symbolic links), locked for a change
    Bytes bytes;                  // the whole file as it was read
};

// Why a file could not be read or replaced: the file layer's error, or a size that holds
// no image.
struct FileProblem {
    file_replace::Error error;
    bool badSize = false;
    std::uint64_t size = 0;  // of the file, when badSize
    bool ok() const { return error.ok() && !badSize; }
};

// How long a run that changes a file waits for another run to finish with it.
constexpr int kLockWaitMs = 3000;

// Reads the file, refusing one whose size holds no image before reading it.
FileProblem ReadImageFile(const std::string& path, ImageFile* image);

// The same for a run that will change the file: the file and its FILE.bak stay locked
// against other such runs until the ImageFile is gone; another run holding them for longer
// than kLockWaitMs makes the file busy (file_replace::Step::kBusy).
FileProblem ReadImageFileForChange(const std::string& path, ImageFile* image);

// Keeps the file as read as FILE.bak beside the file it names (target.backup()) and replaces
// that file with `updated`, all or nothing (see file_replace::ReplaceKeepingBackup).
FileProblem ReplaceImageFile(ImageFile* file, const Bytes& updated);

}  // namespace permatool
