/* The table choice for the cost program, apart from its look-up. */
#include "altitude_cost.h"
#include "hypso_altitude.h"

int CostSelAtAltitudeCm(int pressurePa, int altitudeCm) {
    return HypsoSelAtAltitudeCm(pressurePa, altitudeCm);
}
