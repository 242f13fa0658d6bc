// The cycle model on code whose cost is known by hand.
#include "cycle_model.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "listing.h"
#include "trace_walk.h"

namespace {

using namespace cycle_model;

constexpr MemoryMap kMap{0x8000, 0x9000, kSramBegin, kSramEnd};

// The byte-at-a-time checksum loop: ldrb from SRAM (3 + 5 + 1), the add after it on a
// non-sequential fetch (5), four more sequential (4 x 3) and a taken branch (3 + 5 + 3).
constexpr const char* kByteLoop =
    "00008000 <loop>:\n"
    "    8000:\t7810      \tldrb\tr0, [r2, #0]\n"
    "    8002:\t18c3      \tadds\tr3, r0, r3\n"
    "    8004:\t061b      \tlsls\tr3, r3, #24\n"
    "    8006:\t3201      \tadds\tr2, #1\n"
    "    8008:\t0e1b      \tlsrs\tr3, r3, #24\n"
    "    800a:\t428a      \tcmp\tr2, r1\n"
    "    800c:\td1f8      \tbne.n\t8000 <loop>\n"
    "    800e:\t4770      \tbx\tlr\n";

// Runs the loop `passes` times over SRAM, placed at `at`, and returns the figures of the
// whole run.
Figures RunByteLoop(int passes, std::uint32_t at = 0x8000) {
    std::istringstream text(kByteLoop);
    const Listing listing = ReadListing(text);
    CycleModel model(kMap);
    Figures total;
    Step step;
    step.thumb = true;
    step.r[2] = 0x0E004004;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t pc = 0x8000; pc <= 0x800c; pc += 2) {
            step.pc = pc - 0x8000 + at;
            const Instruction& insn = *listing.At(pc);
            const bool taken = pc == 0x800c && pass + 1 < passes;
            total += model.Execute(insn, DataAccesses(insn, step), step, taken ? at : step.pc + 2);
        }
        ++step.r[2];
    }
    return total;
}

TEST(CycleModel, ByteLoopCosts37CyclesAPass) {
    const Figures one = RunByteLoop(1);
    const Figures many = RunByteLoop(101);
    // The last pass falls through: its branch costs 3 instead of 11.
    EXPECT_EQ(one.cycles, 37 - 8);
    EXPECT_EQ(many.cycles - one.cycles, 100 * 37);
    EXPECT_EQ(many.instructions, 101 * 7);
    EXPECT_EQ(many.takenBranches, 100);
    EXPECT_EQ(many.sramLoads, 101);
    EXPECT_EQ(many.sramStores, 0);
}

// From the fast work RAM the same loop is its SRAM access, its load's internal cycle and a
// cycle a fetch: ldrb 1 + 5 + 1, five more instructions 1 each, the refill 2.
TEST(CycleModel, ByteLoopFromFastRamCosts15CyclesAPass) {
    const Figures one = RunByteLoop(1, kFastRamBegin);
    const Figures many = RunByteLoop(101, kFastRamBegin);
    EXPECT_EQ(one.cycles, 15 - 2);
    EXPECT_EQ(many.cycles - one.cycles, 100 * 15);
    EXPECT_EQ(many.takenBranches, 100);
    EXPECT_EQ(many.sramLoads, 101);
}

struct CostCase {
    const char* name;
    const char* line;    // one objdump line at 0x8000
    std::uint32_t at;    // where it runs: 0x8000 in ROM, or in the fast work RAM
    std::uint32_t base;  // r3 before it runs
    bool afterData;      // a data access came just before
    std::uint32_t next;  // where the next instruction runs; 0 for the one after it
    long cycles;
};

constexpr std::uint32_t kRom = 0x8000;
constexpr std::uint32_t kFast = kFastRamBegin + 0x100;

