#include "image_file.h"

namespace permatool {
namespace {

FileProblem Problem(const file_replace::Error& error) {
    FileProblem problem;
    problem.error = error;
    return problem;
}

// Reads the opened file.
FileProblem Load(const std::string& path, ImageFile* image) {
    const std::uint64_t size = image->target.size();
    if (!HoldsImage(size)) {
        FileProblem problem;
        problem.badSize = true;
        problem.size = size;
        return problem;
    }
    image->path = path;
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
    return {};
}

}  // namespace

FileProblem ReadImageFile(const std::string& path, ImageFile* image) {
    const file_replace::Error error =
        file_replace::Open(path.c_str(), file_replace::Access::kRead, &image->target);
    return error.ok() ? Load(path, image) : Problem(error);
}

FileProblem ReadImageFileForChange(const std::string& path, ImageFile* image) {
    // Read only once locked: what the run before left is what this one changes.
    const file_replace::Error error =
        file_replace::OpenLocked(path.c_str(), kLockWaitMs, &image->target);
    return error.ok() ? Load(path, image) : Problem(error);
}

FileProblem ReplaceImageFile(ImageFile* file, const Bytes& updated) {
    return Problem(file_replace::ReplaceKeepingBackup(
        &file->target, file->bytes.data(), file->bytes.size(), updated.data(), updated.size()));
}

}  // namespace permatool
