// A file that holds the store image: the 909-byte image alone, or a dump of backup memory
// with the image at the offset it has on the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace permatool {

// A failure to read or replace the file; what() is one line naming the file and the reason.
class FileError : public std::runtime_error {
  public:
    FileError(const std::string& path, const std::string& reason)
        : std::runtime_error(path + ": " + reason) {}
};

struct ImageFile {
    std::string path;
    std::vector<std::uint8_t> bytes;  // the whole file as it was read
    std::size_t imageAt = 0;          // file offset of the image
};

// The image in the host's backup memory, where CPerma reads it.
std::uint8_t* MemoryImage();

// Reads the file and copies its image into backup memory, where CPerma finds it.
ImageFile LoadImage(const std::string& path);

// The checksum byte of the image in backup memory and the sum of its data bytes.
struct ChecksumState {
    bool bad;
    int stored;
    int computed;
};
ChecksumState ReadChecksum();

// True when the image in backup memory differs from the one read from the file.
bool ImageChanged(const ImageFile& file);

// Keeps the file as read as `path`.bak and replaces it with a copy whose image bytes come
// from backup memory. Each file is written beside its final name, flushed to disk and
// renamed into place, so a crash leaves the old file or the new one, never a mix. On
// failure both files are as they were.
void SaveImage(const ImageFile& file);

}  // namespace permatool
