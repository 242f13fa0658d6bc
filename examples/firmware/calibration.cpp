/*
 * HypsoSelAtAltitudeCm picks the table, WriteHypsoSel stores it, and the choice is returned
 * without being read back.
 */
#include "calibration.h"

#include "hypso_altitude.h"

int CalibrateAtHeight(CPerma& perma, int pressurePa, int knownAltitudeCm) {
    const int table = HypsoSelAtAltitudeCm(pressurePa, knownAltitudeCm);
    perma.WriteHypsoSel(table);
    return table;
}
