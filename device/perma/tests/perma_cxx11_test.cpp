// A firmware compiled as C++11 against the store (itself built as C++17): perma.h compiles,
// and layout constants that the firmware binds to references or takes the address of link.
#include <algorithm>
#include <cstdio>

#include "perma.h"

namespace {

const int* const kBound[] = {&CPerma::kRecordCount, &CPerma::kImageSize, &CPerma::kMaxSRCm};

}  // namespace

int main() {
    CPerma perma;
    perma.WriteDefaults();
    volatile int k = 0;
    const int records = *kBound[k];
    const int last = std::min(CPerma::kRecordCount, 60) - 1;  // std::min takes const int&
    perma.WriteMaxSRCm(last, 1234);
    const bool ok = records == 50 && *kBound[k + 1] == 909 && *kBound[k + 2] == 16 &&
                    perma.ReadMaxSRCm(49) == 1234 && perma.BadChecksum() == 0;
    std::printf("%s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}
