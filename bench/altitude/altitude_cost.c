/* What a call costs on the handheld: RunTrace.cmake runs this under qemu-arm, one
   instruction a step, and the trace tool counts each call of a Cost function from its entry
   until main runs again. The floor is the bare read of the entry at or above the pressure. The
   printed pressures name the calls in order. The table choice is in a unit of its own, so
   that here the look-up has one caller and is compiled into it, as in a firmware. */
#include "altitude_cost.h"

#include <stdio.h>

#include "hypso_altitude.h"

#define COUNT_OF(a) ((int)(sizeof(a) / sizeof((a)[0])))

__attribute__((noinline)) int CostEntryCm(const int* row, int pressurePa) {
    return row[(PA_INIT - pressurePa) >> 10];
}

__attribute__((noinline)) int CostRowAltitudeCm(const int* row, int pressurePa) {
    return HypsoRowAltitudeCm(row, pressurePa);
}

/* The grid's first 73 segments, its last one, off either end. */
static const int kGridPa[] = {PA_INIT, 101325, 95000, 90001, 80000,
                              70000,   60000,  50000, 40000, 28109};
static const int kEndsPa[] = {28108, 28000, 27084, PA_INIT + 1, 27083};

volatile int gSink;

int main(void) {
    int i;
    for (i = 0; i < COUNT_OF(kGridPa); ++i) {
        gSink = CostEntryCm(gHypso[20], kGridPa[i]);
    }
    for (i = 0; i < COUNT_OF(kGridPa); ++i) {
        gSink = CostRowAltitudeCm(gHypso[20], kGridPa[i]);
    }
    for (i = 0; i < COUNT_OF(kEndsPa); ++i) {
        gSink = CostRowAltitudeCm(gHypso[20], kEndsPa[i]);
    }
    gSink = CostSelAtAltitudeCm(101325, 0);
    gSink = CostSelAtAltitudeCm(50000, 550000);
    printf("grid:");
    for (i = 0; i < COUNT_OF(kGridPa); ++i) {
        printf(" %d", kGridPa[i]);
    }
    printf("\nends:");
    for (i = 0; i < COUNT_OF(kEndsPa); ++i) {
        printf(" %d", kEndsPa[i]);
    }
    printf("\n");
    return 0;
}
