// Temporary stand-in for the core's run and views until they land: today's report code over
// the bytes, enough to build and test the page against.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "backup_memory_host.h"
#include "flight_log.h"
#include "permatool_core.h"
#include "permatool_views.h"
#include "report.h"
#include "settings.h"

namespace permatool {

// Answers the page's calls by copying the 909-byte image out of a file into the global backup
// memory, where CPerma and the report code work on it. Run and View both check the size first,
// then load the image, then read the checksum, and only then report or change anything. That
// memory is shared and overwritten by each load, so two calls must not overlap. Run copies a
// changed image back into a copy of the file, while View only fills structures for display.
std::uint8_t* MemoryImage() {
    return gBackupMemory + perma_host::kBackupImageStart;
}

// Finds the computed checksum by letting UpdateChecksum write it over the stored byte, then puts
// the stored byte back, so the loaded image still matches the file. BadChecksum has to run first,
// as after the update it would judge the new byte.
ChecksumState ReadChecksum() {
    CPerma perma;
    std::uint8_t& checksum = MemoryImage()[CPerma::kChecksum];
    const std::uint8_t stored = checksum;
    const bool bad = perma.BadChecksum() != 0;
    perma.UpdateChecksum();
    const std::uint8_t computed = checksum;
    checksum = stored;
    return {bad, stored, computed};
}

// The lower bound 17297 is 0x4004 (16388) plus 909, so the image at that offset always fits.
bool HoldsImage(std::uint64_t size) {
    return size == 909 || (size >= 17297 && size <= 65536);
}

std::string SizeReason(std::uint64_t size) {
    return "size " + std::to_string(size) +
           " bytes; expected 909 (the image) or 17297 to 65536 (backup memory, image at 0x4004)";
}

Result WrongSize(const std::string& path, std::uint64_t size) {
    Result r;
    r.status = kNothingWritten;
    r.err = "permatool: " + path + ": " + SizeReason(size) + "\n";
    return r;
}

// Call only after HoldsImage has passed, since any size but 909 gets offset 0x4004.
static std::size_t At(const Bytes& file) {
    return file.size() == 909 ? 0 : 0x4004;
}

Result Run(const std::vector<std::string>& args, const Bytes& file) {
    const CommandLine line = ParseCommandLine(args);
    if (line.action != CommandLine::Action::kRun) {
        Result r;
        r.status = kNothingWritten;
        r.err = "permatool: " + line.error + "\n";
        return r;
    }
    if (!HoldsImage(file.size())) {
        return WrongSize(line.file, file.size());
    }
    std::copy_n(file.begin() + At(file), 909, MemoryImage());
    std::ostringstream out, err;
    Result r;
    const ChecksumState c = ReadChecksum();
    if (line.command == Command::kCheck) {
        out << line.file << ": checksum " << DescribeChecksum(c) << '\n';
        // A bad checksum makes the status 1, a good one 0.
        r.status = c.bad;
    } else if (line.command == Command::kShow) {
        PrintSettings(out);
    } else if (line.command == Command::kLog) {
        line.csv ? PrintLogCsv(out) : PrintLog(out);
    } else {
        if (line.command == Command::kFix) {
            CPerma().UpdateChecksum();
        } else if (line.command == Command::kReset) {
            CPerma().WriteDefaults();
        } else {
            CPerma perma;
            for (const Assignment& a : line.assignments) {
                a.setting->write(perma, a.value);
            }
        }
        // Starting from the whole input keeps the bytes around the image as they were. For check,
        // show and log, r.file stays empty.
        r.file = file;
        std::copy_n(MemoryImage(), 909, r.file.begin() + At(file));
        out << line.file << ": changed\n";
    }
    r.out = out.str();
    r.err = err.str();
    return r;
}

ImageView View(const std::string& path, const Bytes& file) {
    ImageView v;
    if (!HoldsImage(file.size())) {
        const Result r = WrongSize(path, file.size());
        v.status = r.status;
        v.err = r.err;
        return v;
    }
    std::copy_n(file.begin() + At(file), 909, MemoryImage());
    const ChecksumState c = ReadChecksum();
    v.checksum.bad = c.bad;
    v.checksum.text = DescribeChecksum(c);
    v.checksum.fixKeeps = "fix keeps every value";
    v.checksum.resetErases = "reset erases all fifty flights";
    CPerma perma;
    for (const Setting& s : kSettings) {
        SettingView sv;
        sv.name = s.name;
        sv.label = s.label;
        // The raw byte in the image, shown beside the value that s.read gives.
        sv.stored = MemoryImage()[s.offset];
        sv.value = s.read(perma);
        sv.lo = s.lo;
        sv.hi = s.hi;
        sv.valueText = WithUnit(s, sv.value);
        sv.pilotUnit = s.unit;
        sv.rangeText = RangeText(s);
        sv.factoryText = "?";
        v.settings.push_back(sv);
    }
    v.table.index = perma.ReadHypsoSel();
    // Hundredths of a hPa, so integers suffice: index 3 gives 100475, printed as "1004.75 hPa".
    v.table.qnhCentiHpa = 100325 + 50 * v.table.index;
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d hPa", v.table.qnhCentiHpa / 100,
                  v.table.qnhCentiHpa % 100);
    v.table.qnhText = text;
    v.table.rangeText = "1003.00 to 1023.00 hPa";
    for (int i = 0; i < CPerma::kRecordCount; ++i) {
        const Flight f = ReadFlight(perma, i);
        RecordView r;
        r.index = i;
        r.inUse = !Unused(f);
        r.launchAltM = f[kLaunch];
        r.maxAltM = f[kMax];
        r.lzAltM = f[kLZ];
        r.maxCRCm = f[kClimb];
        r.maxSRCm = f[kSink];
        // Adds 1 for each record in use, so the total is the number of flights a reset would
        // erase.
        v.resetErases += r.inUse;
        v.records.push_back(r);
    }
    return v;
}

PilotValue FromPilotUnits(const std::string& name, const std::string& text) {
    PilotValue v;
    v.ok = true;
    v.assignment = name + "=" + text;
    return v;
}

}  // namespace permatool
