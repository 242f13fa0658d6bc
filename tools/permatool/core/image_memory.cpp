/*
 * Moves the image between a file's bytes and gBackupMemory, the global memory that CPerma works
 * on. LoadImage has to come first; after CPerma has made its changes, ChangedFile compares and
 * copies the image back into a new file. ImageOffset decides for both where the image starts.
 */
#include "image_memory.h"

#include <algorithm>
#include <cstdio>

#include "backup_memory_host.h"
#include "perma.h"
#include "perma_layout.h"

namespace permatool {
namespace {

constexpr std::size_t kImageSize = perma_layout::kImageSize;
constexpr std::size_t kImageStart = perma_layout::kImageStart;
constexpr std::size_t kMinDumpSize = kImageStart + kImageSize;
constexpr std::size_t kMaxDumpSize = perma_layout::kBackupSize;

// "0x4004"
std::string HexText(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%zX", value);
    return text;
}

}  // namespace

bool HoldsImage(std::uint64_t size) {
    // Sizes between the bare image and the smallest dump, 910 to 17296 bytes, are refused.
    return size == kImageSize || (size >= kMinDumpSize && size <= kMaxDumpSize);
}

std::string SizeReason(std::uint64_t size) {
    return "size " + std::to_string(size) + " bytes; expected " + std::to_string(kImageSize) +
           " (the image) or " + std::to_string(kMinDumpSize) + " to " +
           std::to_string(kMaxDumpSize) + " (backup memory, image at " + HexText(kImageStart) + ")";
}

std::size_t ImageOffset(std::uint64_t size) {
    return size == kImageSize ? 0 : kImageStart;
}

std::uint8_t* MemoryImage() {
    return gBackupMemory + kImageStart;
}

void LoadImage(const Bytes& file) {
    std::copy_n(file.begin() + ImageOffset(file.size()), kImageSize, MemoryImage());
}

Bytes ChangedFile(const Bytes& file) {
    const auto image = file.begin() + ImageOffset(file.size());
    if (std::equal(MemoryImage(), MemoryImage() + kImageSize, image)) {
        return {};
    }
    // Starting from a copy keeps a dump's bytes before and after the image as they were.
    Bytes changed = file;
    std::copy_n(MemoryImage(), kImageSize, changed.begin() + ImageOffset(file.size()));
    return changed;
}

ChecksumState ReadChecksum() {
    CPerma perma;
    std::uint8_t& checksum = MemoryImage()[perma_layout::kChecksumOffset];
    const std::uint8_t stored = checksum;
    // Has to run before UpdateChecksum, which overwrites the stored byte this compares; afterwards
    // a mismatch could no longer be seen.
    const bool bad = perma.BadChecksum() != 0;
    // The store offers the sum only by storing it; put the stored byte back.
    perma.UpdateChecksum();
    const std::uint8_t computed = checksum;
    checksum = stored;
    return {bad, stored, computed};
}

}  // namespace permatool
