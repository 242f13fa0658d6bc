// A file that holds the store image: the 909-byte image alone, or a dump of backup memory
// with the image at the offset it has on the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file_error.h"
#include "file_system.h"

namespace permatool {

struct ImageFile {
    std::string path;                   // as the user gave it
    std::string target;                 // the file it names, past symbolic links
    std::vector<std::uint8_t> bytes;    // the whole file as it was read
    std::size_t imageAt = 0;            // file offset of the image
    platform::Permissions permissions;  // as the file had them
    platform::File lock;                // held when loaded for a change
};

// How long a run that changes a file waits for another run to finish with it.
constexpr int kLockWaitMs = 3000;

// The image in the host's backup memory, where CPerma reads it.
std::uint8_t* MemoryImage();

// Reads the file and copies its image into backup memory, where CPerma finds it.
// Throws FileError.
ImageFile LoadImage(const std::string& path);

// The same for a run that will change the file: the file stays locked against other such
// runs until the ImageFile is gone. Throws FileError, saying the file is busy when another
// run holds it for longer than kLockWaitMs.
ImageFile LoadImageForChange(const std::string& path);

// The checksum byte of the image in backup memory and the sum of its data bytes.
struct ChecksumState {
    bool bad;
    int stored;
    int computed;
};
ChecksumState ReadChecksum();

// True when the image in backup memory differs from the one read from the file.
bool ImageChanged(const ImageFile& file);

// Keeps the file as read as FILE.bak beside the file it names and replaces that file with a
// copy whose image bytes come from backup memory, all or nothing (see ReplaceKeepingBackup).
// Returns the path of the backup written. Throws FileError.
std::string SaveImage(const ImageFile& file);

}  // namespace permatool
