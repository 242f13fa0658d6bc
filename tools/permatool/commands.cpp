#include "commands.h"

#include "display_path.h"
#include "file_problem.h"
#include "image_file.h"
#include "perma.h"
#include "report.h"
#include "settings.h"

namespace permatool {
namespace {

// What a command did to the file.
struct Outcome {
    int status = kDone;
    std::string backup;   // the backup written, empty when the file was not replaced
    FileProblem problem;  // why nothing (or not all) was done
};

void WarnIfBad(const ImageFile& file, std::ostream& err) {
    const ChecksumState checksum = ReadChecksum();
    if (checksum.bad) {
        err << "permatool: " << DisplayPath(file.path) << ": warning: checksum "
            << DescribeChecksum(checksum) << ", showing the bytes as stored\n";
    }
}

// Writes the changed image back, or says why nothing was written.
Outcome Save(ImageFile* file, const std::string& done, const std::string& alreadyDone,
             std::ostream& out, std::ostream& err) {
    if (!ImageChanged(*file)) {
        out << DisplayPath(file->path) << ": " << alreadyDone << "; file not changed\n";
        return {};
    }
    Outcome outcome;
    outcome.problem = SaveImage(file, &outcome.backup);
    if (!outcome.problem.ok()) {
        outcome.backup.clear();
        return outcome;
    }
    out << DisplayPath(file->path) << ": " << done << "; original kept as "
        << DisplayPath(outcome.backup) << '\n';
    const std::string leftover = DescribeOtherNames(file->path, *file);
    if (!leftover.empty()) {
        err << "permatool: " << leftover << '\n';
    }
    const std::string strays = DescribeStrays(outcome.problem.error);
    if (!strays.empty()) {
        err << "permatool: " << DisplayPath(file->path) << ": warning:" << strays.substr(1) << '\n';
    }
    return outcome;
}

Outcome Check(const ImageFile& file, std::ostream& out) {
    const ChecksumState checksum = ReadChecksum();
    out << DisplayPath(file.path) << ": checksum " << DescribeChecksum(checksum) << '\n';
    return {checksum.bad ? kMismatch : kDone, {}, {}};
}

Outcome Fix(ImageFile* file, std::ostream& out, std::ostream& err) {
    const ChecksumState before = ReadChecksum();
    CPerma().UpdateChecksum();
    return Save(file,
                "checksum set to " + std::to_string(before.computed) + " (was " +
                    std::to_string(before.stored) + ")",
                "checksum already ok", out, err);
}

Outcome Reset(ImageFile* file, std::ostream& out, std::ostream& err) {
    CPerma().WriteDefaults();
    return Save(file, "image reset to factory values", "image already at factory values", out, err);
}

// "sink 250 -> 120 cm/s"; a stored byte outside the read range is shown with what it reads as.
std::string DescribeChange(const Setting& setting, int stored, int read, int value) {
    const std::string was =
        std::to_string(stored) + (stored != read ? " (read as " + std::to_string(read) + ")" : "");
    return std::string(setting.name) + " " + was + " -> " + WithUnit(setting, value);
}

// Writes through the store's own writes, so a consistent checksum stays so; a bad one is
// not made good behind the user's back.
Outcome Set(ImageFile* file, const std::vector<Assignment>& assignments, std::ostream& out,
            std::ostream& err) {
    const ChecksumState checksum = ReadChecksum();
    if (checksum.bad) {
        err << "permatool: " << DisplayPath(file->path) << ": checksum "
            << DescribeChecksum(checksum) << "; run fix or reset first\n";
        return {kNothingWritten, {}, {}};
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
    return Save(file, changes, "settings already hold those values", out, err);
}

Outcome RunOn(const CommandLine& line, ImageFile& file, std::ostream& out, std::ostream& err) {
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
            return Fix(&file, out, err);
        case Command::kReset:
            return Reset(&file, out, err);
        case Command::kSet:
            return Set(&file, line.assignments, out, err);
        case Command::kNone:
            break;
    }
    return {kNothingWritten, {}, {}};
}

}  // namespace

int Run(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const bool changes = ChangesFile(line.command);
    ImageFile file;
    Outcome outcome;
    outcome.problem = changes ? LoadImageForChange(line.file, &file) : LoadImage(line.file, &file);
    if (outcome.problem.ok()) {
        outcome = RunOn(line, file, out, err);
    }
    if (!outcome.problem.ok()) {
        const std::string target = file.target.path[0] != '\0' ? file.target.path : line.file;
        err << "permatool: " << DescribeProblem(line.file, target, outcome.problem) << '\n';
        return BackupAsItWas(outcome.problem) ? kNothingWritten : kPartlyReplaced;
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