// From ROM: sequential fetch 3, non-sequential 5, refill 5 + 3, SRAM byte 5, work RAM 1,
// ROM word 5 + 3, one internal cycle for a load or a shift by a register. From the fast
// work RAM: 1 a fetch, sequential or not, and 2 for a refill into it; its own literals are
// work RAM.
const CostCase kCostCases[] = {
    {"add", "8000:\t1c58 \tadds\tr0, r3, #1", kRom, 0, false, 0, 3},
    {"add after a data access", "8000:\t1c58 \tadds\tr0, r3, #1", kRom, 0, true, 0, 5},
    {"SRAM byte store", "8000:\t7018 \tstrb\tr0, [r3, #0]", kRom, 0x0E004004, false, 0, 8},
    {"SRAM byte load", "8000:\t7818 \tldrb\tr0, [r3, #0]", kRom, 0x0E004004, false, 0, 9},
    {"work RAM word load", "8000:\t6818 \tldr\tr0, [r3, #0]", kRom, 0x02000000, false, 0, 5},
    {"literal pool load", "8000:\t4b01 \tldr\tr3, [pc, #4]", kRom, 0, false, 0, 12},
    {"taken branch", "8000:\te7fe \tb.n\t8000", kRom, 0, false, kRom, 11},
    {"shift by a register", "8000:\t4098 \tlsls\tr0, r3", kRom, 0, false, 0, 4},
    {"bl pair", "8000:\tf000 f802 \tbl\t8008", kRom, 0, false, 0x8008, 14},
    {"pop with pc", "8000:\tbd10 \tpop\t{r4, pc}", kRom, 0, false, 0x8100, 3 + 2 + 1 + 8},
    {"ROM to fast RAM", "8000:\t4718 \tbx\tr3", kRom, kFast, false, kFast, 3 + 2},
    {"fast: add", "8000:\t1c58 \tadds\tr0, r3, #1", kFast, 0, false, 0, 1},
    {"fast: add after a data access", "8000:\t1c58 \tadds\tr0, r3, #1", kFast, 0, true, 0, 1},
    {"fast: SRAM byte store", "8000:\t7018 \tstrb\tr0, [r3, #0]", kFast, 0x0E004004, false, 0, 6},
    {"fast: SRAM byte load", "8000:\t7818 \tldrb\tr0, [r3, #0]", kFast, 0x0E004004, false, 0, 7},
    {"fast: literal pool load", "8000:\t4b01 \tldr\tr3, [pc, #4]", kFast, 0, false, 0, 3},
    {"fast: taken branch", "8000:\te7fe \tb.n\t8000", kFast, 0, false, kFast, 3},
    {"fast: bl pair", "8000:\tf000 f802 \tbl\t8008", kFast, 0, false, kFast + 8, 4},
    {"fast to ROM", "8000:\t4770 \tbx\tlr", kFast, 0, false, kRom, 1 + 8},
};

TEST(CycleModel, InstructionCosts) {
    for (const CostCase& c : kCostCases) {
        SCOPED_TRACE(c.name);
        std::istringstream text(std::string("    ") + c.line + "\n");
        const Listing listing = ReadListing(text);
        const Instruction* insn = listing.At(0x8000);
        ASSERT_NE(insn, nullptr);
        CycleModel model(kMap);
        Step step;
        step.thumb = true;
        step.r[13] = 0x03007F00;  // the stack in work RAM
        if (c.afterData) {
            step.r[3] = 0x03000000;
            std::istringstream load("    7ffe:\t6818 \tldr\tr0, [r3, #0]\n");
            const Listing before = ReadListing(load);
            step.pc = c.at - 2;
            model.Execute(*before.At(0x7ffe), DataAccesses(*before.At(0x7ffe), step), step, c.at);
        }
        step.pc = c.at;
        step.r[3] = c.base;
        const std::uint32_t next =
            c.next != 0 ? c.next : c.at + static_cast<std::uint32_t>(insn->bytes);
        EXPECT_EQ(model.Execute(*insn, DataAccesses(*insn, step), step, next).cycles, c.cycles);
    }
}

// One thumb instruction of a qemu trace, with the registers the walker reads.
std::string entry(std::uint32_t pc, std::uint32_t r0, std::uint32_t r3, std::uint32_t lr) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Trace 0: 0x7f0000000000 [00000480/%08x/00000020/ff200000] \n"
                  "R00=%08x R01=00000000 R02=00000000 R03=%08x\n"
                  "R04=00000000 R05=00000000 R06=00000000 R07=00000000\n"
                  "R08=00000000 R09=00000000 R10=00000000 R11=00000000\n"
                  "R12=00000000 R13=03007f00 R14=%08x R15=%08x\n"
                  "PSR=00000030 ---T usr32\n",
                  pc, r0, r3, lr, pc);
    return std::string(text);
}

