// perma_cycles: figures of the store on the handheld, from an emulator trace and a link map.
//
//   perma_cycles bench --listing L --trace T --ops OPS --map MAP --archive libperma.a
//       model figures of each operation the device program marked, against its goals, and
//       the access check of the archive's code
//   perma_cycles check --listing L --trace T --map MAP --archive libX.a
//       the access check alone: every backup SRAM access of the archive's code must be a
//       single byte inside the image window
//   perma_cycles store-code --map MAP --archive libperma.a --goal BYTES
//       bytes of code and constants the archive put into a firmware
//   perma_cycles calls --listing L --trace T --map MAP --functions F1,F2,...
//       figures of every call of the named functions, in the order they ran, and their
//       code bytes
//
// Exit status 0 when every figure is within its goal and no access is wider than a byte,
// 1 otherwise, 2 for unusable arguments or files.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cycle_model.h"
#include "link_map.h"
#include "listing.h"
#include "trace_walk.h"

namespace {

using namespace cycle_model;

constexpr Window kImageWindow{kSramBegin + perma_layout::kImageStart,
                              kSramBegin + perma_layout::kImageStart + perma_layout::kImageSize};
constexpr int kSramCyclesPerAccess = 5;  // the floor: the bus cycles of the SRAM accesses

struct Options {
    std::string command;
    std::map<std::string, std::string> values;
    std::string Get(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? "" : it->second;
    }
};

bool ParseOptions(int argc, char** argv, Options& options) {
    if (argc < 2) {
        return false;
    }
    options.command = argv[1];
    for (int k = 2; k + 1 < argc; k += 2) {
        if (std::string(argv[k]).compare(0, 2, "--") != 0) {
            return false;
        }
        options.values[argv[k] + 2] = argv[k + 1];
    }
    return argc % 2 == 0;
}

// One measured operation as the device program lists it: "op <index> <name> <cycle goal>
// <SRAM read goal>", a goal of -1 meaning none; then, when the stores it must make are
// known, one line "store <image offset> <value>" each, in order.
struct Operation {
    int index;
    std::string name;
    long cycleGoal;
    long readGoal;
    std::vector<ImageStore> stores;
};

std::vector<Operation> ReadOperations(std::istream& in) {
    std::vector<Operation> ops;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        Operation op{};
        ImageStore store{};
        if (!(words >> tag)) {
            continue;
        }
        if (tag == "op" && words >> op.index >> op.name >> op.cycleGoal >> op.readGoal) {
            ops.push_back(op);
        } else if (tag == "store" && !ops.empty() && words >> store.offset >> store.value) {
            ops.back().stores.push_back(store);
        }
    }
    return ops;
}

std::string WithCommas(long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return value < 0 ? "-" + digits : digits;
}

std::string Goal(long figure, long goal, bool& over) {
    if (goal < 0) {
        return "";
    }
    over = over || figure > goal;
    return std::string(figure > goal ? " OVER goal <= " : " goal <= ") + WithCommas(goal);
}

std::string StoreText(const std::vector<ImageStore>& stores, std::size_t n) {
    if (n >= stores.size()) {
        return "none";
    }
    return std::to_string(stores[n].offset) + " := " + std::to_string(stores[n].value);
}

// The operation's byte stores against those the program listed; true when they agree.
bool StoresAsExpected(const Operation& op, const std::vector<ImageStore>& got) {
    const std::vector<ImageStore>& want = op.stores;
    for (std::size_t n = 0; n < got.size() || n < want.size(); ++n) {
        if (n >= got.size() || n >= want.size() || !(got[n] == want[n])) {
            std::printf("%-24s store %zu is %s, expected %s\n", op.name.c_str(), n,
                        StoreText(got, n).c_str(), StoreText(want, n).c_str());
            return false;
        }
    }
    std::printf("%-24s %9s stores as expected, value for value and in order\n", "",
                WithCommas(static_cast<long>(want.size())).c_str());
    return true;
}

// Reads the file the option names with `read`; false, said once, when it cannot be opened.
template <class Result>
bool ReadOption(const Options& o, const char* option, const char* what,
                Result (*read)(std::istream&), Result& result) {
    std::ifstream in(o.Get(option));
    if (!in) {
        std::cerr << "perma_cycles: cannot read the " << what << " '" << o.Get(option) << "'\n";
        return false;
    }
    result = read(in);
    return true;
}

bool OpenListing(const Options& o, Listing& listing) {
    return ReadOption(o, "listing", "listing", ReadListing, listing);
}

bool OpenMap(const Options& o, std::vector<InputSection>& sections) {
    return ReadOption(o, "map", "link map", ReadLinkMap, sections);
}

// Code and constants: what a link puts into ROM.
bool IsCode(const InputSection& s) {
    return s.name.compare(0, 5, ".text") == 0 || s.name.compare(0, 7, ".rodata") == 0;
}

