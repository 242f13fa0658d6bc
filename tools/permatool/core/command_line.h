// permatool's command line: one command, its FILE and, for log, --csv; for set, the new
// values.
#pragma once

#include <string>
#include <vector>

#include "settings.h"

namespace permatool {

enum class Command { kNone, kCheck, kShow, kLog, kFix, kReset, kSet, kDiff, kHelp, kVersion };

// The commands that may replace FILE (and keep FILE.bak).
inline bool ChangesFile(Command command) {
    return command == Command::kFix || command == Command::kReset || command == Command::kSet;
}

// One NAME=VALUE of set, its value already within the setting's read range.
struct Assignment {
    const Setting* setting;
    int value;
    // The QNH typed for qnh=, which chose the table `value`, as it reads back ("1013.20 hPa",
    // "29.90 inHg"); else "".
    std::string qnhText;
};

struct CommandLine {
    enum class Action { kRun, kHelp, kVersion, kError };
    Action action = Action::kError;
    Command command = Command::kNone;  // for kHelp, that command's; kNone for the whole usage
    std::string file;
    std::string other;  // for diff, the second FILE
    bool csv = false;
    Units units = Units::kStored;         // --units: how numbers are shown, and qnh= typed
    std::vector<Assignment> assignments;  // for set, in the order given
    std::string error;                    // for kError: what is wrong, one line
};

// `args` without the program name. With `file`, FILE is given apart, as data: `args` holds
// the command, its options and set's NAME=VALUE, and whatever `*file` holds is never read
// as an option or split into words (the web page's file names).
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::string* file = nullptr);

// The usage of the whole tool, or of one command.
std::string HelpText(Command command);
std::string VersionText();
// The line that follows an error.
std::string UsageHint();

}  // namespace permatool
