// The name a changed image is downloaded under: never the original's, so a download cannot
// be mistaken for the file it was made from, and dated so a pilot finds the latest.
#pragma once

#include <cstddef>
#include <string>

namespace permatool {

// Bytes of UTF-8 a downloaded name may take: below every file system's limit, with room
// for a browser's " (1)".
constexpr std::size_t kDownloadNameMaxBytes = 200;

struct DateTime {
    int year, month, day, hour, minute, second;
};

// "flight.sav" at 2027-01-02 14:05:12 gives "flight-2027-01-02-140512.sav". The extension
// (from the last '.', not a leading one, up to 16 bytes) and the date are kept whole; the
// base is shortened at a character boundary to fit kDownloadNameMaxBytes.
std::string DownloadName(const std::string& original, const DateTime& when);

}  // namespace permatool
