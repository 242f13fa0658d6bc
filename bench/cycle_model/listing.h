// The disassembly of a linked program (objdump -d): each instruction by its address, and
// each function's address by its name.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>

namespace cycle_model {

struct Instruction {
    int bytes;             // 2 or 4 (a thumb bl pair, or ARM code)
    std::string mnemonic;  // "ldrb", "bne.n", ...
    std::string operands;  // "r3, [r0, #0]", without the trailing comment
};

struct Listing {
    std::map<std::uint32_t, Instruction> instructions;
    std::map<std::string, std::uint32_t> functions;

    const Instruction* At(std::uint32_t address) const;
};

Listing ReadListing(std::istream& in);

}  // namespace cycle_model
