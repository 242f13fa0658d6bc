// At power-on: check the stored image, reset it when damaged, then read the altitude for a
// pressure from the table that the stored selector names.
#include <cstdio>
#include <cstring>

#include "hypso_tables.h"  // gHypso, NUM_PZLUTS, PZLUT_ENTRIES, PA_INIT, PA_DELTA
#include "perma.h"
#if !defined(PERMA_DEVICE)
#include "backup_memory_host.h"  // gBackupMemory, the desktop's stand-in for backup SRAM
#endif

namespace {

// Altitude in cm for a pressure in Pa: linear interpolation between the two entries of
// table `table` around it, extrapolated from the end entries outside the grid.
int AltitudeCm(int table, int pressurePa) {
    int j = (PA_INIT - pressurePa) / PA_DELTA;
    j = j < 0 ? 0 : j > PZLUT_ENTRIES - 2 ? PZLUT_ENTRIES - 2 : j;
    const long below = PA_INIT - static_cast<long>(PA_DELTA) * j - pressurePa;
    const long rise = gHypso[table][j + 1] - gHypso[table][j];
    return static_cast<int>(gHypso[table][j] + rise * below / PA_DELTA);
}

}  // namespace

int main() {
#if !defined(PERMA_DEVICE)
    // On the desktop, start from what the backup SRAM holds after a battery change.
    std::memset(gBackupMemory, 0xFF, sizeof gBackupMemory);
#endif
    CPerma perma;
    if (perma.BadChecksum()) {
        perma.WriteDefaults();
    }
    const int table = perma.ReadHypsoSel();
    const int altitudeCm = AltitudeCm(table, 101325);
    std::printf("table %d: 101325 Pa is %d cm\n", table, altitudeCm);
    // The factory table is the one for 101325 Pa at sea level.
    return table == 20 && altitudeCm >= -15 && altitudeCm <= 15 ? 0 : 1;
}
