// hypso_altitude.h as a C++11 firmware compiles it.
#include "altitude_dialects.h"
#include "hypso_altitude.h"

int HypsoCxx11RowAltitudeCm(const int* row, int pressurePa) {
    return HypsoRowAltitudeCm(row, pressurePa);
}

int HypsoCxx11SelAtAltitudeCm(int pressurePa, int altitudeCm) {
    return HypsoSelAtAltitudeCm(pressurePa, altitudeCm);
}
