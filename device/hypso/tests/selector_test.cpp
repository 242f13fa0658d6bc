// The table chosen at a known height: the one whose reading is nearest, the lower of two
// equally near, from any altitude and any pressure.
#include <climits>

#include "hypso_altitude.h"
#include "reference_tables.h"
#include "unit_test.h"

namespace {

using hypso_altitude_test::kLastPa;
using hypso_altitude_test::MakeTables;
using hypso_altitude_test::Tables;

const int kTempsC[] = {0, 15, 40};
const int kPressuresPa[] = {INT_MAX, PA_INIT + 500, PA_INIT, 101325,        95000,  80000,
                            50000,   27500,         kLastPa, kLastPa - 500, INT_MIN};

unsigned OffCm(int readCm, int altitudeCm) {
    const long long off = static_cast<long long>(readCm) - altitudeCm;
    return static_cast<unsigned>(off < 0 ? -off : off);
}

// At sea level each table reads about 0 cm at its own reference pressure.
TEST(HypsoSelAtAltitudeCm, ReferencePressureAtSeaLevel) {
    struct Case {
        int pressurePa;
        int sel;
    };
    const Case cases[] = {{100325, 0}, {101275, 19}, {101325, 20}, {101375, 21}, {102275, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressurePa << " Pa");
        EXPECT_EQ(HypsoSelAtAltitudeCm(c.pressurePa, 0), c.sel);
    }
}

TEST(HypsoTablesSelAtAltitudeCm, EachTableReadsBackItself) {
    static Tables tables;
    for (int tempC : kTempsC) {
        MakeTables(tempC, &tables);
        for (int pressurePa : kPressuresPa) {
            for (int sel = 0; sel < NUM_PZLUTS; ++sel) {
                SCOPED_TRACE(testing::Message()
                             << tempC << " C, " << pressurePa << " Pa, table " << sel);
                const int readCm = HypsoRowAltitudeCm(tables.rows[sel], pressurePa);
                EXPECT_EQ(HypsoTablesSelAtAltitudeCm(tables.rows, pressurePa, readCm), sel);
            }
        }
    }
}

// Known heights from below the lowest reading to above the highest, midpoints included:
// no table reads nearer than the chosen one, and none below it as near.
TEST(HypsoTablesSelAtAltitudeCm, NearestAndTheLowerOnATie) {
    static Tables tables;
    for (int tempC : kTempsC) {
        MakeTables(tempC, &tables);
        for (int pressurePa : kPressuresPa) {
            int readCm[NUM_PZLUTS];
            for (int sel = 0; sel < NUM_PZLUTS; ++sel) {
                readCm[sel] = HypsoRowAltitudeCm(tables.rows[sel], pressurePa);
            }
            for (int altitudeCm = readCm[0] - 700; altitudeCm <= readCm[NUM_PZLUTS - 1] + 700;
                 altitudeCm += 13) {
                const int chosen = HypsoTablesSelAtAltitudeCm(tables.rows, pressurePa, altitudeCm);
                SCOPED_TRACE(testing::Message() << tempC << " C, " << pressurePa << " Pa, "
                                                << altitudeCm << " cm: table " << chosen);
                ASSERT_TRUE(chosen >= 0 && chosen < NUM_PZLUTS);
                for (int sel = 0; sel < NUM_PZLUTS; ++sel) {
                    const unsigned chosenOff = OffCm(readCm[chosen], altitudeCm);
                    const unsigned off = OffCm(readCm[sel], altitudeCm);
                    EXPECT_TRUE(sel < chosen ? chosenOff < off : chosenOff <= off);
                }
            }
            // The exact middle between two readings, when there is one, is a tie.
            for (int sel = 0; sel + 1 < NUM_PZLUTS; ++sel) {
                const int sum = readCm[sel] + readCm[sel + 1];
                if (sum % 2 == 0) {
                    SCOPED_TRACE(testing::Message()
                                 << tempC << " C, " << pressurePa << " Pa, tie of tables " << sel);
                    EXPECT_EQ(HypsoTablesSelAtAltitudeCm(tables.rows, pressurePa, sum / 2), sel);
                    EXPECT_EQ(HypsoTablesSelAtAltitudeCm(tables.rows, pressurePa, sum / 2 + 1),
                              sel + 1);
                }
            }
        }
    }
}

TEST(HypsoSelAtAltitudeCm, AltitudesBeyondEveryTable) {
    for (int pressurePa : kPressuresPa) {
        SCOPED_TRACE(testing::Message() << pressurePa << " Pa");
        EXPECT_EQ(HypsoSelAtAltitudeCm(pressurePa, INT_MIN), 0);
        EXPECT_EQ(HypsoSelAtAltitudeCm(pressurePa, INT_MAX), NUM_PZLUTS - 1);
    }
}

}  // namespace
