// Published entries of the tables, worked out independently of this code.
#pragma once

#include <cstdint>

namespace hypso_test {

struct Anchor {
    int tempC;
    int table;
    int entry;
    int valueCm;
};

inline constexpr Anchor kAnchors[] = {
    {15, 20, 0, -12700},  // truncation toward zero: -12700.80 gives -12700
    {15, 20, 1, -4244},   {15, 20, 2, 4279},  {15, 20, 3, 12874}, {15, 20, 4, 21541},
    {15, 20, 74, 984206}, {15, 0, 0, -21098}, {15, 0, 1, -12626}, {15, 0, 2, -4086},
    {15, 39, 74, 990324}, {0, 0, 0, -19999},  // truncation after +0.5 on a negative value
    {0, 0, 64, 720701},                       // the float y is exactly 720700.5
    {0, 1, 23, 184204},                       // T0 kept in double would give 184205
};

// Extremes over every table of every temperature 0..40.
inline constexpr int kLowestCm = -22928;
inline constexpr int kHighestCm = 1076245;

// Digest (64-bit FNV-1a) of whole files written by the Linux build, taken with
// "\n" line ends, so that other builds are held to the same numbers.
struct FileDigest {
    int tempC;
    std::uint64_t fnv1a;
};

inline constexpr FileDigest kHostFileDigests[] = {
    {0, 0xba5c1d9a889475f6u},
    {15, 0x8faed2a5c830139du},
    {27, 0xc66e526ccfaf5917u},
    {40, 0x5130a02063538405u},
};

}  // namespace hypso_test
