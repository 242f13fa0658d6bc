// Where two byte ranges first differ, for a fuzzer's failure message. A block compare first:
// nearly every comparison finds none, and a byte loop over large ranges was most of a run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace perma_fuzz {

// The first of `size` bytes at which `got` and `want` differ, or `size` when none does.
inline std::size_t FirstDifference(const std::uint8_t* got, const std::uint8_t* want,
                                   std::size_t size) {
    if (size == 0 || std::memcmp(got, want, size) == 0) {
        return size;
    }
    return static_cast<std::size_t>(std::mismatch(got, got + size, want).first - got);
}

}  // namespace perma_fuzz