// The markers bound what is measured, and an access wider than a byte from the checked code
// is reported with where it ran.
TEST(WalkTrace, MeasuresBetweenMarkersAndReportsWideAccesses) {
    std::istringstream listingText(
        "00008000 <perma_bench_begin>:\n"
        "    8000:\t4770      \tbx\tlr\n"
        "00008002 <perma_bench_end>:\n"
        "    8002:\t4770      \tbx\tlr\n"
        "00008004 <store>:\n"
        "    8004:\t7018      \tstrb\tr0, [r3, #0]\n"
        "    8006:\t8018      \tstrh\tr0, [r3, #0]\n"
        "    8008:\t4770      \tbx\tlr\n");
    const Listing listing = ReadListing(listingText);
    // begin(2) returning to 0x8004, the two stores, then end(2).
    std::istringstream trace(entry(0x8000, 2, 0, 0x8005) + entry(0x8004, 0, 0x0E004010, 0) +
                             entry(0x8006, 0, 0x0E004010, 0) + entry(0x8008, 0, 0, 0x8003) +
                             entry(0x8002, 2, 0, 0));
    const TraceFigures figures =
        WalkTrace(trace, listing, kMap, {{0x8004, 0x800a}}, {0x0E004004, 0x0E004391});
    ASSERT_EQ(figures.operations.count(2), 1u);
    const Figures& f = figures.operations.at(2);
    EXPECT_EQ(f.instructions, 3);
    EXPECT_EQ(f.sramStores, 2);
    // strb 3 + 5, strh 5 + 10, bx lr 5 + refill 8
    EXPECT_EQ(f.cycles, 8 + 15 + 13);
    ASSERT_EQ(figures.violations.size(), 1u);
    EXPECT_EQ(figures.violations[0].where, "store+0x2");
    EXPECT_EQ(figures.violations[0].access.bytes, 2);
}

// Each call of a watched function counts from its entry until its caller runs again: the
// return and what it calls are in it, the call and what the caller does next are not, and
// a function that is not watched is not counted.
TEST(WalkTrace, CountsEachCallOfAWatchedFunction) {
    std::istringstream listingText(
        "00008000 <main>:\n"
        "    8000:\tf000 f806 \tbl\t8010 <lookup>\n"
        "    8004:\tf000 f808 \tbl\t8018 <leaf>\n"
        "    8008:\tf000 f802 \tbl\t8010 <lookup>\n"
        "    800c:\te7fe      \tb.n\t800c <main+0xc>\n"
        "00008010 <lookup>:\n"
        "    8010:\tb500      \tpush\t{lr}\n"
        "    8012:\tf000 f801 \tbl\t8018 <leaf>\n"
        "    8016:\tbd00      \tpop\t{pc}\n"
        "00008018 <leaf>:\n"
        "    8018:\t3001      \tadds\tr0, #1\n"
        "    801a:\t4770      \tbx\tlr\n");
    const Listing listing = ReadListing(listingText);
    // lookup, leaf, lookup; each pc with the link register it runs with.
    const std::uint32_t steps[][2] = {
        {0x8000, 0},      {0x8010, 0x8005}, {0x8012, 0x8005}, {0x8018, 0x8017}, {0x801a, 0x8017},
        {0x8016, 0x8017}, {0x8004, 0x8005}, {0x8018, 0x8009}, {0x801a, 0x8009}, {0x8008, 0x8009},
        {0x8010, 0x800d}, {0x8012, 0x800d}, {0x8018, 0x8017}, {0x801a, 0x8017}, {0x8016, 0x8017},
        {0x800c, 0x800d}, {0x800c, 0x800d}};
    std::string text;
    for (const auto& s : steps) {
        text += entry(s[0], 0, 0, s[1]);
    }
    std::istringstream trace(text);
    const TraceFigures figures =
        WalkTrace(trace, listing, kMap, {}, {0x0E004004, 0x0E004391}, {"lookup"});
    ASSERT_EQ(figures.calls.size(), 2u);
    for (const Call& call : figures.calls) {
        EXPECT_EQ(call.function, "lookup");
        // push, the bl pair, adds, bx lr, pop {pc}
        EXPECT_EQ(call.figures.instructions, 6);
        EXPECT_EQ(call.figures.takenBranches, 3);
        // push 3 + 1; bl 5 + 3 + 8; adds 3; bx 3 + 8; pop 3 + 1 + 1 + 8
        EXPECT_EQ(call.figures.cycles, 4 + 16 + 3 + 11 + 13);
    }
}

}  // namespace
