// Addresses and widths of the data accesses worked out from the disassembly.
#include "data_access.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace cycle_model;

// One disassembled instruction and the accesses it must give, in the order DataAccesses returns
// them; an empty list means it touches no data memory.
struct AccessCase {
    const char* line;  // an objdump line at 0x8002
    std::vector<DataAccess> expected;
};

// Before each: r1 = 0x0E004000, r2 = 8, r3 = 0x02000010, sp = 0x03007F00.
const AccessCase kAccessCases[] = {
    {"ldrb\tr0, [r1, #4]", {{0x0E004004, 1, true}}},
    {"strb\tr0, [r1]", {{0x0E004000, 1, false}}},
    {"strh\tr0, [r1, r2]", {{0x0E004008, 2, false}}},
    {"ldrsh\tr0, [r1, r2]", {{0x0E004008, 2, true}}},
    {"ldr\tr0, [r1, #8]", {{0x0E004008, 4, true}}},
    // pc reads as the instruction plus 4, rounded down to a word
    {"ldr\tr0, [pc, #8]\t@ (8010 <f+0x10>)", {{0x8004 + 8, 4, true}}},
    {"str\tr0, [sp, #4]", {{0x03007F04, 4, false}}},
    {"push\t{r4, r5, lr}",
     {{0x03007EF4, 4, false}, {0x03007EF8, 4, false}, {0x03007EFC, 4, false}}},
    {"pop\t{r4, pc}", {{0x03007F00, 4, true}, {0x03007F04, 4, true}}},
    {"stmia\tr3!, {r4, r6, r7}",
     {{0x02000010, 4, false}, {0x02000014, 4, false}, {0x02000018, 4, false}}},
    {"ldmia\tr1!, {r0-r2}", {{0x0E004000, 4, true}, {0x0E004004, 4, true}, {0x0E004008, 4, true}}},
    {"adds\tr0, r1, r2", {}},
    {"bl\t8000 <f>", {}},
};

TEST(DataAccess, FromDisassemblyAndRegisters) {
    for (const AccessCase& c : kAccessCases) {
        SCOPED_TRACE(c.line);
        // The encoding column is 0000 in each case, so differences between the results can come
        // only from the mnemonic and operand text.
        std::istringstream text(std::string("    8002:\t0000      \t") + c.line + "\n");
        const Listing listing = ReadListing(text);
        const Instruction* insn = listing.At(0x8002);
        ASSERT_NE(insn, nullptr);
        Step step;
        // The pc-relative case depends on this address: 0x8002 + 4 is 0x8006, which rounds down to
        // 0x8004, and the offset 8 then gives 0x800C.
        step.pc = 0x8002;
        step.thumb = true;
        step.r[1] = 0x0E004000;
        step.r[2] = 8;
        step.r[3] = 0x02000010;
        // Push stores below this value: three registers take 12 bytes, so the lowest lands at
        // 0x03007EF4, while pop reads upwards from 0x03007F00 itself.
        step.r[13] = 0x03007F00;
        const std::vector<DataAccess> got = DataAccesses(*insn, step);
        // The sizes must agree before the loop indexes both lists with the same k.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].address, c.expected[k].address) << k;
            EXPECT_EQ(got[k].bytes, c.expected[k].bytes) << k;
            EXPECT_EQ(got[k].load, c.expected[k].load) << k;
        }
    }
}

}  // namespace

namespace {

struct ReachCase {
    const char* line;
    bool reaches;  // may reach memory other than the stack and the literal pool
};

// The base register decides: sp and pc give false, while any other base gives true because its
// value is unknown until the code runs. ReachesData gets no Step, so it has to answer from the
// instruction alone.
const ReachCase kReachCases[] = {
    {"strb\tr0, [r1, #4]", true}, {"ldr\tr0, [r3, r2]", true},  {"stmia\tr3!, {r4, r6}", true},
    {"ldr\tr0, [sp, #4]", false}, {"ldr\tr3, [pc, #8]", false}, {"push\t{r4, lr}", false},
    {"pop\t{r4, pc}", false},     {"adds\tr0, r1, r2", false},
};

TEST(DataAccess, WhichInstructionsMayReachBackupMemory) {
    for (const ReachCase& c : kReachCases) {
        std::istringstream text(std::string("    8002:\t0000      \t") + c.line + "\n");
        const Listing listing = ReadListing(text);
        ASSERT_NE(listing.At(0x8002), nullptr) << c.line;
        EXPECT_EQ(ReachesData(*listing.At(0x8002)), c.reaches) << c.line;
    }
}

}  // namespace
