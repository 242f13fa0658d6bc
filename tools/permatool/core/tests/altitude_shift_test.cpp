// The altitude table's shift, against the published table entries around 101325 Pa.
#include "altitude_shift.h"

#include <gtest/gtest.h>

#include "anchors.h"

namespace {

constexpr int kNominalPa = 101325;

// Table `table` at 15 degrees C read at 101325 Pa, from its published entries 1 (101836 Pa)
// and 2 (100812 Pa).
double PublishedAltitudeCm(int table) {
    int entry1 = 0, entry2 = 0;
    for (const hypso_test::Anchor& a : hypso_test::kAnchors) {
        if (a.tempC == 15 && a.table == table) {
            entry1 = a.entry == 1 ? a.valueCm : entry1;
            entry2 = a.entry == 2 ? a.valueCm : entry2;
        }
    }
    return entry1 + (entry2 - entry1) * (101836.0 - kNominalPa) / 1024.0;
}

TEST(AltitudeShift, IsMeasuredAtTheNominalPressureAndTemperature) {
    EXPECT_EQ(permatool::NominalPressurePa(), kNominalPa);
    EXPECT_EQ(permatool::ShiftTemperatureC(), 15);
    EXPECT_EQ(permatool::ReferencePressurePa(0), 100325);
    EXPECT_EQ(permatool::ReferencePressurePa(39), 102275);
}

TEST(AltitudeShift, ReadsTheTablesBetweenTheirEntries) {
    EXPECT_DOUBLE_EQ(permatool::AltitudeShiftCm(20), 0.0);
    EXPECT_NEAR(permatool::AltitudeShiftCm(0), PublishedAltitudeCm(0) - PublishedAltitudeCm(20),
                1e-6);
}

// A higher reference pressure reads a given pressure higher up, by about 4.2 m a table.
TEST(AltitudeShift, GrowsByAboutFourMetresATable) {
    for (int table = 1; table < 40; ++table) {
        const double step =
            permatool::AltitudeShiftCm(table) - permatool::AltitudeShiftCm(table - 1);
        EXPECT_GT(step, 390.0) << table;
        EXPECT_LT(step, 430.0) << table;
    }
}

}  // namespace
