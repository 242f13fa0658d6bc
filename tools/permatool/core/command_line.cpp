#include "command_line.h"

#include <algorithm>

namespace permatool {
namespace {

struct CommandInfo {
    Command command;
    const char* name;
    const char* arguments;
    const char* help;
};

constexpr CommandInfo kCommands[] = {
    {Command::kCheck, "check", "FILE",
     "say whether the checksum matches: exit status 0 if so, 1 if not"},
    {Command::kShow, "show", "FILE", "the settings as stored and as the firmware reads them"},
    {Command::kLog, "log", "[--csv] FILE",
     "the fifty flight log records; --csv writes CSV (RFC 4180) instead of a table"},
    {Command::kFix, "fix", "FILE", "recompute the checksum; keeps the original as FILE.bak"},
    {Command::kReset, "reset", "FILE",
     "restore the factory values; keeps the original as FILE.bak"},
    {Command::kSet, "set", "FILE NAME=VALUE...",
     "change settings (NAME below); keeps the original as FILE.bak"},
};

const char kDescription[] =
    "Reads, checks, repairs and changes the flight instrument's backup memory image in\n"
    "FILE: the 909-byte image alone, or a dump of backup memory (17297 to 65536 bytes)\n"
    "with the image at offset 0x4004.\n";

const char kOptions[] =
    "Options:\n"
    "  -h, --help  show this help (after a command: that command's) and exit\n"
    "  --version   show the version and exit\n"
    "  --          end of options: FILE may then start with '-'\n";

const char kExitStatus[] =
    "Exit status:\n"
    "  0  done\n"
    "  1  check: the checksum does not match\n"
    "  2  nothing written: bad usage, FILE cannot be read or replaced, or set found its\n"
    "     checksum bad\n"
    "  3  fix, reset, set: FILE was replaced, but the report could not be written\n"
    "  4  fix, reset, set: FILE is as it was, but FILE.bak could not be put back (see the "
    "message)\n";

// Columns of the settings in the help: names, then range.
constexpr std::size_t kNamesWidth = 24;
constexpr std::size_t kRangeWidth = 16;

// Longest digit string read as a number; longer ones are out of every range anyway.
constexpr std::size_t kMaxDigits = 9;
constexpr long kPastEveryRange = 1000000000L;  // has kMaxDigits + 1 digits

const CommandInfo* Find(const std::string& name) {
    for (const CommandInfo& info : kCommands) {
        if (name == info.name) {
            return &info;
        }
    }
    return nullptr;
}

CommandLine Error(const std::string& what) {
    CommandLine line;
    line.error = what;
    return line;
}

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

// An optional minus and decimal digits, nothing else. Values too long to read are left at
// a value past every range.
bool ParseWholeNumber(const std::string& text, long* value) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    const std::string significant = digits.substr(first);
    const long magnitude = significant.size() > kMaxDigits ? kPastEveryRange
                           : significant.empty()           ? 0
                                                           : std::stol(significant);
    *value = negative ? -magnitude : magnitude;
    return true;
}

// Reads set's NAME=VALUE arguments; the first thing wrong, or "" when all are right.
std::string ParseAssignments(const std::vector<std::string>& args, std::vector<Assignment>* out) {
    if (args.empty()) {
        return "set: missing NAME=VALUE";
    }
    for (const std::string& arg : args) {
        const std::size_t equals = arg.find('=');
        if (equals == std::string::npos) {
            return "set: '" + arg + "' is not NAME=VALUE";
        }
        const std::string name = arg.substr(0, equals);
        const std::string text = arg.substr(equals + 1);
        const Setting* setting = FindSetting(name);
        if (setting == nullptr) {
            return "set: unknown setting '" + name + "'; settings: " + SettingNames();
        }
        const std::string takes = "; " + name + " takes " + RangeText(*setting);
        long value = 0;
        if (!ParseWholeNumber(text, &value)) {
            return "set: " + name + ": '" + text + "' is not a whole number" + takes;
        }
        if (value < setting->lo || value > setting->hi) {
            return "set: " + name + ": " + text + " is out of range" + takes;
        }
        for (const Assignment& earlier : *out) {
            if (earlier.setting == setting) {
                return "set: " + std::string(setting->name) + " given twice";
            }
        }
        out->push_back({setting, static_cast<int>(value)});
    }
    return "";
}

// The settings set takes, one line each.
std::string SettingsHelp() {
    std::string text = "Settings (NAME, or the store's field name, and its range):\n";
    for (const Setting& s : kSettings) {
        const std::string names = std::string(s.name) + ", " + s.field;
        const std::string range = RangeText(s);
        text += "  " + names + std::string(kNamesWidth - names.size(), ' ') + range +
                std::string(kRangeWidth - range.size(), ' ') + s.help + "\n";
    }
    return text;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) {
        return Error("missing command");
    }
    const std::string& first = args[0];
    if (IsHelp(first)) {
        CommandLine line;
        line.action = CommandLine::Action::kHelp;
        return line;
    }
    if (first == "--version") {
        CommandLine line;
        line.action = CommandLine::Action::kVersion;
        return line;
    }
    const CommandInfo* info = Find(first);
    if (info == nullptr) {
        return Error(
            (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unknown command '") +
            first + "'");
    }
    CommandLine line;
    line.command = info->command;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (IsHelp(arg)) {
            line.action = CommandLine::Action::kHelp;
            return line;
        } else if (arg == "--csv" && info->command == Command::kLog) {
            line.csv = true;
        } else {
            return Error(std::string(info->name) + ": unknown option '" + arg + "'");
        }
    }
    if (files.empty()) {
        return Error(std::string(info->name) + ": missing FILE");
    }
    if (info->command == Command::kSet) {
        const std::string error = ParseAssignments(
            std::vector<std::string>(files.begin() + 1, files.end()), &line.assignments);
        if (!error.empty()) {
            return Error(error);
        }
    } else if (files.size() > 1) {
        return Error(std::string(info->name) + ": one FILE only, got " +
                     std::to_string(files.size()));
    }
    line.action = CommandLine::Action::kRun;
    line.file = files[0];
    return line;
}

std::string HelpText(Command command) {
    std::string text;
    for (const CommandInfo& info : kCommands) {
        if (info.command == command) {
            return std::string("Usage: permatool ") + info.name + " " + info.arguments + "\n  " +
                   info.help + "\n" + (command == Command::kSet ? "\n" + SettingsHelp() : "");
        }
    }
    text = "Usage: permatool COMMAND FILE\n\n" + std::string(kDescription) + "\nCommands:\n";
    std::size_t width = 0;
    for (const CommandInfo& info : kCommands) {
        width =
            std::max(width, std::string(info.name).size() + 1 + std::string(info.arguments).size());
    }
    for (const CommandInfo& info : kCommands) {
        const std::string synopsis = std::string(info.name) + " " + info.arguments;
        text += "  " + synopsis + std::string(width + 2 - synopsis.size(), ' ') + info.help + "\n";
    }
    return text + "\n" + SettingsHelp() + "\n" + kOptions + "\n" + kExitStatus;
}

std::string VersionText() {
    return "permatool " PERMATOOL_VERSION "\n";
}

std::string UsageHint() {
    return "Usage: permatool check|show|log|fix|reset FILE, permatool set FILE NAME=VALUE... "
           "(permatool --help tells more)\n";
}

}  // namespace permatool
