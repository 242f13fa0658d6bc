/*
 * Converts between typed decimal text and whole small units by integer arithmetic. ParseDecimal
 * splits the text at the first point and adds up both halves digit by digit; DecimalText goes the
 * other way. Both get the number of decimals from DecimalsOf.
 */
#include "decimal.h"

#include <algorithm>

namespace permatool {
namespace {

constexpr int kBase = 10;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int DecimalsOf(int scale) {
    int decimals = 0;
    for (int s = scale; s >= kBase; s /= kBase) {
        ++decimals;
    }
    return decimals;
}

bool ParseDecimal(const std::string& text, int scale, long* scaled) {
    const int decimals = DecimalsOf(scale);
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (whole.empty() || (point != std::string::npos && fraction.empty()) ||
        fraction.size() > static_cast<std::size_t>(decimals)) {
        return false;
    }
    long value = 0;
    for (const char c : whole) {
        if (!IsDigit(c)) {
            return false;
        }
        value = value >= kPastEveryValue ? kPastEveryValue : value * kBase + (c - '0');
    }
    long part = 0;
    int place = scale;
    for (const char c : fraction) {
        if (!IsDigit(c)) {
            return false;
        }
        // Each digit is worth a tenth of the one before, starting below `scale`: at 100, "1.05"
        // adds 0 * 10 and 5 * 1 to 100, giving 105.
        place /= kBase;
        part += (c - '0') * place;
    }
    *scaled = value >= kPastEveryValue / scale ? kPastEveryValue : value * scale + part;
    return true;
}

std::string DecimalText(long scaled, int scale) {
    if (scale <= 1) {
        return std::to_string(scaled);
    }
    const std::string fraction = std::to_string(scaled % scale);
    const std::size_t decimals = static_cast<std::size_t>(DecimalsOf(scale));
    // Restores the zeros that to_string drops: 1305 at 100 leaves 5, shown as "13.05".
    return std::to_string(scaled / scale) + "." +
           std::string(decimals - std::min(decimals, fraction.size()), '0') + fraction;
}

}  // namespace permatool
