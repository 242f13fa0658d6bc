// Pilots' units: exact conversions, rounding to the step the image stores (of two equally
// near, the lower), and QNH in either unit held to the same tables.
#include "units.h"

#include <gtest/gtest.h>

#include <string>

#include "qnh.h"

namespace {

using permatool::Exact;
using permatool::Units;

// The imperial rows check that rounding goes to the nearest whole and not always down: 65535 m is
// 215009.84 ft and shows as 215010. The QNH range is the exception: its upper end, 102300 Pa, is
// 30.209 inHg, which PressureText would show as 30.21, a value the range check refuses when it is
// typed back.
TEST(Units, StoredValuesShownInEachUnit) {
    const struct {
        std::string shown, expected;
    } cases[] = {
        {permatool::AltitudeText(2874, Units::kMetric), "2874 m"},
        {permatool::AltitudeText(2874, Units::kImperial), "9429 ft"},  // 9429.13
        {permatool::AltitudeText(65535, Units::kImperial), "215010 ft"},
        {permatool::AltitudeText(1, Units::kImperial), "3 ft"},
        {permatool::RateText(512, Units::kStored), "512 cm/s"},
        {permatool::RateText(512, Units::kMetric), "5.12 m/s"},
        {permatool::RateText(512, Units::kImperial), "1008 ft/min"},  // 1007.87
        {permatool::RateText(50, Units::kImperial), "98 ft/min"},     // 98.43
        {permatool::RateText(65535, Units::kImperial), "129006 ft/min"},
        {permatool::PressureText(101325, Units::kMetric), "1013.25 hPa"},
        {permatool::PressureText(101325, Units::kImperial), "29.92 inHg"},  // 29.921
        {permatool::QnhRangeText(Units::kMetric), "1003.00 to 1023.00 hPa"},
        // Rounded inwards, so both ends are taken: 29.618 and 30.209 inHg.
        {permatool::QnhRangeText(Units::kImperial), "29.62 to 30.20 inHg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, c.expected);
    }
}

// The rows come in pairs on either side of a tie. 125 ft/min is 125 * 3048 / 6000 = 63.5 cm/s and
// takes 63, while one millionth more takes 64, so the sixth decimal must survive the parse.
TEST(Units, TypedNumbersAreReadExactlyAndRoundedHalfDown) {
    const struct {
        const char* text;
        Units units;
        long cmPerSec;  // -1: not a number
    } cases[] = {
        {"1.2", Units::kMetric, 120},
        {"1,2", Units::kMetric, 120},
        {"1.234", Units::kMetric, 123},
        {"1.235", Units::kMetric, 123},
        {"1.2351", Units::kMetric, 124},
        {"0.005", Units::kMetric, 0},
        {"0.0051", Units::kMetric, 1},
        {"236", Units::kImperial, 120},  // 119.89
        {"300", Units::kImperial, 152},
        {"125", Units::kImperial, 63},  // 63.5 exactly
        {"125.000001", Units::kImperial, 64},
        {"2.5", Units::kStored, 2},
        {"2.51", Units::kStored, 3},
        {"007", Units::kMetric, 700},
        {"1.", Units::kMetric, -1},
        {".5", Units::kMetric, -1},
        {"-1", Units::kMetric, -1},
        {"1e2", Units::kMetric, -1},
        {"", Units::kMetric, -1},
        {"1.2.3", Units::kMetric, -1},
        {" 1", Units::kMetric, -1},
    };
    for (const auto& c : cases) {
        Exact typed{};
        const bool read = permatool::ParseExact(c.text, &typed);
        // Zero counts as a number read: 0.005 m/s is half a cm/s, rounds to 0 and must still be
        // accepted.
        EXPECT_EQ(read, c.cmPerSec >= 0) << c.text;
        // ParseExact writes nothing when it refuses, so there is a value to convert only after a
        // true.
        if (read) {
            EXPECT_EQ(permatool::RateCmFromTyped(typed, c.units), c.cmPerSec) << c.text;
        }
    }
    // Past every range still reads, as a value past every range.
    Exact huge{};
    // The whole part is held at 1000000 and six decimals are kept. In ft/min, the unit with the
    // smallest factor, that is still about 508000 cm/s, well above what 16 bits hold.
    ASSERT_TRUE(permatool::ParseExact("99999999999999999999.999999999", &huge));
    EXPECT_GT(permatool::RateCmFromTyped(huge, Units::kImperial), 65535);
}

// Table i is for 1003.25 + 0.5 i hPa; a QNH exactly between two takes the lower.
TEST(Units, QnhInEitherUnitChoosesTheSameTables) {
    // The closest row is 29.81 inHg: 100948.3 Pa, less than 2 Pa below the 100950 Pa midway
    // between tables 12 and 13.
    const struct {
        const char* text;
        Units units;
        int table;
    } cases[] = {
        {"1013.25", Units::kMetric, 20},  {"1013", Units::kMetric, 19},
        {"1013.001", Units::kMetric, 20}, {"1013.0", Units::kMetric, 19},
        {"29.92", Units::kImperial, 20},  {"29.91", Units::kImperial, 19},
        {"29.81", Units::kImperial, 12},  {"29.62", Units::kImperial, 0},
        {"30.20", Units::kImperial, 39},
    };
    for (const auto& c : cases) {
        Exact typed{};
        ASSERT_TRUE(permatool::ParseExact(c.text, &typed)) << c.text;
        // The pressure stays a fraction until the table is chosen. Rounded to whole Pa first,
        // 1013.001 hPa (101300.1 Pa) would become the tie at 101300 and take table 19 instead of
        // 20.
        const Exact pa = permatool::PressurePaFromTyped(typed, c.units);
        EXPECT_TRUE(permatool::QnhInRange(pa)) << c.text;
        EXPECT_EQ(permatool::NearestTable(pa), c.table) << c.text;
    }
    // Just outside, in inHg: 29.61 is 100271 Pa, 30.21 is 102303 Pa.
    for (const char* text : {"29.61", "30.21"}) {
        Exact typed{};
        ASSERT_TRUE(permatool::ParseExact(text, &typed));
        // Both texts parse; it is only the range, 100300 to 102300 Pa, that refuses them.
        EXPECT_FALSE(permatool::QnhInRange(permatool::PressurePaFromTyped(typed, Units::kImperial)))
            << text;
    }
}

}  // namespace
