// Text the tool prints about the image in backup memory, read through CPerma as the
// firmware reads it.
#pragma once

#include <string>
#include <vector>

#include "flight_log.h"
#include "image_memory.h"
#include "settings.h"
#include "units.h"

namespace permatool {

// "ok (123)" or "bad (stored 124, data sum 123)".
std::string DescribeChecksum(const ChecksumState& checksum);

// What the repairs of a bad checksum do, in plain words.
std::string FixKeepsText(const ChecksumState& checksum);
std::string ResetErasesText(int flightsInUse);

// "+0.0 m from table 20 (at 101325 Pa and 15 degrees C)"; in feet under kImperial.
std::string ShiftText(int table, Units units = Units::kStored);

// "260:50:09"
std::string AirTimeText(long secs);

// "65535 m (record 2)" for the highest, "5.12 m/s (record 1)" for a rate, "none" for -1.
// Rates read in m/s under kStored.
std::string BestText(const std::vector<Flight>& flights, int record, Field field,
                     Units units = Units::kStored);

// A record as a pilot reads it: "23-07-14" (the year byte as stored), "13:05" logged,
// "1:23:45" in the air.
std::string DateText(const Flight& flight);
std::string TimeOfDayText(const Flight& flight);
std::string DurationText(const Flight& flight);

// For a setting stored outside its read range: "stored 44, outside 50 to 250 cm/s; the
// instrument reads 0.50 m/s".
std::string OutOfRangeText(const Setting& setting, int stored, int read, Units units);

// What check adds for the settings stored outside their ranges, a line each and what the
// repairs do to them; "" when every one is inside.
std::string OutOfRangeLines(Units units);

// The five settings: stored byte, value the firmware reads, out-of-range marks; then the
// checksum state; then what the values read mean to a pilot.
std::string SettingsText(Units units = Units::kStored);

// The fifty flight log records as an aligned table, records at factory values marked,
// then the totals of those in use, over all and per year. Altitudes and rates in `units`.
std::string LogText(Units units = Units::kStored);

// The same records as RFC 4180 CSV with a header row and CR LF line ends.
std::string LogCsvText();

}  // namespace permatool
