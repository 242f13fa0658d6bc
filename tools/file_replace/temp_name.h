// Names for the temporary files written beside a file.
#pragma once

#include <cstddef>

namespace file_replace {

// Random characters in a temporary name: 36^16, about 8e24 names, more than anyone can
// create to block a run.
constexpr std::size_t kTempRandomChars = 16;

// `name` + "." + the random characters + ".tmp", the characters made from `random`
// (kTempRandomChars bytes). Where that would exceed `nameMax` bytes, only the part taken
// from `name` is shortened, never inside a UTF-8 character. False when even the random part
// does not fit; `out` has room for kMaxName bytes.
bool TempName(const char* name, const unsigned char* random, std::size_t nameMax, char* out);

}  // namespace file_replace
