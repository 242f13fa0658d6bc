#include "wide_access_mutants.h"

#include <cstdint>

namespace perma_mutants {

namespace {

constexpr std::uintptr_t kImage = 0x0E004004;
constexpr int kImageWords = 224;  // of the 227 whole words

struct Quad {
    std::uint32_t word[4];
};

}  // namespace

// Not a constant the compiler could see is zero, or it would call memset: a copy of four
// words is a load and a store of several registers.
Quad gZeroQuad;

void ZeroImageByWords() noexcept {
    Quad* quad = reinterpret_cast<Quad*>(kImage);
    for (int k = 0; k < kImageWords / 4; ++k) {
        *quad++ = gZeroQuad;
    }
}

void StoreHalfword() noexcept {
    constexpr int kMaxAltMOfRecord3 = 72;
    *reinterpret_cast<volatile std::uint16_t*>(kImage + kMaxAltMOfRecord3) = 1500;
}

unsigned LoadWord() noexcept {
    return *reinterpret_cast<volatile std::uint32_t*>(kImage);
}

}  // namespace perma_mutants
