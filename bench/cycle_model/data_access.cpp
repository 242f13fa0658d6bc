/*
 * Works out which memory an instruction touches from its disassembly text and the registers before
 * it ran. DataAccesses first tries the single loads and stores of the table, whose address
 * SingleAddress computes, and then the block forms, whose address comes from a base register and
 * the number of registers in the braces. ReachesData needs no register values, so it can also be
 * asked about an instruction that never ran. Text that cannot be resolved gives no access instead
 * of an error.
 */
#include "data_access.h"

#include <cstdlib>
#include <string>

namespace cycle_model {

namespace {

struct SingleForm {
    const char* mnemonic;
    int bytes;
    bool load;
};

constexpr SingleForm kSingleForms[] = {
    {"ldr", 4, true},   {"ldrb", 1, true}, {"ldrh", 2, true},  {"ldrsb", 1, true},
    {"ldrsh", 2, true}, {"str", 4, false}, {"strb", 1, false}, {"strh", 2, false},
};

// r0..r15 and the names objdump gives some of them; -1 for anything else.
int RegisterIndex(const std::string& name) {
    struct Alias {
        const char* name;
        int index;
    };
    constexpr Alias kAliases[] = {{"sb", 9},  {"sl", 10}, {"fp", 11}, {"ip", 12},
                                  {"sp", 13}, {"lr", 14}, {"pc", 15}};
    for (const Alias& a : kAliases) {
        if (name == a.name) {
            return a.index;
        }
    }
    if (name.size() >= 2 && name[0] == 'r') {
        const int index = std::atoi(name.c_str() + 1);
        // Callers index the step's registers with any result that is not negative, so a number
        // past 15 must give -1 too.
        return index >= 0 && index < 16 ? index : -1;
    }
    return -1;
}

// Drops the write-back mark along with the spaces, so that "r0!" is looked up as r0.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '!')) {
        text.erase(0, 1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '!')) {
        text.pop_back();
    }
    return text;
}

// Registers named in "{r1, r4-r7, lr}", as a count.
int RegisterCount(const std::string& operands) {
    const auto open = operands.find('{');
    const auto close = operands.find('}', open);
    if (open == std::string::npos || close == std::string::npos) {
        return 0;
    }
    const std::string list = operands.substr(open + 1, close - open - 1);
    int count = 0;
    std::size_t start = 0;
    // The bound includes the end of the list, so the last item, which has no comma after it, is
    // still read; an empty item adds nothing.
    while (start <= list.size()) {
        auto comma = list.find(',', start);
        if (comma == std::string::npos) {
            comma = list.size();
        }
        const std::string item = Trimmed(list.substr(start, comma - start));
        const auto dash = item.find('-');
        if (dash != std::string::npos) {
            // Both ends belong to a range: r4-r7 gives 7 - 4 + 1 = 4, so "{r1, r4-r7, lr}" comes
            // to 6.
            count += RegisterIndex(Trimmed(item.substr(dash + 1))) -
                     RegisterIndex(Trimmed(item.substr(0, dash))) + 1;
        } else if (!item.empty()) {
            ++count;
        }
        start = comma + 1;
    }
    return count;
}

// Address of "[rN, #imm]", "[rN, rM]" or "[rN]" (a post-index "[rN], #imm" uses rN).
bool SingleAddress(const std::string& operands, const Step& before, std::uint32_t& address) {
    const auto open = operands.find('[');
    const auto close = operands.find(']', open);
    if (open == std::string::npos || close == std::string::npos) {
        return false;
    }
    // Text after the closing bracket is ignored, which is what leaves a post-index form at its
    // base address.
    const std::string inside = operands.substr(open + 1, close - open - 1);
    const auto comma = inside.find(',');
    const int base = RegisterIndex(Trimmed(inside.substr(0, comma)));
    if (base < 0) {
        return false;
    }
    // A pc-relative load sees the word-aligned address of the instruction plus 4 (thumb)
    // or plus 8 (ARM).
    std::uint32_t value = before.r[base];
    if (base == 15) {
        // In thumb code at 0x8a2e, adding 4 gives 0x8a32, which is rounded down to 0x8a30.
        value = before.thumb ? ((before.pc + 4) & ~3u) : before.pc + 8;
    }
    std::uint32_t offset = 0;
    if (comma != std::string::npos) {
        const std::string index = Trimmed(inside.substr(comma + 1));
        if (!index.empty() && index[0] == '#') {
            // Base 0 reads both decimal and 0x forms. A negative offset becomes a large unsigned
            // value, and the 32-bit sum below wraps round to the lower address.
            offset = static_cast<std::uint32_t>(std::strtol(index.c_str() + 1, nullptr, 0));
        } else {
            const int reg = RegisterIndex(index);
            if (reg < 0) {
                return false;
            }
            offset = before.r[reg];
        }
    }
    address = value + offset;
    return true;
}

}  // namespace