// Code and constants of the program in ROM: everything below the backup SRAM but what the
// link placed in the fast work RAM.
MemoryMap ProgramMemory(const std::vector<InputSection>& sections) {
    MemoryMap map{0xFFFFFFFFu, 0, kSramBegin, kSramEnd};
    for (const InputSection& s : sections) {
        if (IsCode(s) && s.address < kSramBegin && !MemoryMap::InFastRam(s.address)) {
            map.romBegin = std::min(map.romBegin, s.address);
            map.romEnd = std::max(map.romEnd, s.address + s.bytes);
        }
    }
    return map;
}

// One line for each instruction at fault, with its first access and how often it ran.
int ReportViolations(const TraceFigures& figures, const std::string& archive) {
    std::vector<std::pair<const Violation*, long>> byInstruction;
    for (const Violation& v : figures.violations) {
        auto seen = std::find_if(byInstruction.begin(), byInstruction.end(),
                                 [&v](const auto& e) { return e.first->pc == v.pc; });
        if (seen == byInstruction.end()) {
            byInstruction.push_back({&v, 1});
        } else {
            ++seen->second;
        }
    }
    for (const auto& [v, times] : byInstruction) {
        std::printf(
            "backup memory access not a byte in the window: %s (%s) %s %d byte%s at "
            "0x%08x, %ld access%s\n",
            v->where.c_str(), v->instruction.c_str(), v->access.load ? "loads" : "stores",
            v->access.bytes, v->access.bytes == 1 ? "" : "s",
            static_cast<unsigned>(v->access.address), times, times == 1 ? "" : "es");
    }
    for (const std::string& where : figures.notRun) {
        std::printf("load or store never run, so not checked: %s\n", where.c_str());
    }
    if (figures.violations.empty() && figures.notRun.empty()) {
        std::printf(
            "%s: every backup memory access is a byte inside the image window; every "
            "load and store of its code ran\n",
            archive.c_str());
        return 0;
    }
    if (figures.violations.empty()) {
        std::printf("%s: %zu loads or stores never ran\n", archive.c_str(), figures.notRun.size());
        return 1;
    }
    std::printf("%s: %zu backup memory accesses wider than a byte or outside the window\n",
                archive.c_str(), figures.violations.size());
    return 1;
}

