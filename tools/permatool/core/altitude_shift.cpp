/*
 * Works out how far the altitude reading moves when another table is selected, by reading both
 * tables at the nominal pressure and default temperature.
 */
#include "altitude_shift.h"

#include "altitude.h"

namespace permatool {
namespace {

// The altitude table `table` gives for `pressurePa`, which lies inside its entries.
double TableAltitudeCm(int table, int pressurePa, float t0K) {
    const int pRefPa = hypso::PRefPa(table);
    int entry = 0;
    // Stops at the last entry but one, so that entry + 1 below stays inside the table.
    while (entry + 2 < hypso::kTableEntries && hypso::EntryPa(entry + 1) >= pressurePa) {
        ++entry;
    }
    const double first = hypso::AltitudeCm(pRefPa, entry, t0K);
    const double next = hypso::AltitudeCm(pRefPa, entry + 1, t0K);
    const double along = static_cast<double>(hypso::EntryPa(entry) - pressurePa) / hypso::kPaDelta;
    return first + (next - first) * along;
}

}  // namespace

int NominalPressurePa() {
    return hypso::PRefPa(kNominalTable);
}

int ShiftTemperatureC() {
    return hypso::kTempDefaultC;
}

int ReferencePressurePa(int table) {
    return hypso::PRefPa(table);
}

// The nominal table itself gives exactly 0, as both terms are then the same.
double AltitudeShiftCm(int table) {
    const float t0K = hypso::SeaLevelKelvin(ShiftTemperatureC());
    return TableAltitudeCm(table, NominalPressurePa(), t0K) -
           TableAltitudeCm(kNominalTable, NominalPressurePa(), t0K);
}

}  // namespace permatool
