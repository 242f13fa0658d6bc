// Text the tool prints about the image in backup memory, read through CPerma as the
// firmware reads it.
#pragma once

#include <string>
#include <vector>

#include "flight_log.h"
#include "image_memory.h"

namespace permatool {

// "ok (123)" or "bad (stored 124, data sum 123)".
std::string DescribeChecksum(const ChecksumState& checksum);

// What the repairs of a bad checksum do, in plain words.
std::string FixKeepsText(const ChecksumState& checksum);
std::string ResetErasesText(int flightsInUse);

// "+0.0 m from table 20 (at 101325 Pa and 15 degrees C)"
std::string ShiftText(int table);

// "2.50 m/s", exactly.
std::string MetresPerSecText(int cmPerSec);

// "260:50:09"
std::string AirTimeText(long secs);

// "65535 m (record 2)" for the highest, "5.12 m/s (record 1)" for a rate, "none" for -1.
std::string BestText(const std::vector<Flight>& flights, int record, Field field);

// The five settings: stored byte, value the firmware reads, out-of-range marks; then the
// checksum state; then what the values read mean to a pilot.
std::string SettingsText();

// The fifty flight log records as an aligned table, records at factory values marked,
// then the totals of those in use.
std::string LogText();

// The same records as RFC 4180 CSV with a header row and CR LF line ends.
std::string LogCsvText();

}  // namespace permatool
