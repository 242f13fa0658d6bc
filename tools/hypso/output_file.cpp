/*
 * Builds the output in a temporary file and swaps it in on Commit, with a non-null stream_ marking
 * a file still open and a non-empty temp_ one still to be removed.
 */
#include "output_file.h"

#include "output_file_platform.h"

namespace hypso {

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Open(const char* name) {
    Discard();
    if (!platform::ResolveOutput(name, target_)) {
        return false;
    }
    stream_ = platform::CreateTemporary(name, target_, temp_);
    if (stream_ == nullptr) {
        // Keeps Discard from removing a file that was not created here.
        temp_[0] = '\0';
        return false;
    }
    return true;
}

bool OutputFile::Commit() {
    if (stream_ == nullptr) {
        return false;
    }
    std::FILE* stream = stream_;
    // Cleared first because the stream is closed below, and Discard must not close it again.
    stream_ = nullptr;
    const bool replaced =
        platform::FlushToDiskAndClose(stream) && platform::Replace(temp_, target_);
    if (!replaced) {
        platform::RemoveFile(temp_);
    }
    temp_[0] = '\0';
    return replaced;
}

void OutputFile::Discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (temp_[0] != '\0') {
        platform::RemoveFile(temp_);
        temp_[0] = '\0';
    }
}

}  // namespace hypso
