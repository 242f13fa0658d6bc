#include "image_file.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "backup_memory_host.h"
#include "perma.h"
#include "replace_file.h"

namespace permatool {
namespace {

constexpr std::size_t kImageSize = CPerma::kImageSize;
constexpr std::size_t kMinDumpSize = perma_host::kBackupImageStart + kImageSize;
constexpr std::size_t kMaxDumpSize = sizeof gBackupMemory;
constexpr int kLockPollMs = 20;

std::string SizeReason(std::uint64_t size) {
    return "size " + std::to_string(size) + " bytes; expected " + std::to_string(kImageSize) +
           " (the image) or " + std::to_string(kMinDumpSize) + " to " +
           std::to_string(kMaxDumpSize) + " (backup memory, image at 0x4004)";
}

void ThrowIfFailed(const std::string& path, const platform::Result& result) {
    if (!result.ok()) {
        throw FileError(path, result.error);
    }
}

// Reads the file and copies its image into backup memory.
ImageFile Load(const std::string& path) {
    platform::File file;
    ThrowIfFailed(path, platform::OpenForReading(path, &file));
    std::uint64_t size = 0;
    ThrowIfFailed(path, platform::Size(file, &size));
    if (size != kImageSize && (size < kMinDumpSize || size > kMaxDumpSize)) {
        throw FileError(path, SizeReason(size));
    }
    ImageFile image;
    image.path = path;
    image.target = platform::FollowLinks(path);
    image.imageAt = size == kImageSize ? 0 : std::size_t{perma_host::kBackupImageStart};
    ThrowIfFailed(path, platform::GetPermissions(file, &image.permissions));
    // One byte more than expected, so a file that grew meanwhile is caught by its length.
    const auto expected = static_cast<std::size_t>(size);
    ThrowIfFailed(path, platform::ReadUpTo(file, expected + 1, &image.bytes));
    if (image.bytes.size() != expected) {
        throw FileError(path, "changed while it was read");
    }
    std::copy_n(image.bytes.begin() + image.imageAt, kImageSize, MemoryImage());
    return image;
}

}  // namespace

std::uint8_t* MemoryImage() {
    return gBackupMemory + perma_host::kBackupImageStart;
}

ImageFile LoadImage(const std::string& path) {
    return Load(path);
}

ImageFile LoadImageForChange(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
    platform::File lock;
    for (bool held = false; !held;) {
        ThrowIfFailed(path, platform::TryLockForChange(path, &lock, &held));
        if (!held && std::chrono::steady_clock::now() >= deadline) {
            throw FileError(path, "busy: another run is changing it; try again later");
        }
        if (!held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
        }
    }
    // Read only now: what the run before left is what this one changes.
    ImageFile image = Load(path);
    image.lock = std::move(lock);
    return image;
}

ChecksumState ReadChecksum() {
    CPerma perma;
    std::uint8_t& checksum = MemoryImage()[CPerma::kChecksum];
    const std::uint8_t stored = checksum;
    const bool bad = perma.BadChecksum() != 0;
    // The store offers the sum only by storing it; put the stored byte back.
    perma.UpdateChecksum();
    const std::uint8_t computed = checksum;
    checksum = stored;
    return {bad, stored, computed};
}

bool ImageChanged(const ImageFile& file) {
    return !std::equal(MemoryImage(), MemoryImage() + kImageSize,
                       file.bytes.begin() + file.imageAt);
}

std::string SaveImage(const ImageFile& file) {
    std::vector<std::uint8_t> updated = file.bytes;
    std::copy_n(MemoryImage(), kImageSize, updated.begin() + file.imageAt);
    ReplaceKeepingBackup(file.path, file.target, file.bytes, updated, file.permissions);
    return file.target + ".bak";
}

}  // namespace permatool
