// The table file, built under a temporary name and moved into place only when complete.
#pragma once

#include <cstddef>
#include <cstdio>

namespace hypso {

// Room for a path: the output's name with symbolic links followed, or its temporary file.
inline constexpr std::size_t kMaxPathBytes = 4096;

// Text written to stream() lands in a temporary file beside the file `name`
// reaches (symbolic links followed). Commit moves it over that file in one
// step once it is complete and on disk; until then, and after any failure,
// the old file is exactly what it was. An uncommitted temporary file is
// removed when the object goes; one left by a killed run is named
// "<name>.<id>.tmp" beside the output.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // False when `name` exists but is no writable regular file, or the
    // temporary file cannot be created.
    bool Open(const char* name);

    std::FILE* stream() const { return stream_; }

    // False when a write, the flush to disk, the close or the replace failed;
    // the temporary file is then gone and the old file untouched.
    bool Commit();

  private:
    void Discard();

    std::FILE* stream_ = nullptr;
    char target_[kMaxPathBytes] = {};
    char temp_[kMaxPathBytes] = {};
};

}  // namespace hypso
