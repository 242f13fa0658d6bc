#include "output_file.h"

#include "output_file_platform.h"

namespace hypso {

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Open(const char* name) {
    Discard();
    if (!platform::ResolveOutput(name, &target_)) {
        return false;
    }
    stream_ = platform::CreateTemporary(name, target_, &temp_);
    return stream_ != nullptr;
}

bool OutputFile::Commit() {
    if (stream_ == nullptr) {
        return false;
    }
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (!platform::FlushToDiskAndClose(stream) || !platform::Replace(temp_, target_)) {
        platform::RemoveFile(temp_);
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

void OutputFile::Discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_.empty()) {
        platform::RemoveFile(temp_);
        temp_.clear();
    }
}

}  // namespace hypso
