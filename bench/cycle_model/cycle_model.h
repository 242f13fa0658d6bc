// Cycle model of the handheld: an ARMv4T core running thumb code from slow ROM, with 8-bit
// backup SRAM and fast work RAM (default wait states).
//
// A thumb instruction fetched from ROM costs 3 cycles in sequence and 5 when it does not
// follow its predecessor in the fetch stream because a data access used the bus; a taken
// branch refills the pipeline for 5 + 3 more. An SRAM byte access costs 5, a ROM halfword
// 5 (a word 5 + 3), work RAM 1 a word. Loads take one internal cycle more, as do shifts by
// a register; a multiply takes 1 to 4 by the size of its multiplier.
#pragma once

#include <cstdint>
#include <vector>

#include "data_access.h"
#include "listing.h"
#include "perma_layout.h"
#include "qemu_trace.h"

namespace cycle_model {

struct MemoryMap {
    std::uint32_t romBegin, romEnd;    // code and constants
    std::uint32_t sramBegin, sramEnd;  // backup SRAM
    bool InSram(const DataAccess& a) const {
        return a.address + static_cast<std::uint32_t>(a.bytes) > sramBegin && a.address < sramEnd;
    }
    bool InRom(const DataAccess& a) const { return a.address >= romBegin && a.address < romEnd; }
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
    // One executed instruction; `taken` when the next one is not the one after it.
    Figures Execute(const Instruction& insn, const std::vector<DataAccess>& accesses,
                    const Step& before, bool taken);

  private:
    int DataCycles(const DataAccess& a) const;
    MemoryMap map_;
    bool afterData_ = false;  // the bus last carried data: the next fetch is not sequential
};

}  // namespace cycle_model
