// Correcting the altitude at a known height.
#pragma once

#include "perma.h"

// Chooses the table that reads knownAltitudeCm at the measured pressurePa and stores it as
// the selector; gives the table chosen.
int CalibrateAtHeight(CPerma& perma, int pressurePa, int knownAltitudeCm);
