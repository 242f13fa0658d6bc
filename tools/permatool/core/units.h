// The units a pilot reads and types: metric (m, m/s, hPa) or imperial (ft, ft/min, inHg),
// or the store's own (m, cm/s, hPa), which every report keeps unless told otherwise. Every
// conversion goes through the constants here; a value typed is rounded to the nearest step
// the image stores, of two equally near the lower.
#pragma once

#include <string>

namespace permatool {

enum class Units { kStored, kMetric, kImperial };

// "metric" or "imperial"; false for anything else.
bool ParseUnits(const std::string& text, Units* units);
// "stored", "metric", "imperial"
const char* UnitsName(Units units);
// "metric, imperial": what --units takes.
const char* UnitsChoices();
// The units a pilot reads: metric where none are chosen (rates in m/s, not cm/s).
Units PilotUnits(Units units);

// Exact ratios, each a numerator over a denominator: a foot is 0.3048 m, an inch of mercury
// 3386.389 Pa, a minute 60 s.
constexpr long kCmPerM = 100;
constexpr long kTenthMmPerFoot = 3048;
constexpr long kTenthMmPerM = 10000;
constexpr long kMilliPaPerInHg = 3386389;
constexpr long kMilliPaPerPa = 1000;
constexpr long kSecsPerMin = 60;
constexpr long kMinsPerHour = 60;

// "m", "ft"
const char* AltitudeUnit(Units units);
// "cm/s", "m/s", "ft/min"
const char* RateUnit(Units units);
// "hPa", "inHg"
const char* PressureUnit(Units units);

// A stored altitude, rate or pressure as a number in `units`, rounded to what is shown:
// whole m and ft, m/s with two decimals, whole ft/min, hPa and inHg with two decimals.
// `scaled` is the number times 10^decimals.
struct Shown {
    long scaled;
    int decimals;
};
Shown AltitudeShown(long metres, Units units);
Shown RateShown(long cmPerSec, Units units);
Shown PressureShown(long pa, Units units);

// The same as text, the unit after a blank: "4921 ft", "1.20 m/s", "29.92 inHg".
std::string AltitudeText(long metres, Units units);
std::string RateText(long cmPerSec, Units units);
std::string PressureText(long pa, Units units);
// Without the unit: "4921"
std::string NumberText(const Shown& shown);

// A number typed: digits, optionally a point and digits. `value` = numerator / denominator
// exactly; false for anything else. Numbers past every range are held at a huge value.
struct Exact {
    long long numerator;
    long long denominator;
};
bool ParseExact(const std::string& text, Exact* value);

// A typed rate in `units` (m/s or ft/min; cm/s for kStored) as the nearest whole cm/s.
long RateCmFromTyped(const Exact& typed, Units units);
// A typed QNH in `units` (hPa or inHg) as an exact number of Pa.
Exact PressurePaFromTyped(const Exact& typed, Units units);

// The nearest whole number to value, of two equally near the lower; value >= 0.
long long NearestWhole(const Exact& value);

}  // namespace permatool
