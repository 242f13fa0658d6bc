// The data accesses an executed instruction makes: addresses and widths, worked out from
// its disassembly and the registers before it ran.
#pragma once

#include <cstdint>
#include <vector>

#include "listing.h"
#include "qemu_trace.h"

namespace cycle_model {

struct DataAccess {
    std::uint32_t address;
    int bytes;  // 1, 2 or 4
    bool load;
    std::uint32_t stored = 0;  // a single store's register, whose low bytes it stores
};

// Loads and stores of one instruction in the order it makes them; empty for any other.
std::vector<DataAccess> DataAccesses(const Instruction& insn, const Step& before);

// Whether the instruction may reach memory other than the stack and the literal pool: a
// load or store through any other base register.
bool ReachesData(const Instruction& insn);

// The mnemonic without its width suffix: "bne.n" -> "bne".
std::string BaseMnemonic(const Instruction& insn);

}  // namespace cycle_model
