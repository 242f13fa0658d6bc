// Text the tool prints about the image in backup memory, read through CPerma as the
// firmware reads it.
#pragma once

#include <ostream>
#include <string>

#include "image_file.h"

namespace permatool {

// "ok (123)" or "bad (stored 124, data sum 123)".
std::string DescribeChecksum(const ChecksumState& checksum);

// The five settings: stored byte, value the firmware reads, out-of-range marks; then the
// checksum state; then what the values read mean to a pilot.
void PrintSettings(std::ostream& out);

// The fifty flight log records as an aligned table, records at factory values marked,
// then the totals of those in use.
void PrintLog(std::ostream& out);

// The same records as RFC 4180 CSV with a header row and CR LF line ends.
void PrintLogCsv(std::ostream& out);

}  // namespace permatool