// A watched function is named as its listing names it.
std::vector<std::string> Functions(const std::string& list) {
    std::vector<std::string> names;
    std::istringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

bool Walk(const Options& o, TraceFigures& figures, std::vector<InputSection>& sections) {
    Listing listing;
    if (!OpenListing(o, listing) || !OpenMap(o, sections)) {
        return false;
    }
    const std::vector<std::string> watched = Functions(o.Get("functions"));
    for (const std::string& name : watched) {
        if (listing.functions.count(name) == 0) {
            std::cerr << "perma_cycles: no function '" << name << "' in the listing\n";
            return false;
        }
    }
    std::vector<CodeRange> checked;
    if (watched.empty()) {
        checked = ArchiveCode(sections, o.Get("archive"));
        if (checked.empty()) {
            std::cerr << "perma_cycles: the link map has no code from '" << o.Get("archive")
                      << "'\n";
            return false;
        }
    }
    std::ifstream trace(o.Get("trace"));
    if (!trace) {
        std::cerr << "perma_cycles: cannot read the trace '" << o.Get("trace") << "'\n";
        return false;
    }
    figures = WalkTrace(trace, listing, ProgramMemory(sections), checked, kImageWindow, watched);
    if (figures.steps == 0) {
        std::cerr << "perma_cycles: the trace holds no instruction\n";
        return false;
    }
    return true;
}

// Whether the section holds the function `name`: ".text.CostEntryCm" for a C function,
// ".text._ZN6CPerma11BadChecksumEv" (the name as a mangled identifier) or
// ".text.perma_fast.BadChecksum" for "BadChecksum".
bool NamedAfter(const InputSection& s, const std::string& name) {
    const auto dot = s.name.rfind('.');
    if (dot != 0 && dot != std::string::npos &&
        s.name.compare(dot + 1, std::string::npos, name) == 0) {
        return true;
    }
    const std::string mangled = std::to_string(name.size()) + name;
    const auto at = s.name.find(mangled);
    return at != std::string::npos && at > 0 &&
           !std::isdigit(static_cast<unsigned char>(s.name[at - 1]));
}

// Bytes of the code and constants of the function `name`, from the archive when one is
// given.
long CodeBytes(const std::vector<InputSection>& sections, const std::string& archive,
               const std::string& name) {
    long bytes = 0;
    for (const InputSection& s : sections) {
        if (IsCode(s) && NamedAfter(s, name) && (archive.empty() || FromArchive(s, archive))) {
            bytes += s.bytes;
        }
    }
    return bytes;
}

int Bench(const Options& o) {
    std::ifstream opsFile(o.Get("ops"));
    const std::vector<Operation> ops = ReadOperations(opsFile);
    TraceFigures figures;
    if (ops.empty()) {
        std::cerr << "perma_cycles: no operations listed in '" << o.Get("ops") << "'\n";
        return 2;
    }
    std::vector<InputSection> sections;
    if (!Walk(o, figures, sections)) {
        return 2;
    }
    bool over = false;
    std::printf(
        "Model cycles on the handheld (thumb from ROM, or fast work RAM where the link put "
        "it; 8-bit backup SRAM); floor = "
        "SRAM accesses x %d cycles\n",
        kSramCyclesPerAccess);
    for (const Operation& op : ops) {
        const auto it = figures.operations.find(op.index);
        if (it == figures.operations.end()) {
            std::printf("%-24s not measured: the trace never reached it\n", op.name.c_str());
            over = true;
            continue;
        }
        const Figures& f = it->second;
        const long floor = (f.sramLoads + f.sramStores) * kSramCyclesPerAccess;
        std::printf("%-24s %9s model cycles%s\n", op.name.c_str(), WithCommas(f.cycles).c_str(),
                    Goal(f.cycles, op.cycleGoal, over).c_str());
        std::printf("%-24s %9s instructions, %s taken branches\n", "",
                    WithCommas(f.instructions).c_str(), WithCommas(f.takenBranches).c_str());
        std::printf("%-24s %9s SRAM reads%s, %s SRAM stores\n", "", WithCommas(f.sramLoads).c_str(),
                    Goal(f.sramLoads, op.readGoal, over).c_str(), WithCommas(f.sramStores).c_str());
        if (floor > 0) {
            std::printf("%-24s %9s floor cycles, x%.2f of it\n", "", WithCommas(floor).c_str(),
                        static_cast<double>(f.cycles) / static_cast<double>(floor));
        }
        const long code = CodeBytes(sections, o.Get("archive"), op.name);
        if (code > 0) {
            std::printf("%-24s %9s code bytes\n", "", WithCommas(code).c_str());
        }
        if (!op.stores.empty() && !StoresAsExpected(op, figures.stores[op.index])) {
            over = true;
        }
    }
    if (figures.unknownSteps > 0) {
        std::printf("(%ld of %ld executed instructions were not in the listing)\n",
                    figures.unknownSteps, figures.steps);
    }
    const int access = ReportViolations(figures, o.Get("archive"));
    return over || access != 0 ? 1 : 0;
}

int Check(const Options& o) {
    TraceFigures figures;
    std::vector<InputSection> sections;
    if (!Walk(o, figures, sections)) {
        return 2;
    }
    return ReportViolations(figures, o.Get("archive"));
}

int Calls(const Options& o) {
    TraceFigures figures;
    std::vector<InputSection> sections;
    if (o.Get("functions").empty() || !Walk(o, figures, sections)) {
        return 2;
    }
    for (const Call& c : figures.calls) {
        std::printf("call %s %ld instructions %ld cycles\n", c.function.c_str(),
                    c.figures.instructions, c.figures.cycles);
    }
    for (const std::string& name : Functions(o.Get("functions"))) {
        std::printf("code %s %ld bytes\n", name.c_str(), CodeBytes(sections, "", name));
    }
    return 0;
}

int StoreCode(const Options& o) {
    std::vector<InputSection> sections;
    if (!OpenMap(o, sections)) {
        return 2;
    }
    const long goal = o.Get("goal").empty() ? -1 : std::atol(o.Get("goal").c_str());
    long text = 0;
    long constants = 0;
    long veneers = 0;
    for (const InputSection& s : sections) {
        // The linker's own code: the long-branch veneers of calls that reach too far.
        if (s.file == "linker" && s.name.compare(0, 5, ".text") == 0) {
            veneers += s.bytes;
        }
        if (!FromArchive(s, o.Get("archive")) || s.bytes == 0) {
            continue;
        }
        if (IsCode(s)) {
            std::printf("  %5u  %s\n", static_cast<unsigned>(s.bytes), s.name.c_str());
            (s.name.compare(0, 5, ".text") == 0 ? text : constants) += s.bytes;
        }
    }
    bool over = false;
    std::printf("store code in the firmware: %ld bytes (%ld code, %ld constants)%s\n",
                text + constants, text, constants, Goal(text + constants, goal, over).c_str());
    if (veneers > 0) {
        std::printf("long-branch veneers: %ld bytes\n", veneers);
    }
    return over ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "usage: perma_cycles bench|check|store-code|calls --option value ...\n";
        return 2;
    }
    if (options.command == "bench") {
        return Bench(options);
    }
    if (options.command == "check") {
        return Check(options);
    }
    if (options.command == "store-code") {
        return StoreCode(options);
    }
    if (options.command == "calls") {
        return Calls(options);
    }
    std::cerr << "perma_cycles: unknown command '" << options.command << "'\n";
    return 2;
}
