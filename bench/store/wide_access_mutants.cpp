#include "wide_access_mutants.h"

#include <cstdint>

#include "perma_layout.h"

namespace perma_mutants {

namespace {

constexpr std::uintptr_t kImage = perma_layout::kBackupAddress + perma_layout::kImageStart;

struct Quad {
    std::uint32_t word[4];
};
constexpr int kImageQuads = perma_layout::kImageSize / sizeof(Quad);  // whole quads

}  // namespace

// Not a constant the compiler could see is zero, or it would call memset: a copy of four
// words is a load and a store of several registers.
Quad gZeroQuad;

void ZeroImageByWords() noexcept {
    Quad* quad = reinterpret_cast<Quad*>(kImage);
    for (int k = 0; k < kImageQuads; ++k) {
        *quad++ = gZeroQuad;
    }
}

void StoreHalfword() noexcept {
    constexpr int kMaxAltMOfRecord3 =
        perma_layout::RecordFieldOffset(3, perma_layout::kFieldMaxAltM);
    *reinterpret_cast<volatile std::uint16_t*>(kImage + kMaxAltMOfRecord3) = 1500;
}

unsigned LoadWord() noexcept {
    return *reinterpret_cast<volatile std::uint32_t*>(kImage);
}

}  // namespace perma_mutants
