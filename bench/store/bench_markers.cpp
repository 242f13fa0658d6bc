#include "bench_markers.h"

// Out of line and opaque to the optimiser, so that every call stays in the trace.
extern "C" __attribute__((noipa)) void perma_bench_begin(int index) {
    asm volatile("" : : "r"(index) : "memory");
}
extern "C" __attribute__((noipa)) void perma_bench_end(int index) {
    asm volatile("" : : "r"(index) : "memory");
}
