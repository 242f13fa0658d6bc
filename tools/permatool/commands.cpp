#include "commands.h"

#include "display_path.h"
#include "image_file.h"
#include "perma.h"
#include "report.h"
#include "settings.h"

namespace permatool {
namespace {

// What a command did to the file.
struct Outcome {
    int status = kDone;
    std::string backup;  // the backup written, empty when the file was not replaced
};

void WarnIfBad(const ImageFile& file, std::ostream& err) {
    const ChecksumState checksum = ReadChecksum();
    if (checksum.bad) {
        err << "permatool: " << DisplayPath(file.path) << ": warning: checksum "
            << DescribeChecksum(checksum) << ", showing the bytes as stored\n";
    }
}

// Writes the changed image back, or says why nothing was written.
Outcome Save(const ImageFile& file, const std::string& done, const std::string& alreadyDone,
             std::ostream& out) {
    if (!ImageChanged(file)) {
        out << DisplayPath(file.path) << ": " << alreadyDone << "; file not changed\n";
        return {};
    }
    Outcome outcome{kDone, SaveImage(file)};
    out << DisplayPath(file.path) << ": " << done << "; original kept as "
        << DisplayPath(outcome.backup) << '\n';
    return outcome;
}

Outcome Check(const ImageFile& file, std::ostream& out) {
    const ChecksumState checksum = ReadChecksum();
    out << DisplayPath(file.path) << ": checksum " << DescribeChecksum(checksum) << '\n';
    return {checksum.bad ? kMismatch : kDone, {}};
}

Outcome Fix(const ImageFile& file, std::ostream& out) {
    const ChecksumState before = ReadChecksum();
    CPerma().UpdateChecksum();
    return Save(file,
                "checksum set to " + std::to_string(before.computed) + " (was " +
                    std::to_string(before.stored) + ")",
                "checksum already ok", out);
}

Outcome Reset(const ImageFile& file, std::ostream& out) {
    CPerma().WriteDefaults();
    return Save(file, "image reset to factory values", "image already at factory values", out);
}

// "sink 250 -> 120 cm/s"; a stored byte outside the read range is shown with what it reads as.
std::string DescribeChange(const Setting& setting, int stored, int read, int value) {
    const std::string was =
        std::to_string(stored) + (stored != read ? " (read as " + std::to_string(read) + ")" : "");
    return std::string(setting.name) + " " + was + " -> " + WithUnit(setting, value);
}

// Writes through the store's own writes, so a consistent checksum stays so; a bad one is
// not made good behind the user's back.
Outcome Set(const ImageFile& file, const std::vector<Assignment>& assignments, std::ostream& out,
            std::ostream& err) {
    const ChecksumState checksum = ReadChecksum();
    if (checksum.bad) {
        err << "permatool: " << DisplayPath(file.path) << ": checksum "
            << DescribeChecksum(checksum) << "; run fix or reset first\n";
        return {kNothingWritten, {}};
    }
    CPerma perma;
    std::string changes;
    for (const Assignment& a : assignments) {
        const int stored = MemoryImage()[a.setting->offset];
        if (stored != a.value) {
            changes += (changes.empty() ? "" : ", ") +
                       DescribeChange(*a.setting, stored, a.setting->read(perma), a.value);
            a.setting->write(perma, a.value);
        }
    }
    return Save(file, changes, "settings already hold those values", out);
}

Outcome RunOn(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const bool changes = line.command == Command::kFix || line.command == Command::kReset ||
                         line.command == Command::kSet;
    const ImageFile file = changes ? LoadImageForChange(line.file) : LoadImage(line.file);
    switch (line.command) {
        case Command::kCheck:
            return Check(file, out);
        case Command::kShow:
            WarnIfBad(file, err);
            PrintSettings(out);
            return {};
        case Command::kLog:
            WarnIfBad(file, err);
            if (line.csv) {
                PrintLogCsv(out);
            } else {
                PrintLog(out);
            }
            return {};
        case Command::kFix:
            return Fix(file, out);
        case Command::kReset:
            return Reset(file, out);
        case Command::kSet:
            return Set(file, line.assignments, out, err);
        case Command::kNone:
            break;
    }
    return {kNothingWritten, {}};
}

}  // namespace

int Run(const CommandLine& line, std::ostream& out, std::ostream& err) {
    Outcome outcome;
    try {
        outcome = RunOn(line, out, err);
    } catch (const FileError& e) {
        err << "permatool: " << e.what() << '\n';
        return e.left() == FileError::Left::kNothingWritten ? kNothingWritten : kPartlyReplaced;
    }
    out.flush();
    if (out) {
        return outcome.status;
    }
    if (outcome.backup.empty()) {
        err << "permatool: standard output: write error\n";
        return kNothingWritten;
    }
    err << "permatool: standard output: write error; " << DisplayPath(line.file)
        << " was replaced all the same, original kept as " << DisplayPath(outcome.backup) << '\n';
    return kReplacedUnreported;
}

int PrintText(const std::string& text, std::ostream& out, std::ostream& err) {
    out << text << std::flush;
    if (out) {
        return kDone;
    }
    err << "permatool: standard output: write error\n";
    return kNothingWritten;
}

}  // namespace permatool
