/*
 * Replays an instruction trace against a listing, charging each step's model figures to the marked
 * operation and the watched call it belongs to, and checking the data accesses of chosen code
 * ranges. ArchiveCode supplies such ranges from the link map's sections. WalkTrace then reads the
 * trace step by step, keeping the previous step in hand because the model needs the pc that
 * followed it. FunctionAt turns addresses into readable places for the reports.
 */
#include "trace_walk.h"

#include <cstdio>
#include <set>

#include "data_access.h"
#include "qemu_trace.h"

namespace cycle_model {

namespace {

bool InRanges(const std::vector<CodeRange>& ranges, std::uint32_t pc) {
    for (const CodeRange& r : ranges) {
        if (pc >= r.begin && pc < r.end) {
            return true;
        }
    }
    return false;
}

// A name absent from the listing gives an odd address, which no halfword-aligned instruction has,
// so the marker tests in WalkTrace then never match.
std::uint32_t Marker(const Listing& listing, const char* name) {
    const auto it = listing.functions.find(name);
    return it == listing.functions.end() ? 0xFFFFFFFFu : it->second;
}

}  // namespace

std::vector<CodeRange> ArchiveCode(const std::vector<InputSection>& sections,
                                   const std::string& archive) {
    std::vector<CodeRange> ranges;
    for (const InputSection& s : sections) {
        // The prefix test also takes per-function sections such as .text.foo, and empty sections
        // are dropped as they hold no code.
        if (s.bytes != 0 && s.name.compare(0, 5, ".text") == 0 && FromArchive(s, archive)) {
            ranges.push_back({s.address, s.address + s.bytes});
        }
    }
    return ranges;
}

// Picks the highest function start not above the address, without checking where that function
// ends. With no such function the base stays 0, so 0x40 gives "?+0x40".
std::string FunctionAt(const Listing& listing, std::uint32_t address) {
    std::string best = "?";
    std::uint32_t bestAt = 0;
    for (const auto& f : listing.functions) {
        if (f.second <= address && f.second >= bestAt) {
            best = f.first;
            bestAt = f.second;
        }
    }
    char offset[16];
    std::snprintf(offset, sizeof offset, "+0x%x", static_cast<unsigned>(address - bestAt));
    return best + offset;
}

TraceFigures WalkTrace(std::istream& trace, const Listing& listing, const MemoryMap& map,
                       const std::vector<CodeRange>& checked, const Window& window,
                       const std::vector<std::string>& watched) {
    TraceFigures out;
    std::map<std::uint32_t, std::string> entries;  // of the watched functions
    for (const std::string& name : watched) {
        const auto it = listing.functions.find(name);
        if (it != listing.functions.end()) {
            entries[it->second] = name;
        }
    }
    CycleModel model(map);
    const std::uint32_t begin = Marker(listing, kBeginMarker);
    const std::uint32_t end = Marker(listing, kEndMarker);
    TraceReader reader(trace);

    int operation = -1;          // being measured
    int armed = -1;              // begin marker entered, not yet returned
    std::uint32_t resumeAt = 0;  // where the begin marker returns to
    bool havePrevious = false;
    Step previous;
    const Instruction* previousInsn = nullptr;
    std::vector<DataAccess> previousAccesses;
    int previousOperation = -1;
    int call = -1;  // index into out.calls
    std::uint32_t callReturn = 0;
    int previousCall = -1;

    std::set<std::uint32_t> ran;  // instructions of the checked code
    Step step;
    while (reader.Next(step)) {
        ++out.steps;
        // Every instruction goes through the model, so that the bus state at the start of
        // an operation is what the code before it left.
        if (havePrevious && previousInsn != nullptr) {
            // step.pc shows where control went after the previous instruction. The trace's last
            // step has no successor, so it is counted in steps but gets no figures.
            const Figures f = model.Execute(*previousInsn, previousAccesses, previous, step.pc);
            if (previousOperation >= 0) {
                out.operations[previousOperation] += f;
            }
            if (previousCall >= 0) {
                out.calls[static_cast<std::size_t>(previousCall)].figures += f;
            }
        }
        // Closing before looking for an entry lets one step end a call and start the next. While a
        // call is open, watched functions it enters get no entry of their own; their cost stays in
        // the outer call.
        if (call >= 0 && step.pc == callReturn) {
            call = -1;
        }
        if (call < 0) {
            const auto entry = entries.find(step.pc);
            if (entry != entries.end()) {
                out.calls.push_back({entry->second, {}});
                call = static_cast<int>(out.calls.size()) - 1;
                // Bit 0 of the link register is the Thumb state flag, not part of the address:
                // 0x12D returns to 0x12C.
                callReturn = step.r[14] & ~1u;
            }
        }
        if (step.pc == begin) {
            armed = static_cast<int>(step.r[0]);
            resumeAt = step.r[14] & ~1u;
        } else if (armed >= 0 && step.pc == resumeAt) {
            operation = armed;
            armed = -1;
            out.operations[operation];  // an empty operation still shows
        }
        // Cleared on the marker's first instruction, so its body is not charged, but the call
        // instruction that led here still is.
        if (step.pc == end) {
            operation = -1;
        }

        const Instruction* insn = listing.At(step.pc);
        std::vector<DataAccess> accesses;
        if (insn == nullptr) {
            ++out.unknownSteps;
        } else {
            accesses = DataAccesses(*insn, step);
            if (InRanges(checked, step.pc)) {
                ran.insert(step.pc);
            }
            for (const DataAccess& a : accesses) {
                // Taken from any code, not just the checked ranges. Storing 1500 as a byte records
                // 1500 & 0xFF = 220.
                if (operation >= 0 && !a.load && a.bytes == 1 && map.InSram(a)) {
                    out.stores[operation].push_back({static_cast<int>(a.address - window.begin),
                                                     static_cast<int>(a.stored & 0xFF)});
                }
            }
            if (InRanges(checked, step.pc)) {
                for (const DataAccess& a : accesses) {
                    const bool inWindow =
                        a.address >= window.begin &&
                        a.address + static_cast<std::uint32_t>(a.bytes) <= window.end;
                    // Loads count as well as stores. A byte at window.end - 1 passes; one at
                    // window.end, or a halfword anywhere in backup SRAM, is reported.
                    if (map.InSram(a) && (a.bytes != 1 || !inWindow)) {
                        out.violations.push_back({step.pc, FunctionAt(listing, step.pc),
                                                  insn->mnemonic + " " + insn->operands, a});
                    }
                }
            }
        }
        previous = step;
        previousInsn = insn;
        previousAccesses = accesses;
        // Saved after the marker and call tests, so the next iteration charges this step to what
        // was current when it ran, even if that step changes it.
        previousOperation = operation;
        previousCall = call;
        havePrevious = true;
    }
    for (const auto& [pc, insn] : listing.instructions) {
        if (InRanges(checked, pc) && ReachesData(insn) && ran.count(pc) == 0) {
            out.notRun.push_back(FunctionAt(listing, pc) + " (" + insn.mnemonic + " " +
                                 insn.operands + ")");
        }
    }
    return out;
}

}  // namespace cycle_model
