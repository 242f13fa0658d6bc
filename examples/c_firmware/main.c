/* Firmware written in C: at power-on, check the stored image, reset it when damaged, then
   read the altitude for a pressure from the table that the stored selector names, and
   correct it at a known height. */
#include <stdio.h>
#include <string.h>

#include "hypso_altitude.h" /* HypsoAltitudeCm, HypsoSelAtAltitudeCm */
#include "hypso_tables.h"   /* gHypso, NUM_PZLUTS, PZLUT_ENTRIES, PA_INIT, PA_DELTA */
#include "perma_c.h"
#if !defined(PERMA_DEVICE)
#include "backup_memory_host.h" /* gBackupMemory, the desktop's stand-in for backup SRAM */
#endif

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
    altitudeCm = HypsoAltitudeCm(table, 101325);
    printf("table %d: 101325 Pa is %d cm\n", table, altitudeCm);
    /* The factory table is the one for 101325 Pa at sea level. */
    if (table != 20 || altitudeCm < -15 || altitudeCm > 15 || CPerma_BadChecksum(&perma)) {
        return 1;
    }
    /* At sea level on a day of 101625 Pa the table for that pressure, 26, reads 0 cm. */
    CPerma_WriteHypsoSel(&perma, HypsoSelAtAltitudeCm(101625, 0));
    table = CPerma_ReadHypsoSel(&perma);
    printf("at 0 cm and 101625 Pa: table %d\n", table);
    return table == 26 && !CPerma_BadChecksum(&perma) ? 0 : 1;
}
