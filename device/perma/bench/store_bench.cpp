// The device benchmark: each operation of bench_ops.h once, between two marker calls that
// the trace tool finds in the emulator's instruction trace. It lists the operations with
// their goals on standard output for the tool to read back.
#include <cstdio>

#include "bench_markers.h"
#include "bench_ops.h"

int main() {
    int index = 0;
    for (const perma_bench::Operation& op : perma_bench::kOperations) {
        std::printf("op %d %s %ld %ld\n", index, op.name, op.cycleGoal, op.sramReadGoal);
        op.prepare();
        perma_bench_begin(index);
        op.run();
        perma_bench_end(index);
        ++index;
    }
    return 0;
}
