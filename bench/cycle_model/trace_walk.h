// Walks a trace: model figures for each marked operation and for each call of the watched
// functions, and every access the code of one archive makes to backup SRAM that is not a
// single byte inside the store's window.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "cycle_model.h"
#include "link_map.h"
#include "listing.h"

namespace cycle_model {

// The device program marks each measured operation by calling perma_bench_begin(index)
// before it and perma_bench_end(index) after it.
constexpr const char* kBeginMarker = "perma_bench_begin";
constexpr const char* kEndMarker = "perma_bench_end";

struct Window {
    std::uint32_t begin, end;  // the bytes the store may touch
};

struct Violation {
    std::uint32_t pc;
    std::string where;  // function+offset
    std::string instruction;
    DataAccess access;
};

// A byte stored to backup memory, at its image offset.
struct ImageStore {
    int offset;
    int value;
    bool operator==(const ImageStore& o) const { return offset == o.offset && value == o.value; }
};

// One call of a watched function: from its first instruction until its caller runs again,
// the return included and the call instruction not.
struct Call {
    std::string function;
    Figures figures;
};

struct TraceFigures {
    std::map<int, Figures> operations;              // by the index the program gave
    std::vector<Call> calls;                        // in the order they ran
    std::map<int, std::vector<ImageStore>> stores;  // each operation's byte stores, in order
    std::vector<Violation> violations;
    long steps = 0;
    long unknownSteps = 0;  // not in the listing
    // Loads and stores of the checked code that never ran, so the check says nothing of them.
    std::vector<std::string> notRun;
};

struct CodeRange {
    std::uint32_t begin, end;
};

// The code ranges of the archive's text sections.
std::vector<CodeRange> ArchiveCode(const std::vector<InputSection>& sections,
                                   const std::string& archive);

TraceFigures WalkTrace(std::istream& trace, const Listing& listing, const MemoryMap& map,
                       const std::vector<CodeRange>& checked, const Window& window,
                       const std::vector<std::string>& watched = {});

// "_ZN6CPerma11BadChecksumEv+0x6"
std::string FunctionAt(const Listing& listing, std::uint32_t address);

}  // namespace cycle_model
