/*
 * Turns disassembly text into two maps, instructions by address and function addresses by name.
 * ReadListing offers each line first as a function label and then as an instruction, and lines
 * that are neither are dropped. Addresses are checked to be hex before they are converted, since
 * std::stoul throws on text it cannot read.
 */
#include "listing.h"

#include <cctype>

namespace cycle_model {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsHex(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// "00008a2c <_ZN6CPerma11BadChecksumEv>:"
bool ReadFunctionLabel(const std::string& line, Listing& listing) {
    const auto open = line.find(" <");
    if (open == std::string::npos || line.size() < 3 || line.compare(line.size() - 2, 2, ">:")) {
        return false;
    }
    const std::string address = line.substr(0, open);
    if (!IsHex(address)) {
        return false;
    }
    // The 4 is the " <" before the name and the ">:" after it: "00008a2c <main>:" has 16
    // characters with open at 8, which leaves 4 for "main".
    const std::string name = line.substr(open + 2, line.size() - open - 4);
    listing.functions[name] = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    return true;
}

// "    8a2c:\t7803      \tldrb\tr3, [r0, #0]\t@ comment"
void ReadInstructionLine(const std::string& line, Listing& listing) {
    const auto colon = line.find(":\t");
    if (colon == std::string::npos) {
        return;
    }
    const std::string address = Trimmed(line.substr(0, colon));
    if (!IsHex(address)) {
        return;
    }
    const auto rawEnd = line.find('\t', colon + 2);
    if (rawEnd == std::string::npos) {
        return;
    }
    // Two hex digits make a byte, and spaces are not counted: "7803" gives 2 bytes and "f000 f801"
    // gives 4.
    int digits = 0;
    for (std::size_t k = colon + 2; k < rawEnd; ++k) {
        digits += std::isxdigit(static_cast<unsigned char>(line[k])) ? 1 : 0;
    }
    std::string rest = line.substr(rawEnd + 1);
    // The comment goes before the operands are split off, so that later searches of them, such as
    // for '#' or '[', see only the instruction.
    const auto comment = rest.find('@');
    if (comment != std::string::npos) {
        rest = rest.substr(0, comment);
    }
    // An instruction without operands has no tab here; the whole rest is then its mnemonic.
    const auto tab = rest.find('\t');
    Instruction insn{digits / 2, Trimmed(rest.substr(0, tab)),
                     tab == std::string::npos ? "" : Trimmed(rest.substr(tab + 1))};
    // Literal pool words and padding are data, never executed.
    if (insn.mnemonic.empty() || insn.mnemonic[0] == '.') {
        return;
    }
    listing.instructions[static_cast<std::uint32_t>(std::stoul(address, nullptr, 16))] = insn;
}

}  // namespace

// Gives null for an address that holds no instruction, pool words included. The pointer leads into
// the map, so it must not outlive the listing.
const Instruction* Listing::At(std::uint32_t address) const {
    const auto it = instructions.find(address);
    return it == instructions.end() ? nullptr : &it->second;
}

Listing ReadListing(std::istream& in) {
    Listing listing;
    std::string line;
    while (std::getline(in, line)) {
        if (!ReadFunctionLabel(line, listing)) {
            ReadInstructionLine(line, listing);
        }
    }
    return listing;
}

}  // namespace cycle_model
