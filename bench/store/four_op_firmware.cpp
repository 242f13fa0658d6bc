// A minimal firmware on the store: the boot check, the factory reset, one setting read and
// one record write. Linked only to measure what the store puts into flash.
#include "perma.h"

extern "C" [[noreturn]] void Reset() {
    CPerma perma;
    if (perma.BadChecksum() != 0) {
        perma.WriteDefaults();
    }
    perma.WriteMaxAltM(perma.ReadCurInx(), 1500);
    for (;;) {
    }
}
