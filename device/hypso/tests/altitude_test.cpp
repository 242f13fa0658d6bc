// The look-up's arithmetic and its ends: exact at the entries, the end entries outside the
// grid for any pressure, the parabola of a row that is one rounded once, and one result in
// C99, C++11 and C++17.
#include <climits>
#include <cstdint>

#include "altitude_dialects.h"
#include "hypso_altitude.h"
#include "reference_tables.h"
#include "unit_test.h"

namespace {

using hypso_altitude_test::kLastPa;
using hypso_altitude_test::MakeTables;
using hypso_altitude_test::Tables;

TEST(HypsoRowAltitudeCm, MeetsEveryEntryOfEveryTable) {
    static Tables tables;
    for (int tempC = hypso_altitude_test::kTempMinC; tempC <= hypso_altitude_test::kTempMaxC;
         ++tempC) {
        MakeTables(tempC, &tables);
        for (int sel = 0; sel < NUM_PZLUTS; ++sel) {
            for (int entry = 0; entry < PZLUT_ENTRIES; ++entry) {
                const int* row = tables.rows[sel];
                const int cm = HypsoRowAltitudeCm(row, hypso::EntryPa(entry));
                if (cm != row[entry]) {
                    SCOPED_TRACE(testing::Message()
                                 << tempC << " C, table " << sel << ", entry " << entry);
                    ASSERT_EQ(cm, row[entry]);
                }
            }
        }
    }
}

// Any pressure off the grid reads the end entry on its side: no read past either end.
TEST(HypsoRowAltitudeCm, EndEntriesOutsideTheGrid) {
    struct Case {
        int pressurePa;
        int entry;
    };
    const Case cases[] = {
        {INT_MAX, 0},
        {PA_INIT + 200000, 0},
        {PA_INIT + 1024, 0},
        {PA_INIT + 1, 0},
        {PA_INIT, 0},
        {kLastPa, PZLUT_ENTRIES - 1},
        {kLastPa - 1, PZLUT_ENTRIES - 1},
        {kLastPa - 1024, PZLUT_ENTRIES - 1},
        {1, PZLUT_ENTRIES - 1},
        {0, PZLUT_ENTRIES - 1},
        {-1, PZLUT_ENTRIES - 1},
        {-PA_INIT, PZLUT_ENTRIES - 1},
        {INT_MIN + PA_INIT, PZLUT_ENTRIES - 1},
        {INT_MIN, PZLUT_ENTRIES - 1},
    };
    for (int sel = 0; sel < NUM_PZLUTS; ++sel) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "table " << sel << ", " << c.pressurePa << " Pa");
            EXPECT_EQ(HypsoRowAltitudeCm(gHypso[sel], c.pressurePa), gHypso[sel][c.entry]);
            EXPECT_EQ(HypsoAltitudeCm(sel, c.pressurePa), gHypso[sel][c.entry]);
        }
    }
}

// A row on one parabola, shaped like the tables (negative at first, steps from 8128 to
// 26816 cm), is met by every segment's parabola: each pascal reads the exact value to within
// half a cm and the 1/32 cm the look-up drops.
TEST(HypsoRowAltitudeCm, RowOnOneParabolaReadsItRoundedOnce) {
    constexpr std::int64_t kBaseCm = -21000;
    constexpr std::int64_t kSlopeCm = 8000;  // per entry
    constexpr std::int64_t kBendCm = 128;    // per entry squared
    int row[PZLUT_ENTRIES];
    for (int entry = 0; entry < PZLUT_ENTRIES; ++entry) {
        row[entry] = static_cast<int>(kBaseCm + kSlopeCm * entry + kBendCm * entry * entry);
    }
    constexpr std::int64_t kScale = std::int64_t{1} << 20;  // (1024 Pa per entry)^2
    constexpr std::int64_t kSlackScaled = kScale / 2 + kScale / 32;
    std::int64_t worst = 0;
    int worstPa = 0;
    for (int pressurePa = PA_INIT; pressurePa >= kLastPa; --pressurePa) {
        const std::int64_t belowPa = PA_INIT - pressurePa;
        const std::int64_t exactScaled =
            kBaseCm * kScale + kSlopeCm * 1024 * belowPa + kBendCm * belowPa * belowPa;
        std::int64_t off = HypsoRowAltitudeCm(row, pressurePa) * kScale - exactScaled;
        off = off < 0 ? -off : off;
        if (off > worst) {
            worst = off;
            worstPa = pressurePa;
        }
    }
    SCOPED_TRACE(testing::Message()
                 << "largest error at " << worstPa << " Pa: " << worst << " / 2^20 cm");
    EXPECT_TRUE(worst <= kSlackScaled);
}

// The header compiled as C99 and as C++11 gives this program's results.
TEST(HypsoAltitude, SameInC99AndCxx11) {
    for (int sel = 0; sel < NUM_PZLUTS; sel += 3) {
        for (int pressurePa = PA_INIT + 3000; pressurePa >= kLastPa - 3000; pressurePa -= 7) {
            SCOPED_TRACE(testing::Message() << "table " << sel << ", " << pressurePa << " Pa");
            const int cm = HypsoRowAltitudeCm(gHypso[sel], pressurePa);
            ASSERT_EQ(HypsoC99RowAltitudeCm(gHypso[sel], pressurePa), cm);
            ASSERT_EQ(HypsoCxx11RowAltitudeCm(gHypso[sel], pressurePa), cm);
            const int chosen = HypsoSelAtAltitudeCm(pressurePa, cm + 3);
            ASSERT_EQ(HypsoC99SelAtAltitudeCm(pressurePa, cm + 3), chosen);
            ASSERT_EQ(HypsoCxx11SelAtAltitudeCm(pressurePa, cm + 3), chosen);
        }
    }
}

}  // namespace
