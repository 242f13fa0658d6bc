/* Firmware written in C: at power-on, check the stored image, reset it when damaged, then
   read the altitude for a pressure from the table that the stored selector names. */
#include <stdio.h>
#include <string.h>

#include "hypso_tables.h" /* gHypso, NUM_PZLUTS, PZLUT_ENTRIES, PA_INIT, PA_DELTA */
#include "perma_c.h"
#if !defined(PERMA_DEVICE)
#include "backup_memory_host.h" /* gBackupMemory, the desktop's stand-in for backup SRAM */
#endif

/* Altitude in cm for a pressure in Pa: linear interpolation between the two entries of
   table `table` around it, extrapolated from the end entries outside the grid. */
static int AltitudeCm(int table, int pressurePa) {
    int j = (PA_INIT - pressurePa) / PA_DELTA;
    long below, rise;
    j = j < 0 ? 0 : j > PZLUT_ENTRIES - 2 ? PZLUT_ENTRIES - 2 : j;
    below = PA_INIT - (long)PA_DELTA * j - pressurePa;
    rise = gHypso[table][j + 1] - gHypso[table][j];
    return (int)(gHypso[table][j] + rise * below / PA_DELTA);
}

int main(void) {
    CPerma perma;
    int table, altitudeCm;
#if !defined(PERMA_DEVICE)
    /* On the desktop, start from what the backup SRAM holds after a battery change. */
    memset(gBackupMemory, 0xFF, sizeof gBackupMemory);
#endif
    if (CPerma_BadChecksum(&perma)) {
        CPerma_WriteDefaults(&perma);
    }
    table = CPerma_ReadHypsoSel(&perma);
    altitudeCm = AltitudeCm(table, 101325);
    printf("table %d: 101325 Pa is %d cm\n", table, altitudeCm);
    /* The factory table is the one for 101325 Pa at sea level. */
    if (table != 20 || altitudeCm < -15 || altitudeCm > 15 || CPerma_BadChecksum(&perma)) {
        return 1;
    }
    return 0;
}
