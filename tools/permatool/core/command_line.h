// permatool's command line: one command, its FILE and, for log, --csv; for set, the new
// values.
#pragma once

#include <string>
#include <vector>

#include "settings.h"

namespace permatool {

enum class Command { kNone, kCheck, kShow, kLog, kFix, kReset, kSet, kHelp, kVersion };

// The commands that may replace FILE (and keep FILE.bak).
inline bool ChangesFile(Command command) {
    return command == Command::kFix || command == Command::kReset || command == Command::kSet;
}

// One NAME=VALUE of set, its value already within the setting's read range.
struct Assignment {
    const Setting* setting;
    int value;
    long qnhPa = 0;  // the QNH typed for qnh=, which chose the table `value`; else 0
};

struct CommandLine {
    enum class Action { kRun, kHelp, kVersion, kError };
    Action action = Action::kError;
    Command command = Command::kNone;  // for kHelp, that command's; kNone for the whole usage
    std::string file;
    bool csv = false;
    std::vector<Assignment> assignments;  // for set, in the order given
    std::string error;                    // for kError: what is wrong, one line
};

// `args` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage of the whole tool, or of one command.
std::string HelpText(Command command);
std::string VersionText();
// The line that follows an error.
std::string UsageHint();

}  // namespace permatool
