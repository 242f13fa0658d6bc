#include "file_problem.h"

#include "display_path.h"
#include "permatool_core.h"

namespace permatool {
namespace {

using file_replace::Left;
using file_replace::Step;

std::string Reason(int code) {
    char text[256];
    file_replace::DescribeCode(code, text, sizeof text);
    return text;
}

// A name beside `target`, as a path.
std::string Beside(const std::string& target, const char* name) {
    const std::size_t slash = target.find_last_of("/\\");
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + name;
}

std::string StepReason(const std::string& target, const file_replace::Error& error) {
    const std::string backup = DisplayPath(target + ".bak");
    const int code = error.code;
    switch (error.step) {
        case Step::kNone:
            break;
        case Step::kOpen:
            return Reason(code);
        case Step::kNotRegular:
            return code != 0 ? Reason(code) : "not a regular file";
        case Step::kRead:
            return code != 0 ? Reason(code) : "changed while it was read";
        case Step::kLock:
            return "cannot lock it: " +
                   (code != 0 ? Reason(code) : DisplayPath(target + ".lck") + " is in the way");
        case Step::kBusy:
            return "busy: another run is changing it; try again later";
        case Step::kBackupOpen:
            return backup + ": " + (code != 0 ? Reason(code) : "not a regular file");
        case Step::kCreate:
            return "cannot create the new file beside it: " + Reason(code);
        case Step::kWriteBackup:
            return "cannot write the backup copy beside it: " + Reason(code);
        case Step::kWriteNew:
            return "cannot write the new file beside it: " + Reason(code);
        case Step::kModeNotKept:
            return "cannot keep its permission bits" + (code != 0 ? ": " + Reason(code) : "");
        case Step::kKeepOlder:
            return "cannot keep the older " + backup + " while replacing it: " + Reason(code);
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

std::string DescribeProblem(const std::string& path, const std::string& target,
                            const FileProblem& problem) {
    const file_replace::Error& error = problem.error;
    std::string line = DisplayPath(path) + ": " +
                       (problem.badSize ? SizeReason(problem.size) : StepReason(target, error));
    switch (error.left) {
        case Left::kOlderKeptAs:
            line += "; the older backup could not be put back (" + Reason(error.secondCode) +
                    ") and is kept as " + DisplayPath(Beside(target, error.kept));
            break;
        case Left::kBackupHoldsCopy:
            line += "; " + DisplayPath(target + ".bak") +
                    " could not be removed and holds a copy of it";
            break;
        case Left::kNothing:
        case Left::kOlderAlsoAs:
            break;
    }
    return line;
}

bool OlderBackupInPlace(const FileProblem& problem) {
    return problem.error.left == Left::kNothing;
}

std::string DescribeLeftover(const std::string& path, const std::string& target,
                             const FileProblem& problem) {
    if (problem.error.left != Left::kOlderAlsoAs) {
        return {};
    }
    return DisplayPath(path) + ": warning: the older backup could not be removed (" +
           Reason(problem.error.secondCode) + ") and is still kept as " +
           DisplayPath(Beside(target, problem.error.kept));
}

}  // namespace permatool
