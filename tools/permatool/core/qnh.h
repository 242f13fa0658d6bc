// The altitude table chosen by QNH, the sea-level pressure a pilot sets: table i is made for
// 1003.25 + 0.5 * i hPa, so each whole and half hPa lies exactly between two tables.
// Pressures are in Pa, which are hundredths of hPa.
#pragma once

#include <string>

#include "units.h"

namespace permatool {

constexpr const char* kQnhName = "qnh";
constexpr int kPaPerHpa = 100;

// The QNH set takes: from half a step below the first table to half a step above the last.
int LowestQnhPa();
int HighestQnhPa();

// The QNH table `table` is made for: 101325 Pa for table 20.
int TableQnhPa(int table);

// The table nearest to `qnhPa` (within LowestQnhPa to HighestQnhPa); of two equally near,
// the lower index, which reads the lower altitude.
int NearestTable(long qnhPa);
// The same for a QNH of exactly pa.numerator / pa.denominator Pa.
int NearestTable(const Exact& pa);
// Whether that QNH lies within LowestQnhPa to HighestQnhPa.
bool QnhInRange(const Exact& pa);

// A QNH as set takes it in `units`: hPa, or inHg under kImperial, with at most two
// decimals, exactly; `*shown` is the text it reads back as ("29.92 inHg").
bool ParseQnh(const std::string& text, Units units, Exact* pa, std::string* shown);

// "1013.25" gives 101325: hPa with at most two decimals, parsed exactly.
bool ParseQnhPa(const std::string& text, long* qnhPa);

// "1013.25 hPa"
std::string QnhText(long qnhPa);

// "1003.00 to 1023.00 hPa"; in inHg the ends rounded inwards: "29.62 to 30.20 inHg".
std::string QnhRangeText(Units units = Units::kMetric);

}  // namespace permatool
