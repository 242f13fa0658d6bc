// At power-on: check the stored image, reset it when damaged, then read the altitude for a
// few pressures from the table that the stored selector names. Last, correct the altitude
// at a known height: 500 m where the sensor reads 95000 Pa.
#include <cstdio>

#include "calibration.h"
#include "first_entry.h"
#include "hypso_altitude.h"  // HypsoAltitudeCm
#include "hypso_tables.h"    // gHypso, NUM_PZLUTS, PZLUT_ENTRIES, PA_INIT, PA_DELTA
#include "perma.h"

int main() {
    CPerma perma;
    // An all-zero backup memory passes the checksum too: it reads as table 0.
    if (perma.BadChecksum()) {
        perma.WriteDefaults();
    }
    const int table = perma.ReadHypsoSel();
    std::printf("%d degrees, table %d:", HYPSO_TEMPERATURE_C, table);
    const int pressuresPa[] = {PA_INIT, 101325, 90000, 70000, 27084};
    for (int pressurePa : pressuresPa) {
        std::printf(" %d Pa is %d cm;", pressurePa, HypsoAltitudeCm(table, pressurePa));
    }
    const int knownPa = 95000;
    const int knownCm = 50000;
    const int chosen = CalibrateAtHeight(perma, knownPa, knownCm);
    std::printf("\nat %d cm and %d Pa: table %d, which reads %d cm\n", knownCm, knownPa, chosen,
                HypsoAltitudeCm(chosen, knownPa));
    // The C source reads the same array; the store keeps the choice.
    const bool tablesAgree = FirstEntryCm(table) == gHypso[table][0];
    return table >= 0 && table < NUM_PZLUTS && tablesAgree && perma.ReadHypsoSel() == chosen &&
                   !perma.BadChecksum()
               ? 0
               : 1;
}
