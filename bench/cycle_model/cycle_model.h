// Cycle model of the handheld: an ARMv4T core running thumb code from slow ROM, with 8-bit
// backup SRAM and fast work RAM (default wait states).
//
// A thumb instruction fetched from ROM costs 3 cycles in sequence and 5 when it does not
// follow its predecessor in the fetch stream because a data access used the bus; a taken
// branch refills the pipeline for 5 + 3 more. An SRAM byte access costs 5, a ROM halfword
// 5 (a word 5 + 3), work RAM 1 a word. Code placed in the fast work RAM is fetched as its
// data is read, 1 a fetch, sequential or not, and a refill into it costs 2. Loads take one
// internal cycle more, as do shifts by a register; a multiply takes 1 to 4 by the size of
// its multiplier.
#pragma once

#include <cstdint>
#include <vector>

#include "data_access.h"
#include "listing.h"
#include "perma_layout.h"
#include "qemu_trace.h"

namespace cycle_model {

// The fast on-chip work RAM, 32 KiB, where firmware places its hot code.
constexpr std::uint32_t kFastRamBegin = 0x03000000;
constexpr std::uint32_t kFastRamEnd = 0x03008000;

struct MemoryMap {
    std::uint32_t romBegin, romEnd;    // code and constants
    std::uint32_t sramBegin, sramEnd;  // backup SRAM
    bool InSram(const DataAccess& a) const {
        return a.address + static_cast<std::uint32_t>(a.bytes) > sramBegin && a.address < sramEnd;
    }
    bool InRom(const DataAccess& a) const { return a.address >= romBegin && a.address < romEnd; }
    static bool InFastRam(std::uint32_t address) {
        return address >= kFastRamBegin && address < kFastRamEnd;
    }
};

constexpr std::uint32_t kSramBegin = perma_layout::kBackupAddress;
constexpr std::uint32_t kSramEnd = perma_layout::kBackupAddress + perma_layout::kBackupSize;

struct Figures {
    long instructions = 0;  // thumb instructions: a bl pair counts two
    long cycles = 0;
    long takenBranches = 0;
    long sramLoads = 0;
    long sramStores = 0;
    Figures& operator+=(const Figures& o);
};

class CycleModel {
  public:
    explicit CycleModel(const MemoryMap& map) : map_(map) {}
    // One executed instruction, and where the next one is: a taken branch when it is not
    // the one after it.
    Figures Execute(const Instruction& insn, const std::vector<DataAccess>& accesses,
                    const Step& before, std::uint32_t next);

  private:
    int DataCycles(const DataAccess& a) const;
    MemoryMap map_;
    bool afterData_ = false;  // the bus last carried data: the next fetch is not sequential
};

}  // namespace cycle_model
