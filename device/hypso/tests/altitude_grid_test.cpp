// The look-up against the barometric formula over the grid: within 5 cm and never falling
// as the pressure falls, every table of every temperature at every pascal from PA_INIT to
// the last entry. Sanitized, emulated and cross builds take a sample: every fifth
// temperature, the accuracy at every 97th pascal (monotonicity still at every pascal).
#include <cmath>
#include <cstdio>

#include "hypso_altitude.h"
#include "reference_tables.h"
#include "unit_test.h"

namespace {

using hypso_altitude_test::BarometricCm;
using hypso_altitude_test::kLastPa;
using hypso_altitude_test::MakeTables;
using hypso_altitude_test::Tables;

#if defined(HYPSO_GRID_SAMPLE)
constexpr int kTempStepC = 5;
constexpr int kAccuracyStepPa = 97;
#else
constexpr int kTempStepC = 1;
constexpr int kAccuracyStepPa = 1;
#endif

constexpr double kBoundCm = 5.0;
constexpr double kUmPerCm = 10000.0;

struct Where {
    int tempC = 0;
    int sel = 0;
    int pressurePa = 0;
};

struct GridFindings {
    double worstCm = 0.0;
    Where worst;
    long falls = 0;
    Where firstFall;
};

// One temperature's tables, every table, the pressures from PA_INIT down to the last entry.
void WalkTemperature(int tempC, const Tables& tables, GridFindings* findings) {
    const float t0K = hypso::SeaLevelKelvin(tempC);
    for (int sel = 0; sel < NUM_PZLUTS; ++sel) {
        const int* row = tables.rows[sel];
        // A step beyond either end too: no fall where the grid ends.
        int previousCm = HypsoRowAltitudeCm(row, PA_INIT + PA_DELTA);
        int untilCheck = 0;
        for (int pressurePa = PA_INIT + PA_DELTA; pressurePa >= kLastPa - PA_DELTA; --pressurePa) {
            const int cm = HypsoRowAltitudeCm(row, pressurePa);
            if (cm < previousCm && findings->falls++ == 0) {
                findings->firstFall = {tempC, sel, pressurePa};
            }
            previousCm = cm;
            if (pressurePa <= PA_INIT && pressurePa >= kLastPa && untilCheck-- == 0) {
                untilCheck = kAccuracyStepPa - 1;
                const double offCm = std::fabs(cm - BarometricCm(pressurePa, sel, t0K));
                if (offCm > findings->worstCm) {
                    findings->worstCm = offCm;
                    findings->worst = {tempC, sel, pressurePa};
                }
            }
        }
    }
}

TEST(HypsoRowAltitudeCm, WithinFiveCmAndMonotonicOverTheGrid) {
    static Tables tables;
    GridFindings findings;
    for (int tempC = hypso_altitude_test::kTempMinC; tempC <= hypso_altitude_test::kTempMaxC;
         tempC += kTempStepC) {
        MakeTables(tempC, &tables);
        WalkTemperature(tempC, tables, &findings);
    }
    // Whole micrometres for the runner's messages; a wild error shows as a metre.
    const double shownCm = findings.worstCm < 100.0 ? findings.worstCm : 100.0;
    const int worstUm = static_cast<int>(shownCm * kUmPerCm + 0.5);
    std::printf("largest error %d um (%d C, table %d, %d Pa); %ld falls\n", worstUm,
                findings.worst.tempC, findings.worst.sel, findings.worst.pressurePa,
                findings.falls);
    {
        SCOPED_TRACE(testing::Message()
                     << "largest error at " << findings.worst.tempC << " C, table "
                     << findings.worst.sel << ", " << findings.worst.pressurePa
                     << " Pa: " << worstUm << " um");
        EXPECT_TRUE(findings.worstCm <= kBoundCm);
    }
    SCOPED_TRACE(testing::Message()
                 << "first fall at " << findings.firstFall.tempC << " C, table "
                 << findings.firstFall.sel << ", " << findings.firstFall.pressurePa << " Pa");
    EXPECT_EQ(findings.falls, 0L);
}

}  // namespace
