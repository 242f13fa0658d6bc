// Names for the temporary files written beside a file.
#pragma once

#include <cstddef>

namespace file_replace {

// Random characters in a temporary name: 36^16, about 8e24 names, more than anyone can
// create to block a run.
constexpr std::size_t kTempRandomChars = 16;

// `name` + "." + the random characters + ".tmp", the characters made from `random`
// (kTempRandomChars bytes). Where that would exceed `nameMax` bytes, the part taken from
// `name` is shortened (never inside a UTF-8 character) and a hash of the whole name goes
// between the random characters and ".tmp", so that no other name's temporary names look
// the same. False when even that does not fit; `out` has room for kMaxName bytes.
bool TempName(const char* name, const unsigned char* random, std::size_t nameMax, char* out);

// Whether `candidate` is a name TempName makes for `name` under the same limit.
bool IsTempName(const char* candidate, const char* name, std::size_t nameMax);

}  // namespace file_replace
