/* Altitude from pressure in the altitude tables, and the table that reads a known height
   best. Inline functions for C99 and C++11 over the firmware's own gHypso, so the store's
   library gains nothing. 32-bit integer arithmetic without division or runtime helpers:
   thumb code on ARMv4T has a multiply and nothing more. */
#ifndef HYPSO_ALTITUDE_H
#define HYPSO_ALTITUDE_H

#include "hypso_tables.h"

/* The entry index and the fraction between entries are a shift and a mask. */
#if PA_DELTA != 1024
#error "hypso_altitude.h takes PA_DELTA to be 1024 Pa"
#endif

/* Casts that pass C++'s -Wold-style-cast and either language's -Wsign-conversion; undefined
   at the end. */
#ifdef __cplusplus
#define HYPSO_UNSIGNED_(x) static_cast<unsigned>(x)
#define HYPSO_INT_(x) static_cast<int>(x)
#else
#define HYPSO_UNSIGNED_(x) ((unsigned)(x))
#define HYPSO_INT_(x) ((int)(x))
#endif

/* Altitude in cm at pressurePa in one table, `row` = gHypso[sel]: the parabola through three
   entries, the one at or above the pressure and the next two (the last two segments share
   the last three entries), rounded to the nearest cm. It meets every entry exactly and never
   falls as the pressure falls. Outside the grid the end entry stands: a pressure above
   PA_INIT reads row[0], one below the last entry's 27084 Pa reads row[PZLUT_ENTRIES - 1]. */
static inline int HypsoRowAltitudeCm(const int row[PZLUT_ENTRIES], int pressurePa) {
    /* Unsigned, so that any pressure is defined: one above PA_INIT wraps past the grid. */
    unsigned belowPa = HYPSO_UNSIGNED_(PA_INIT) - HYPSO_UNSIGNED_(pressurePa);
    unsigned first = belowPa >> 10;
    unsigned f, rise, bend;
    const int* at;
    if (first > PZLUT_ENTRIES - 3u) {
        const unsigned spanPa = PA_DELTA * (PZLUT_ENTRIES - 1u);
        first = PZLUT_ENTRIES - 3u;
        if (pressurePa > PA_INIT) {
            belowPa = 0u;
            first = 0u;
        } else if (belowPa > spanPa) {
            belowPa = spanPa;
        }
    }
    /* f / 1024 is t, the position after entry `first` in entry steps, 0..2. */
    f = belowPa - (first << 10);
    at = row + first;
    rise = HYPSO_UNSIGNED_(at[1]) - HYPSO_UNSIGNED_(at[0]);
    bend = HYPSO_UNSIGNED_(at[2]) - HYPSO_UNSIGNED_(at[1]) - rise;
    /* Newton's form at[0] + t*rise + t*(t-1)/2*bend
       = at[0] + f * (1024*(2*rise - bend) + f*bend) / 2^21, rounded once. The bracket of
       the tables stays under 5.4e7, so with 6 bits shifted out the product with f stays
       under 2^31; the bits dropped cost at most 1/32 cm. */
    return at[0] +
           HYPSO_INT_((f * ((((rise * 2u - bend) << 10) + f * bend) >> 6) + (1u << 14)) >> 15);
}

/* Altitude in cm at pressurePa in gHypso[sel], sel 0..NUM_PZLUTS-1 as ReadHypsoSel gives. */
static inline int HypsoAltitudeCm(int sel, int pressurePa) {
    return HypsoRowAltitudeCm(gHypso[sel], pressurePa);
}

/* The table of `tables` whose altitude at pressurePa is nearest altitudeCm, 0..NUM_PZLUTS-1;
   of two equally near, the lower (the lower reference pressure). Outside the grid the
   tables' end entries decide. */
static inline int HypsoTablesSelAtAltitudeCm(const int tables[NUM_PZLUTS][PZLUT_ENTRIES],
                                             int pressurePa, int altitudeCm) {
    int best = 0;
    unsigned bestOffCm = ~0u;
    int sel;
    for (sel = 0; sel < NUM_PZLUTS; ++sel) {
        const int readCm = HypsoRowAltitudeCm(tables[sel], pressurePa);
        /* Unsigned: the distance from any altitude is defined. */
        const unsigned offCm = readCm > altitudeCm
                                   ? HYPSO_UNSIGNED_(readCm) - HYPSO_UNSIGNED_(altitudeCm)
                                   : HYPSO_UNSIGNED_(altitudeCm) - HYPSO_UNSIGNED_(readCm);
        if (offCm < bestOffCm) {
            bestOffCm = offCm;
            best = sel;
        }
    }
    return best;
}

/* The table selector that makes the instrument read altitudeCm at pressurePa, for
   WriteHypsoSel: HypsoTablesSelAtAltitudeCm over gHypso. */
static inline int HypsoSelAtAltitudeCm(int pressurePa, int altitudeCm) {
    return HypsoTablesSelAtAltitudeCm(gHypso, pressurePa, altitudeCm);
}

#undef HYPSO_UNSIGNED_
#undef HYPSO_INT_

#endif
