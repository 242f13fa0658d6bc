/*
 * Checks the altitude arithmetic by exact comparison, from single entries up to the full grid of
 * temperatures, tables and entries. A temperature is turned into a float in kelvin first, and that
 * value goes with a reference pressure and an entry index into the result in centimetres. The last
 * test works from the power instead, so that it can nudge it before the conversion. The tests
 * share no state and can run in any order.
 */
#include "altitude.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "anchors.h"

namespace {

using hypso::AltitudeCm;
using hypso::SeaLevelKelvin;

TEST(AltitudeCm, MatchesPublishedEntries) {
    for (const auto& a : hypso_test::kAnchors) {
        SCOPED_TRACE(testing::Message()
                     << a.tempC << " C, table " << a.table << ", entry " << a.entry);
        EXPECT_EQ(AltitudeCm(hypso::PRefPa(a.table), a.entry, SeaLevelKelvin(a.tempC)), a.valueCm);
    }
}

TEST(AltitudeCm, GridEnds) {
    // The expected values fit steps of 50 Pa up between tables and 1024 Pa down between entries:
    // 100325 + 39 * 50 = 102275 and 102860 - 74 * 1024 = 27084.
    EXPECT_EQ(hypso::PRefPa(0), 100325);
    EXPECT_EQ(hypso::PRefPa(20), 101325);
    EXPECT_EQ(hypso::PRefPa(39), 102275);
    EXPECT_EQ(hypso::EntryPa(0), 102860);
    EXPECT_EQ(hypso::EntryPa(74), 27084);
}

TEST(SeaLevelKelvin, IsTheNearestFloat) {
    // Exact equality holds because the sum is made in double and rounded to float once.
    EXPECT_EQ(SeaLevelKelvin(15), 288.15f);
    EXPECT_EQ(SeaLevelKelvin(0), 273.15f);
    EXPECT_EQ(SeaLevelKelvin(40), 313.15f);
}

// Every table of every temperature: negative exactly above the reference
// pressure, strictly rising, and within the known extremes.
TEST(AltitudeCm, EveryTableIsWellFormed) {
    int lowest = INT_MAX;
    int highest = INT_MIN;
    for (int t = hypso::kTempMinC; t <= hypso::kTempMaxC; ++t) {
        const float t0K = SeaLevelKelvin(t);
        for (int i = 0; i < hypso::kNumTables; ++i) {
            const int pRefPa = hypso::PRefPa(i);
            // Reset for each table, so its first entry has nothing to rise from.
            int previous = INT_MIN;
            for (int j = 0; j < hypso::kTableEntries; ++j) {
                const int value = AltitudeCm(pRefPa, j, t0K);
                SCOPED_TRACE(testing::Message() << t << " C, table " << i << ", entry " << j);
                EXPECT_GT(value, previous);
                // Rounding turns values between -1.5 and 0 into 0, but 1 Pa is already about 8 cm
                // near the reference, so the sign survives. Equal pressures give 0, which is not
                // negative.
                EXPECT_EQ((value < 0), (hypso::EntryPa(j) > pRefPa));
                previous = value;
                lowest = value < lowest ? value : lowest;
                highest = value > highest ? value : highest;
            }
        }
    }
    // Equality, not a bound: a range that shrinks fails too.
    EXPECT_EQ(lowest, hypso_test::kLowestCm);
    EXPECT_EQ(highest, hypso_test::kHighestCm);
}

// The tables must not depend on the C library: a pow one unit in the last place
// off either way gives the same entry everywhere.
TEST(AltitudeCm, IndependentOfTheLastBitOfPow) {
    for (int t = hypso::kTempMinC; t <= hypso::kTempMaxC; ++t) {
        const float t0K = SeaLevelKelvin(t);
        for (int i = 0; i < hypso::kNumTables; ++i) {
            for (int j = 0; j < hypso::kTableEntries; ++j) {
                const double q = hypso::PressurePower(hypso::PRefPa(i), j);
                const int value = hypso::AltitudeFromPowerCm(q, t0K);
                SCOPED_TRACE(testing::Message() << t << " C, table " << i << ", entry " << j);
                // The power stays near or below 1, so 0.0 and 2.0 only set the direction of the
                // one-step nudge.
                EXPECT_EQ(hypso::AltitudeFromPowerCm(std::nextafter(q, 0.0), t0K), value);
                EXPECT_EQ(hypso::AltitudeFromPowerCm(std::nextafter(q, 2.0), t0K), value);
            }
        }
    }
}

}  // namespace