// The tables and comparisons match whole mnemonics, so a suffix left on, as in "ldr.n", would make
// a load look like no access.
std::string BaseMnemonic(const Instruction& insn) {
    const auto dot = insn.mnemonic.find('.');
    return dot == std::string::npos ? insn.mnemonic : insn.mnemonic.substr(0, dot);
}

bool ReachesData(const Instruction& insn) {
    const std::string m = BaseMnemonic(insn);
    // Push and pop match neither these prefixes nor the table, so they count as stack use and give
    // false.
    bool memory = m.compare(0, 3, "ldm") == 0 || m.compare(0, 3, "stm") == 0;
    for (const SingleForm& form : kSingleForms) {
        memory = memory || m == form.mnemonic;
    }
    if (!memory) {
        return false;
    }
    // A single form names its base inside the brackets, a block form before the first comma, as in
    // "r0!, {r1, r2}".
    const auto open = insn.operands.find('[');
    const std::string base =
        open == std::string::npos
            ? Trimmed(insn.operands.substr(0, insn.operands.find(',')))
            : Trimmed(insn.operands.substr(open + 1,
                                           insn.operands.find_first_of(",]", open) - open - 1));
    return base != "sp" && base != "pc";
}

std::vector<DataAccess> DataAccesses(const Instruction& insn, const Step& before) {
    std::vector<DataAccess> accesses;
    const std::string m = BaseMnemonic(insn);
    for (const SingleForm& form : kSingleForms) {
        if (m == form.mnemonic) {
            std::uint32_t address = 0;
            if (SingleAddress(insn.operands, before, address)) {
                // The first operand is the register a store writes out; a load, or a name that is
                // not a register, records 0.
                const int reg =
                    RegisterIndex(Trimmed(insn.operands.substr(0, insn.operands.find(','))));
                const std::uint32_t stored = form.load || reg < 0 ? 0 : before.r[reg];
                accesses.push_back({address, form.bytes, form.load, stored});
            }
            // A single form ends here even when its address could not be read; the list is then
            // empty.
            return accesses;
        }
    }
    const int count = RegisterCount(insn.operands);
    const std::uint32_t sp = before.r[13];
    std::uint32_t first = 0;
    bool load = false;
    if (m == "push" || m == "stmdb" || m == "stmfd") {
        const int base =
            m == "push" ? 13
                        : RegisterIndex(Trimmed(insn.operands.substr(0, insn.operands.find(','))));
        // A descending store fills the words just below the old base: with sp at 0x1000 and two
        // registers, first is 0xFF8 and the words are at 0xFF8 and 0xFFC.
        first = (base < 0 ? sp : before.r[base]) - 4u * static_cast<std::uint32_t>(count);
    } else if (m == "pop") {
        first = sp;
        load = true;
    } else if (m == "ldm" || m == "ldmia" || m == "ldmfd" || m == "stm" || m == "stmia" ||
               m == "stmea") {
        const int base = RegisterIndex(Trimmed(insn.operands.substr(0, insn.operands.find(','))));
        if (base < 0) {
            return accesses;
        }
        first = before.r[base];
        load = m[0] == 'l';
    } else {
        return accesses;
    }
    // Words go upwards from the lowest address for loads and stores alike. Block stores do not
    // record their values, so stored stays 0.
    for (int k = 0; k < count; ++k) {
        accesses.push_back({first + 4u * static_cast<std::uint32_t>(k), 4, load, 0});
    }
    return accesses;
}

}  // namespace cycle_model
