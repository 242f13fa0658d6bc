// At power-on: check the stored image, reset it when damaged, then read the altitude for a
// pressure from the table that the stored selector names.
#include <cstdio>

#include "altitude.h"
#include "first_entry.h"
#include "hypso_tables.h"  // gHypso, NUM_PZLUTS, PZLUT_ENTRIES, PA_INIT, PA_DELTA
#include "perma.h"

int main() {
    CPerma perma;
    // An all-zero backup memory passes the checksum too: it reads as table 0.
    if (perma.BadChecksum()) {
        perma.WriteDefaults();
    }
    const int table = perma.ReadHypsoSel();
    std::printf("%d degrees, table %d: 101325 Pa is %d cm, %d Pa is %d cm\n", HYPSO_TEMPERATURE_C,
                table, AltitudeCm(table, 101325), PA_INIT, gHypso[table][0]);
    // The C source reads the same array.
    return table >= 0 && table < NUM_PZLUTS && FirstEntryCm(table) == gHypso[table][0] ? 0 : 1;
}
