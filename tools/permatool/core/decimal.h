// Decimal text for values kept in whole small units (cm/s read as m/s, Pa as hPa), exact:
// no floating point between what is typed and what is stored.
#pragma once

#include <string>

namespace permatool {

// "1.2" at a scale of 100 gives 120: decimal digits, then optionally a point and one to as
// many digits as `scale` (1, 10, 100, ...) has zeros. No sign, no blanks, no exponent.
// Values past every range are held at kPastEveryValue, so any text of digits is read.
constexpr long kPastEveryValue = 1000000000L;
bool ParseDecimal(const std::string& text, int scale, long* scaled);

// How many decimals a scale has: 2 for 100.
int DecimalsOf(int scale);

// 250 at a scale of 100 gives "2.50"; at a scale of 1, "250".
std::string DecimalText(long scaled, int scale);

}  // namespace permatool
