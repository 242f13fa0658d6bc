// The commands on a file's bytes: each loads the image into backup memory, reads or changes
// it there through CPerma, and gives back its words and the file with the changed image.
#include "diff.h"
#include "display_path.h"
#include "flight_log.h"
#include "image_memory.h"
#include "perma.h"
#include "permatool_core.h"
#include "qnh.h"
#include "report.h"
#include "settings.h"

namespace permatool {
namespace {

std::string Named(const std::string& path, const std::string& text) {
    return DisplayPath(path) + ": " + text + '\n';
}

std::string WarningIfBad(const std::string& path) {
    const ChecksumState checksum = ReadChecksum();
    return checksum.bad
               ? "permatool: " + Named(path, "warning: checksum " + DescribeChecksum(checksum) +
                                                 ", showing the bytes as stored")
               : "";
}

// The file with the image as the command left it, and what became of it.
Result Finish(const Bytes& file, const std::string& path, const std::string& done,
              const std::string& alreadyDone) {
    Result result;
    result.file = ChangedFile(file);
    result.out = Named(path, result.file.empty() ? alreadyDone + "; file not changed" : done);
    return result;
}

Result Check(const std::string& path, Units units) {
    const ChecksumState checksum = ReadChecksum();
    Result result;
    // Settings out of range are said, but only the checksum decides the status.
    result.status = checksum.bad ? kMismatch : kDone;
    result.out = Named(path, "checksum " + DescribeChecksum(checksum)) + OutOfRangeLines(units);
    if (checksum.bad) {
        CPerma perma;
        result.out += "  " + FixKeepsText(checksum) + "\n  " +
                      ResetErasesText(TotalsOf(ReadFlights(perma)).inUse) + '\n';
    }
    return result;
}

Result Fix(const Bytes& file, const std::string& path) {
    const ChecksumState before = ReadChecksum();
    CPerma().UpdateChecksum();
    return Finish(file, path,
                  "checksum set to " + std::to_string(before.computed) + " (was " +
                      std::to_string(before.stored) + ")",
                  "checksum already ok");
}

Result Reset(const Bytes& file, const std::string& path) {
    CPerma perma;
    const int erased = TotalsOf(ReadFlights(perma)).inUse;
    perma.WriteDefaults();
    return Finish(file, path,
                  "image reset to factory values, " + std::to_string(erased) +
                      (erased == 1 ? " flight" : " flights") + " erased",
                  "image already at factory values");
}

// "sink 250 -> 120 cm/s"; a stored byte outside the read range is shown with what it reads
// as, a table chosen by QNH with the QNH it is made for. With units chosen, in a pilot's
// units: "sink 2.50 -> 1.20 m/s", and a table always with its QNH.
std::string DescribeChange(const Assignment& a, int stored, int read, Units units) {
    const Setting& s = *a.setting;
    const bool pilot = units != Units::kStored && s.pilotScale != 0;
    const auto number = [&](int value) {
        const std::string text = pilot ? PilotText(s, value, units) : std::to_string(value);
        return text.substr(0, text.find(' '));
    };
    const std::string was =
        number(stored) + (stored != read ? " (read as " + number(read) + ")" : "");
    const std::string now = pilot ? PilotText(s, a.value, units) : WithUnit(s, a.value);
    std::string qnh;
    if (!a.qnhText.empty() || (units != Units::kStored && s.pilotScale == 0)) {
        const std::string table = PilotText(s, a.value, units);
        qnh = " (QNH " + table +
              (!a.qnhText.empty() && table != a.qnhText ? ", nearest to " + a.qnhText : "") + ")";
    }
    return std::string(s.name) + " " + was + " -> " + now + qnh;
}

// Writes through the store's own writes, so a consistent checksum stays so; a bad one is
// not made good behind the user's back.
Result Set(const Bytes& file, const std::string& path, const std::vector<Assignment>& assignments,
           Units units) {
    const ChecksumState checksum = ReadChecksum();
    if (checksum.bad) {
        Result refused;
        refused.status = kNothingWritten;
        refused.err = "permatool: " + Named(path, "checksum " + DescribeChecksum(checksum) +
                                                      "; run fix or reset first");
        return refused;
    }
    CPerma perma;
    std::string changes;
    for (const Assignment& a : assignments) {
        const int stored = MemoryImage()[a.setting->offset];
        if (stored != a.value) {
            changes += (changes.empty() ? "" : ", ") +
                       DescribeChange(a, stored, a.setting->read(perma), units);
            a.setting->write(perma, a.value);
        }
    }
    return Finish(file, path, changes, "settings already hold those values");
}

Result Report(const std::string& path, const std::string& text) {
    Result result;
    result.err = WarningIfBad(path);
    result.out = text;
    return result;
}

}  // namespace

Result WrongSize(const std::string& path, std::uint64_t size) {
    Result result;
    result.status = kNothingWritten;
    result.err = "permatool: " + Named(path, SizeReason(size));
    return result;
}

Result RunDiff(const CommandLine& line, const Bytes& file, const Bytes& other) {
    const DiffView diff = Diff(line.file, file, line.other, other, line.units);
    Result result;
    result.status = diff.status;
    result.out = diff.out;
    result.err = diff.err;
    return result;
}

Result Run(const std::vector<std::string>& args, const Bytes& file) {
    return Run(ParseCommandLine(args), file);
}

Result RunNamed(const std::vector<std::string>& args, const std::string& path, const Bytes& file) {
    return Run(ParseCommandLine(args, &path), file);
}

Result Run(const CommandLine& line, const Bytes& file) {
    Result result;
    switch (line.action) {
        case CommandLine::Action::kHelp:
            result.out = HelpText(line.command);
            return result;
        case CommandLine::Action::kVersion:
            result.out = VersionText();
            return result;
        case CommandLine::Action::kError:
            result.status = kNothingWritten;
            result.err = "permatool: " + DisplayPath(line.error) + '\n' + UsageHint();
            return result;
        case CommandLine::Action::kRun:
            break;
    }
    if (!HoldsImage(file.size())) {
        return WrongSize(line.file, file.size());
    }
    LoadImage(file);
    switch (line.command) {
        case Command::kCheck:
            return Check(line.file, line.units);
        case Command::kShow:
            return Report(line.file, SettingsText(line.units));
        case Command::kLog:
            return Report(line.file, line.csv ? LogCsvText() : LogText(line.units));
        case Command::kFix:
            return Fix(file, line.file);
        case Command::kReset:
            return Reset(file, line.file);
        case Command::kSet:
            return Set(file, line.file, line.assignments, line.units);
        case Command::kDiff:
            return RunDiff(line, file, {});
        case Command::kNone:
        case Command::kHelp:
        case Command::kVersion:
            break;
    }
    result.status = kNothingWritten;
    return result;
}

}  // namespace permatool
