#include "image_file.h"

#include <algorithm>

#include "backup_memory_host.h"
#include "perma.h"

namespace permatool {
namespace {

constexpr std::size_t kImageSize = CPerma::kImageSize;
constexpr std::size_t kMinDumpSize = perma_host::kBackupImageStart + kImageSize;
constexpr std::size_t kMaxDumpSize = sizeof gBackupMemory;

FileProblem Problem(const file_replace::Error& error) {
    FileProblem problem;
    problem.error = error;
    return problem;
}

// Reads the opened file and copies its image into backup memory.
FileProblem Load(const std::string& path, ImageFile* image) {
    const std::uint64_t size = image->target.size;
    if (size != kImageSize && (size < kMinDumpSize || size > kMaxDumpSize)) {
        FileProblem problem;
        problem.badSize = true;
        problem.size = size;
        return problem;
    }
    image->path = path;
    image->imageAt = size == kImageSize ? 0 : std::size_t{perma_host::kBackupImageStart};
    // One byte more than expected, so a file that grew meanwhile is caught by its length.
    const auto expected = static_cast<std::size_t>(size);
    image->bytes.resize(expected + 1);
    std::size_t got = 0;
    if (const file_replace::Error error =
            file_replace::ReadUpTo(image->target, image->bytes.data(), expected + 1, &got);
        !error.ok()) {
        return Problem(error);
    }
    image->bytes.resize(got);
    if (got != expected) {
        file_replace::Error changed;
        changed.step = file_replace::Step::kRead;
        return Problem(changed);
    }
    std::copy_n(image->bytes.begin() + image->imageAt, kImageSize, MemoryImage());
    return {};
}

}  // namespace

std::uint8_t* MemoryImage() {
    return gBackupMemory + perma_host::kBackupImageStart;
}

FileProblem LoadImage(const std::string& path, ImageFile* image) {
    const file_replace::Error error =
        file_replace::Open(path.c_str(), file_replace::Access::kRead, &image->target);
    return error.ok() ? Load(path, image) : Problem(error);
}

FileProblem LoadImageForChange(const std::string& path, ImageFile* image) {
    // Read only once locked: what the run before left is what this one changes.
    const file_replace::Error error =
        file_replace::OpenLocked(path.c_str(), kLockWaitMs, &image->target);
    return error.ok() ? Load(path, image) : Problem(error);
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

std::string BackupPath(const ImageFile& file) {
    return std::string(file.target.path) + ".bak";
}

FileProblem SaveImage(ImageFile* file, std::string* backup) {
    std::vector<std::uint8_t> updated = file->bytes;
    std::copy_n(MemoryImage(), kImageSize, updated.begin() + file->imageAt);
    *backup = BackupPath(*file);
    return Problem(file_replace::ReplaceKeepingBackup(
        &file->target, file->bytes.data(), file->bytes.size(), updated.data(), updated.size()));
}

}  // namespace permatool
