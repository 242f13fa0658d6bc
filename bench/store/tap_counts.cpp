// The benchmark's operations on the host, their backup memory accesses counted through the
// tap: the same SRAM reads and stores as the device trace shows, against the same goals.
#include <cstdio>

#include "bench_ops.h"
#include "probe.h"

int main() {
    bool over = false;
    for (const perma_bench::Operation& op : perma_bench::kOperations) {
        op.prepare();
        long reads = 0;
        long stores = 0;
        {
            perma_test::Probe probe;
            op.run();
            for (const perma_test::Access& a : probe.log) {
                (a.kind == perma_test::BackupAccess::kLoad ? reads : stores)++;
            }
        }
        const bool readsOver = op.sramReadGoal != perma_bench::kNoGoal && reads > op.sramReadGoal;
        over = over || readsOver;
        std::printf("%-24s %6ld SRAM reads", op.name, reads);
        if (op.sramReadGoal != perma_bench::kNoGoal) {
            std::printf(readsOver ? " OVER goal <= %ld" : " goal <= %ld", op.sramReadGoal);
        }
        std::printf(", %ld SRAM stores\n", stores);
    }
    return over ? 1 : 0;
}
