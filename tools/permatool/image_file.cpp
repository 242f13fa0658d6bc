#include "image_file.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "backup_memory.h"
#include "perma.h"
#include "replace_file.h"

namespace permatool {
namespace {

constexpr std::size_t kImageSize = CPerma::kImageSize;
constexpr std::size_t kMinDumpSize = kBackupImageStart + kImageSize;
constexpr std::size_t kMaxDumpSize = sizeof gBackupMemory;
constexpr int kLockPollMs = 20;

std::string SizeReason(std::uint64_t size) {
    return "size " + std::to_string(size) + " bytes; expected " + std::to_string(kImageSize) +
           " (the image) or " + std::to_string(kMinDumpSize) + " to " +
           std::to_string(kMaxDumpSize) + " (backup memory, image at 0x4004)";
}

platform::File Open(const std::string& path) {
    platform::File file;
    if (const platform::Result result = platform::OpenForReading(path, &file); !result.ok()) {
        throw FileError(path, result.error);
    }
    return file;
}

// Reads the opened file and copies its image into backup memory.
ImageFile Load(const std::string& path, platform::File file) {
    std::uint64_t size = 0;
    if (const platform::Result result = platform::Size(file, &size); !result.ok()) {
        throw FileError(path, result.error);
    }
    if (size != kImageSize && (size < kMinDumpSize || size > kMaxDumpSize)) {
        throw FileError(path, SizeReason(size));
    }
    ImageFile image{path,
                    platform::FollowLinks(path),
                    {},
                    size == kImageSize ? 0 : std::size_t{kBackupImageStart},
                    std::move(file)};
    // One byte more than expected, so a file that grew meanwhile is caught by its length.
    const auto expected = static_cast<std::size_t>(size);
    if (const platform::Result result = platform::ReadUpTo(image.file, expected + 1, &image.bytes);
        !result.ok()) {
        throw FileError(path, result.error);
    }
    if (image.bytes.size() != expected) {
        throw FileError(path, "changed while it was read");
    }
    std::copy_n(image.bytes.begin() + image.imageAt, kImageSize, MemoryImage());
    return image;
}

}  // namespace

std::uint8_t* MemoryImage() {
    return gBackupMemory + kBackupImageStart;
}

ImageFile LoadImage(const std::string& path) {
    return Load(path, Open(path));
}

ImageFile LoadImageForChange(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
    for (;;) {
        platform::File file = Open(path);
        bool busy = false;
        if (const platform::Result result = platform::TryLock(file, &busy); !result.ok()) {
            throw FileError(path, "cannot lock it: " + result.error);
        }
        // The run that held the lock may have replaced the file meanwhile: lock the new one.
        if (!busy && platform::StillNamedBy(file, path)) {
            return Load(path, std::move(file));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw FileError(path, "busy: another run is changing it; try again later");
        }
        if (busy) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
        }
    }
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
    platform::Permissions like;
    if (const platform::Result result = platform::GetPermissions(file.file, &like); !result.ok()) {
        throw FileError(file.path, result.error);
    }
    std::vector<std::uint8_t> updated = file.bytes;
    std::copy_n(MemoryImage(), kImageSize, updated.begin() + file.imageAt);
    ReplaceKeepingBackup(file.path, file.target, file.bytes, updated, like);
    return file.target + ".bak";
}

}  // namespace permatool
