/*
 * Turns what the file layer reports into one line for the user. DescribeProblem starts with the
 * path and one reason, from the size or the failed step, then adds clauses on what the failure
 * left behind: a replaced backup, files that could not be removed, strays. Each added clause
 * brings its own "; ", so they can be joined in any number. Names beside the file go through
 * ShownBeside, which escapes them for display.
 */
#include "file_problem.h"

#include "display_path.h"
#include "permatool_core.h"

namespace permatool {
namespace {

using file_replace::Step;

std::string Reason(int code) {
    char text[256];
    file_replace::DescribeCode(code, text, sizeof text);
    return text;
}

std::string StepReason(const ImageFile& file, const file_replace::Error& error) {
    const std::string backup = ShownBackup(file);
    const int code = error.code;
    // A code of 0 means the step carries no system error, so several cases then give a reason of
    // their own. There is no default, so a compiler can warn of a Step left out.
    switch (error.step) {
        case Step::kNone:
            break;
        case Step::kOpen:
            return Reason(code);
        case Step::kNotRegular:
            return code != 0 ? Reason(code) : "not a regular file";
        case Step::kRead:
            // Load in image_file.cpp reports kRead without a code when the length differs from the
            // size at opening, such as 910 bytes read where 909 were expected.
            return code != 0 ? Reason(code) : "changed while it was read";
        case Step::kLock:
            return "cannot lock it: " +
                   (code != 0 ? Reason(code) : ShownBeside(file, error.name) + " is in the way");
        case Step::kBusy:
            return "busy: another run is changing it; try again later";
        case Step::kBackupIsFile:
            return backup + " is a second name (hard link) of it, not a backup; remove it first";
        case Step::kBackupOpen:
            return backup + ": " + (code != 0 ? Reason(code) : "not a regular file");
        case Step::kNotYours:
            // An empty name means the file itself, hence "it".
            return (error.name[0] != '\0' ? ShownBeside(file, error.name) : "it") +
                   " is another user's, and in a sticky directory only its owner, the "
                   "directory's owner or root may replace it; nothing was written";
        case Step::kCreate:
            return "cannot create the new file beside it: " + Reason(code);
        case Step::kWriteBackup:
            return "cannot write the backup copy beside it: " + Reason(code);
        case Step::kWriteNew:
            return "cannot write the new file beside it: " + Reason(code);
        case Step::kModeNotKept:
            return "cannot keep its permission bits" + (code != 0 ? ": " + Reason(code) : "");
        case Step::kChanged:
            return "replaced by another file since it was read";
        case Step::kInstallBackup:
            return "cannot rename the backup copy into place: " + Reason(code);
        case Step::kInstallNew:
            return "cannot rename the new file into place: " + Reason(code);
    }
    return {};
}

}  // namespace

std::string ShownBeside(const ImageFile& file, const char* name) {
    char path[file_replace::kMaxPath];
    // When PathBeside cannot build the joined path, the bare name is shown.
    return DisplayPath(file_replace::PathBeside(file.target, name, path) ? path : name);
}

std::string ShownBackup(const ImageFile& file) {
    return ShownBeside(file, file.target.backup());
}

std::string DescribeProblem(const std::string& path, const ImageFile& file,
                            const FileProblem& problem) {
    const file_replace::Error& error = problem.error;
    // The size is asked about first because Load then leaves error untouched, and no step would
    // give a reason.
    std::string line = DisplayPath(path) + ": " +
                       (problem.badSize ? SizeReason(problem.size) : StepReason(file, error));
    if (error.backupReplaced) {
        line += "; " + ShownBackup(file) + " now holds a copy of it, the older backup is gone";
    }
    // leftCode says why the clean-up failed, apart from error.code, which belongs to the step. The
    // second name is added only if there is one.
    if (error.leftCode != 0) {
        line += "; " + ShownBeside(file, error.name) +
                (error.other[0] != '\0' ? " and " + ShownBeside(file, error.other) : "") +
                " could not be removed (" + Reason(error.leftCode) + ")";
    }
    return line + DescribeStrays(error);
}

std::string DescribeStrays(const file_replace::Error& error) {
    if (error.strays == 0) {
        return {};
    }
    return "; left " + std::to_string(error.strays) +
           " file(s) beside it named as its temporary files: another user's, or ones that could "
           "not be removed; they may be a killed run's";
}

bool BackupAsItWas(const FileProblem& problem) {
    return !problem.error.backupReplaced;
}

std::string DescribeOtherNames(const std::string& path, const ImageFile& file) {
    // The count includes the file's own name, so 1 means no others and 3 is reported as 2 others.
    if (file.target.links() <= 1) {
        return {};
    }
    return DisplayPath(path) + ": warning: it had " + std::to_string(file.target.links() - 1) +
           " other hard link(s), which still hold the old bytes";
}

}  // namespace permatool
