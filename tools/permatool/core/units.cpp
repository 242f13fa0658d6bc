/*
 * Turns stored altitudes, rates and pressures into text in the chosen units, and typed numbers
 * back into stored units. Going out, a value becomes a scaled whole number with a count of
 * decimals, and then text with its unit. Coming in, ParseExact keeps the typed number as a
 * fraction, so the conversions after it work on whole numbers with no floating point. Where a
 * conversion rounds, it does so once, as its last step, in NearestWhole; PressurePaFromTyped
 * leaves its result a fraction.
 */
#include "units.h"

#include <algorithm>

#include "decimal.h"

namespace permatool {
namespace {

constexpr long kTenthMmPerCm = kTenthMmPerM / kCmPerM;
// Hundredths: m/s from cm/s, hPa from Pa, inHg as shown.
constexpr int kTwoDecimals = 2;
constexpr long kHundredths = 100;
// Typed digits read after the point (six); the rest only need to be digits.
constexpr long long kMaxDenominator = 1000000;
// A whole part past this is past every range; with the above, every product stays in 64 bits.
constexpr long long kMaxWhole = 1000000;
constexpr int kBase = 10;

std::string WithUnit(const Shown& shown, const char* unit) {
    return NumberText(shown) + " " + unit;
}

}  // namespace

// "stored" is refused although UnitsName can return it, and a refusal leaves `*units` as it was.
bool ParseUnits(const std::string& text, Units* units) {
    if (text == "metric") {
        *units = Units::kMetric;
    } else if (text == "imperial") {
        *units = Units::kImperial;
    } else {
        return false;
    }
    return true;
}

const char* UnitsName(Units units) {
    return units == Units::kImperial ? "imperial" : units == Units::kMetric ? "metric" : "stored";
}

const char* UnitsChoices() {
    return "metric, imperial";
}

Units PilotUnits(Units units) {
    return units == Units::kStored ? Units::kMetric : units;
}

const char* AltitudeUnit(Units units) {
    return units == Units::kImperial ? "ft" : "m";
}

const char* RateUnit(Units units) {
    return units == Units::kImperial ? "ft/min" : units == Units::kMetric ? "m/s" : "cm/s";
}

const char* PressureUnit(Units units) {
    return units == Units::kImperial ? "inHg" : "hPa";
}

Shown AltitudeShown(long metres, Units units) {
    if (units != Units::kImperial) {
        return {metres, 0};
    }
    return {static_cast<long>(NearestWhole({1LL * metres * kTenthMmPerM, kTenthMmPerFoot})), 0};
}

Shown RateShown(long cmPerSec, Units units) {
    switch (units) {
        case Units::kStored:
            return {cmPerSec, 0};
        case Units::kMetric:
            // A cm/s is already a hundredth of a m/s, so only the decimals change: 512 shows as
            // 5.12.
            return {cmPerSec, kTwoDecimals};
        case Units::kImperial:
            break;
    }
    return {static_cast<long>(
                NearestWhole({1LL * cmPerSec * kTenthMmPerCm * kSecsPerMin, kTenthMmPerFoot})),
            0};
}

Shown PressureShown(long pa, Units units) {
    if (units != Units::kImperial) {
        return {pa, kTwoDecimals};
    }
    // 101325 Pa * 100 * 1000 is 10132500000, too large for a 32-bit long, so 1LL must come first.
    // Divided by 3386389 it gives 2992, shown as 29.92.
    return {
        static_cast<long>(NearestWhole({1LL * pa * kHundredths * kMilliPaPerPa, kMilliPaPerInHg})),
        kTwoDecimals};
}

std::string NumberText(const Shown& shown) {
    long scale = 1;
    for (int d = 0; d < shown.decimals; ++d) {
        scale *= kBase;
    }
    return DecimalText(shown.scaled, static_cast<int>(scale));
}

std::string AltitudeText(long metres, Units units) {
    return WithUnit(AltitudeShown(metres, units), AltitudeUnit(units));
}

std::string RateText(long cmPerSec, Units units) {
    return WithUnit(RateShown(cmPerSec, units), RateUnit(units));
}

std::string PressureText(long pa, Units units) {
    return WithUnit(PressureShown(pa, units), PressureUnit(units));
}

bool ParseExact(const std::string& text, Exact* value) {
    long long whole = 0;
    long long fraction = 0;
    long long denominator = 1;
    bool digits = false;
    bool point = false;
    bool fractionDigits = false;
    for (const char c : text) {
        // Only the first point or comma is taken here; a second one falls through to the refusal.
        if ((c == '.' || c == ',') && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (!point) {
                digits = true;
                // Held at the limit after each digit, so a text of any length cannot overflow.
                whole = std::min(kMaxWhole, whole * kBase + (c - '0'));
            } else {
                fractionDigits = true;
                if (denominator < kMaxDenominator) {
                    // 2.51 ends as whole 2, fraction 51, denominator 100. Digits after the sixth
                    // are dropped, not rounded.
                    fraction = fraction * kBase + (c - '0');
                    denominator *= kBase;
                }
            }
        } else {
            return false;
        }
    }
    // Refuses the empty text, ".5" and "1.".
    if (!digits || (point && !fractionDigits)) {
        return false;
    }
    *value = {whole * denominator + fraction, denominator};
    return true;
}

long RateCmFromTyped(const Exact& typed, Units units) {
    switch (units) {
        case Units::kStored:
            return static_cast<long>(NearestWhole(typed));
        case Units::kMetric:
            return static_cast<long>(NearestWhole({typed.numerator * kCmPerM, typed.denominator}));
        case Units::kImperial:
            break;
    }
    // 236 ft/min is 236 * 3048 / (100 * 60) = 119.89, so 120 cm/s.
    return static_cast<long>(NearestWhole(
        {typed.numerator * kTenthMmPerFoot, typed.denominator * kTenthMmPerCm * kSecsPerMin}));
}

Exact PressurePaFromTyped(const Exact& typed, Units units) {
    if (units != Units::kImperial) {
        return {typed.numerator * kHundredths, typed.denominator};
    }
    // With the limits of ParseExact the numerator reaches about 3.4e18, under the 9.2e18 of 64
    // bits; raising either limit tenfold would overflow.
    return {typed.numerator * kMilliPaPerInHg, typed.denominator * kMilliPaPerPa};
}

long long NearestWhole(const Exact& value) {
    // ceil(value - 1/2) = ceil((2n - d) / 2d), for n, d >= 0.
    const long long over = 2 * value.numerator - value.denominator;
    const long long twice = 2 * value.denominator;
    // Adding twice - 1 makes the division round up. For 127/2, `over` is 252 and `twice` 4, and
    // 255 / 4 gives 63, the lower of the two. Anything up to one half gives 0.
    return over <= 0 ? 0 : (over + twice - 1) / twice;
}

}  // namespace permatool
