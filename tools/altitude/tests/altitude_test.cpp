#include "altitude.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
    EXPECT_EQ(hypso::PRefPa(0), 100325);
    EXPECT_EQ(hypso::PRefPa(20), 101325);
    EXPECT_EQ(hypso::PRefPa(39), 102275);
    EXPECT_EQ(hypso::EntryPa(0), 102860);
    EXPECT_EQ(hypso::EntryPa(74), 27084);
}

TEST(SeaLevelKelvin, IsTheNearestFloat) {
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
            int previous = INT_MIN;
            for (int j = 0; j < hypso::kTableEntries; ++j) {
                const int value = AltitudeCm(pRefPa, j, t0K);
                SCOPED_TRACE(testing::Message() << t << " C, table " << i << ", entry " << j);
                EXPECT_GT(value, previous);
                EXPECT_EQ((value < 0), (hypso::EntryPa(j) > pRefPa));
                previous = value;
                lowest = value < lowest ? value : lowest;
                highest = value > highest ? value : highest;
            }
        }
    }
    EXPECT_EQ(lowest, hypso_test::kLowestCm);
    EXPECT_EQ(highest, hypso_test::kHighestCm);
}

// pow stepped `ulps` units in the last place away from q (negative: down).
double StepUlps(double q, std::int64_t ulps) {
    std::uint64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    bits += static_cast<std::uint64_t>(ulps);
    std::memcpy(&q, &bits, sizeof q);
    return q;
}

// How many ulps q may stray in the direction `sign` (+1 or -1) with the entry
// unchanged. The entry is monotonic in q, so the first change is found by
// doubling the step and then halving the interval.
std::int64_t MarginUlps(double q, float t0K, int sign) {
    const int value = hypso::AltitudeFromPowerCm(q, t0K);
    const auto changed = [&](std::int64_t ulps) {
        return hypso::AltitudeFromPowerCm(StepUlps(q, sign * ulps), t0K) != value;
    };
    std::int64_t same = 0;
    std::int64_t differs = 1;
    while (!changed(differs)) {
        same = differs;
        differs *= 2;
    }
    while (differs - same > 1) {
        const std::int64_t mid = same + (differs - same) / 2;
        (changed(mid) ? differs : same) = mid;
    }
    return same;
}

// The tables must not depend on the C library: pow may be off by far more than
// any library is before a single entry of any temperature changes.
TEST(AltitudeCm, IndependentOfTheLastBitsOfPow) {
    constexpr std::int64_t kRequiredUlps = 1000;
    std::int64_t worst = INT64_MAX;
    int worstT = 0;
    int worstTable = 0;
    int worstEntry = 0;
    for (int t = hypso::kTempMinC; t <= hypso::kTempMaxC; ++t) {
        const float t0K = SeaLevelKelvin(t);
        for (int i = 0; i < hypso::kNumTables; ++i) {
            for (int j = 0; j < hypso::kTableEntries; ++j) {
                const double q = hypso::PressurePower(hypso::PRefPa(i), j);
                for (const int sign : {-1, 1}) {
                    const std::int64_t margin = MarginUlps(q, t0K, sign);
                    if (margin < worst) {
                        worst = margin;
                        worstT = t;
                        worstTable = i;
                        worstEntry = j;
                    }
                }
            }
        }
    }
    RecordProperty("worst_margin_ulps", std::to_string(worst));
    EXPECT_GE(worst, kRequiredUlps)
        << "at " << worstT << " C, table " << worstTable << ", entry " << worstEntry;
    std::printf("pow may stray %lld ulps (worst: %d C, table %d, entry %d)\n",
                static_cast<long long>(worst), worstT, worstTable, worstEntry);
}

// The search itself: a step that changes an entry must be found where it is.
TEST(AltitudeCm, MarginSearchFindsTheFirstChange) {
    const float t0K = SeaLevelKelvin(15);
    const double q = hypso::PressurePower(hypso::PRefPa(20), 0);
    for (const int sign : {-1, 1}) {
        const std::int64_t margin = MarginUlps(q, t0K, sign);
        const int value = hypso::AltitudeFromPowerCm(q, t0K);
        EXPECT_EQ(hypso::AltitudeFromPowerCm(StepUlps(q, sign * margin), t0K), value);
        EXPECT_NE(hypso::AltitudeFromPowerCm(StepUlps(q, sign * (margin + 1)), t0K), value);
    }
}

}  // namespace
