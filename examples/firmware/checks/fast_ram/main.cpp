// The boot check and the factory reset, which the link runs from fast work RAM.
#include "perma.h"

int main() {
    CPerma perma;
    if (perma.BadChecksum() != 0) {
        perma.WriteDefaults();
    }
    return perma.ReadHypsoSel();
}
