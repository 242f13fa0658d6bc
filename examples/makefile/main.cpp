// At power-on: check the stored image, reset it when damaged, and keep the altitude of the
// selected table's first entry.
#include "hypso_tables.h"
#include "perma.h"
#include "ram_code.h"

volatile int gLastAltitudeCm;

int main() {
    CPerma perma;
    if (perma.BadChecksum()) {
        perma.WriteDefaults();
    }
    gLastAltitudeCm = gHypso[perma.ReadHypsoSel()][0];
    RamLogStart(gLastAltitudeCm);
    return 0;
}
