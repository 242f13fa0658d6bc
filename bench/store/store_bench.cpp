// The device benchmark: each operation of bench_ops.h once, between two marker calls that
// the trace tool finds in the emulator's instruction trace. With --list it runs nothing and
// lists the operations with their goals, and the stores an operation must make when the
// image's reference knows them, for the tool to read back: a run of its own, as printing
// thousands of lines would swamp the trace.
#include <cstdio>
#include <cstring>

#include "bench_markers.h"
#include "bench_ops.h"

int main(int argc, char** argv) {
    const bool list = argc == 2 && std::strcmp(argv[1], "--list") == 0;
    int index = 0;
    for (const perma_bench::Operation& op : perma_bench::kOperations) {
        if (list) {
            std::printf("op %d %s %ld %ld\n", index++, op.name, op.cycleGoal, op.sramReadGoal);
            if (op.expectedStores != nullptr) {
                op.expectedStores(
                    [](perma_model::Store s) { std::printf("store %d %d\n", s.offset, s.value); });
            }
            continue;
        }
        op.prepare();
        perma_bench_begin(index);
        op.run();
        perma_bench_end(index);
        ++index;
    }
    return 0;
}
