// Image files made with the store itself, for the tool's and its core's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace permatool_test {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kImageSize = 909;
constexpr std::size_t kDumpImageAt = 0x4004;

// Images written through CPerma in this process's backup memory.
Bytes FactoryImage();
Bytes FlightsImage();       // a few flights logged, see the .cpp
Bytes BadChecksumImage();   // FlightsImage with its checksum byte off by one
Bytes OutOfRangeImage();    // settings stored outside their read ranges
Bytes InsideRangesImage();  // factory records, every setting strictly inside its range
// What check says of BadChecksumImage after its verdict line: what each repair would do.
inline const char* const kBadChecksumRepairs[] = {
    "  fix keeps every value as it is, possibly damaged, and sets the checksum to 230",
    "  reset erases all 50 flights of the log (5 in use) and puts every setting back to its "
    "factory value",
};
// A record's fields in image order, and the record's index first.
struct Flight {
    int i, year, mon, dom, fhrs, fmin, fsec, lhr, lmin, launch, max, lz, climb, sink;
};
// The factory image with `flights` written over their records.
Bytes ImageWith(const std::vector<Flight>& flights);
// `size` random bytes with `image` at 0x4004.
Bytes Dump(const Bytes& image, std::size_t size = 0x10000);

}  // namespace permatool_test
