/* The table choice as the cost program calls it, from its own unit. */
#ifndef ALTITUDE_COST_H
#define ALTITUDE_COST_H

int CostSelAtAltitudeCm(int pressurePa, int altitudeCm);

#endif
