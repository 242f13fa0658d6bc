// Altitude look-up in the generated tables.
#pragma once

// Altitude in cm for a pressure in Pa in table `table`: linear interpolation between the two
// entries around it, extrapolated from the end entries outside the grid.
int AltitudeCm(int table, int pressurePa);
