#include "cycle_model.h"

#include <string>

namespace cycle_model {

namespace {

constexpr int kSequentialFetch = 3;
constexpr int kNonSequentialFetch = 5;
constexpr int kRefill = kNonSequentialFetch + kSequentialFetch;
constexpr int kSramByte = 5;
constexpr int kWorkRamAccess = 1;
// Code in the fast work RAM: each fetch is a work RAM access, and a refill two of them.
constexpr int kFastFetch = kWorkRamAccess;
constexpr int kFastRefill = 2 * kFastFetch;
constexpr int kLoadInternal = 1;

bool IsShift(const std::string& m) {
    return m == "lsls" || m == "lsrs" || m == "asrs" || m == "rors" || m == "lsl" || m == "lsr" ||
           m == "asr" || m == "ror";
}

// ARM7 multiplies take one internal cycle for each byte of the multiplier that is not all
// sign bits, at least one.
int MultiplyCycles(std::uint32_t multiplier) {
    // Tests what is left above each byte: 0x1234 leaves 0x12 after 8 bits and nothing after 16, so
    // it takes 2 cycles, while 0xFFFFFF80 leaves only sign bits and takes 1.
    int cycles = 1;
    for (int shift = 8; shift < 32; shift += 8) {
        const std::uint32_t top = multiplier >> shift;
        const std::uint32_t allOnes = 0xFFFFFFFFu >> shift;
        if (top != 0 && top != allOnes) {
            ++cycles;
        }
    }
    return cycles;
}

int RegisterOperand(const std::string& operands, int which) {
    std::size_t at = 0;
    for (int k = 0; k < which; ++k) {
        at = operands.find(',', at);
        if (at == std::string::npos) {
            return -1;
        }
        ++at;
    }
    while (at < operands.size() && operands[at] == ' ') {
        ++at;
    }
    if (at + 1 < operands.size() && operands[at] == 'r') {
        return std::stoi(operands.substr(at + 1));
    }
    return -1;
}

}  // namespace

Figures& Figures::operator+=(const Figures& o) {
    instructions += o.instructions;
    cycles += o.cycles;
    takenBranches += o.takenBranches;
    sramLoads += o.sramLoads;
    sramStores += o.sramStores;
    return *this;
}

int CycleModel::DataCycles(const DataAccess& a) const {
    if (map_.InSram(a)) {
        return kSramByte * a.bytes;
    }
    if (map_.InRom(a)) {
        return a.bytes == 4 ? kRefill : kNonSequentialFetch;
    }
    return kWorkRamAccess;
}

Figures CycleModel::Execute(const Instruction& insn, const std::vector<DataAccess>& accesses,
                            const Step& before, std::uint32_t next) {
    Figures f;
    const std::string m = BaseMnemonic(insn);
    const bool taken = next != before.pc + static_cast<std::uint32_t>(insn.bytes);
    const bool thumbPair = before.thumb && insn.bytes == 4;  // bl: two thumb instructions
    f.instructions = thumbPair ? 2 : 1;
    if (MemoryMap::InFastRam(before.pc)) {
        // A 32-bit bus: an ARM instruction is one fetch, a bl pair two.
        f.cycles = thumbPair ? 2 * kFastFetch : kFastFetch;
    } else {
        // An ARM instruction is two halfwords from the 16-bit ROM.
        const int fetch = afterData_ ? kNonSequentialFetch : kSequentialFetch;
        f.cycles = fetch + (thumbPair || !before.thumb ? kSequentialFetch : 0);
    }
    bool load = false;
    for (const DataAccess& a : accesses) {
        f.cycles += DataCycles(a);
        load = load || a.load;
        if (map_.InSram(a)) {
            (a.load ? f.sramLoads : f.sramStores)++;
        }
    }
    if (load) {
        f.cycles += kLoadInternal;
    }
    if (IsShift(m) && insn.operands.find('#') == std::string::npos) {
        f.cycles += 1;
    }
    if (m == "muls" || m == "mul") {
        const int multiplier = RegisterOperand(insn.operands, 0);
        f.cycles += MultiplyCycles(multiplier >= 0 ? before.r[multiplier] : 0xFFFFFFFFu - 1);
    }
    if (taken) {
        f.cycles += MemoryMap::InFastRam(next) ? kFastRefill : kRefill;
        f.takenBranches = 1;
    }
    afterData_ = !accesses.empty() && !taken;
    return f;
}

}  // namespace cycle_model
