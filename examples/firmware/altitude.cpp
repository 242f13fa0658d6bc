/*
 * Interpolates within one table row, where pressure falls as the index rises.
 */
#include "altitude.h"

#include "hypso_tables.h"

int AltitudeCm(int table, int pressurePa) {
    int j = (PA_INIT - pressurePa) / PA_DELTA;
    // Stopping at PZLUT_ENTRIES - 2 keeps j + 1 inside the row.
    j = j < 0 ? 0 : j > PZLUT_ENTRIES - 2 ? PZLUT_ENTRIES - 2 : j;
    const long below = PA_INIT - static_cast<long>(PA_DELTA) * j - pressurePa;
    const long rise = gHypso[table][j + 1] - gHypso[table][j];
    return static_cast<int>(gHypso[table][j] + rise * below / PA_DELTA);
}
