/* hypso_altitude.h as a C99 firmware compiles it. */
#include "altitude_dialects.h"
#include "hypso_altitude.h"

int HypsoC99RowAltitudeCm(const int* row, int pressurePa) {
    return HypsoRowAltitudeCm(row, pressurePa);
}

int HypsoC99SelAtAltitudeCm(int pressurePa, int altitudeCm) {
    return HypsoSelAtAltitudeCm(pressurePa, altitudeCm);
}
