// A file's image in the host's stand-in of backup memory, where CPerma reads and writes it
// as the firmware does. Every command loads it anew, so nothing of one call reaches the next.
#pragma once

#include <cstddef>
#include <cstdint>

#include "permatool_core.h"

namespace permatool {

// File offset of the image in a file of `size` bytes that holds one (HoldsImage).
std::size_t ImageOffset(std::uint64_t size);

// The image in backup memory.
std::uint8_t* MemoryImage();

// Copies the image of `file`, which holds one, into backup memory.
void LoadImage(const Bytes& file);

// `file` with its image replaced by the one in backup memory; empty when that is the same.
Bytes ChangedFile(const Bytes& file);

// The checksum byte of the image in backup memory and the sum of its data bytes.
struct ChecksumState {
    bool bad;
    int stored;
    int computed;
};
ChecksumState ReadChecksum();

}  // namespace permatool
