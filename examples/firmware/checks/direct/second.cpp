// A second copy of the table: refused when configuring.
#include "hypso15.txt"

int SecondFirstEntry() {
    return gHypso[0][0];
}
