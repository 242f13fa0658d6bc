/*
 * Turns the argument list into a CommandLine and composes the help, version and usage texts. The
 * table kCommands serves both sides: Find looks commands up in it and HelpText lists it.
 * ParseCommandLine settles help and version first, then sorts the remaining arguments into options
 * and operands, and last checks the operands against what the command takes; those of set go on
 * through ParseAssignments to ParseValue or ParseQnh. These helpers return an empty string for
 * success and otherwise a message, which Error wraps, so parsing ends at the first thing wrong. No
 * file is opened here.
 */
#include "command_line.h"

#include <algorithm>
#include <cstdio>

#include "decimal.h"
#include "perma_layout.h"
#include "qnh.h"

namespace permatool {
namespace {

// One row of the command table. `arguments` is an empty string, not null, for a command that takes
// none; HelpText reads its first character to tell.
struct CommandInfo {
    Command command;
    const char* name;
    const char* arguments;
    const char* help;
};

// Rows appear in the help in this order. A row makes a command known and listed, but how many
// operands it takes is checked in ParseCommandLine.
constexpr CommandInfo kCommands[] = {
    {Command::kCheck, "check", "FILE",
     "say whether the checksum matches: exit status 0 if so, 1 if not"},
    {Command::kShow, "show", "FILE", "the settings as stored and as the firmware reads them"},
    {Command::kLog, "log", "[--csv] FILE",
     "the flight log, a row a record; --csv writes CSV (RFC 4180) instead of a table"},
    {Command::kFix, "fix", "FILE", "recompute the checksum; keeps the original as FILE.bak"},
    {Command::kReset, "reset", "FILE",
     "restore the factory values; keeps the original as FILE.bak"},
    {Command::kSet, "set", "FILE NAME=VALUE...",
     "change settings (NAME below); keeps the original as FILE.bak"},
    {Command::kDiff, "diff", "FILE OTHER",
     "the settings and the flights in use that differ: exit status 0 if none, 1 if some"},
    {Command::kHelp, "help", "[COMMAND]", "this help, or that of COMMAND"},
    {Command::kVersion, "version", "", "the version"},
};

// What FILE holds, in the sizes of the store's layout.
std::string DescriptionText() {
    // snprintf cuts off whatever does not fit, so a longer text needs a larger buffer. The
    // smallest dump named is kImageStart + kImageSize, the least that still holds the whole image.
    char text[320];
    std::snprintf(text, sizeof text,
                  "Reads, checks, repairs and changes the flight instrument's backup memory image "
                  "in\nFILE: the %d-byte image alone, or a dump of backup memory (%d to %d "
                  "bytes)\nwith the image at offset 0x%X.\n",
                  perma_layout::kImageSize, perma_layout::kImageStart + perma_layout::kImageSize,
                  perma_layout::kBackupSize, static_cast<unsigned>(perma_layout::kImageStart));
    return text;
}

const char kOptions[] =
    "Options:\n"
    "  -h, --help  show this help (after a command: that command's) and exit\n"
    "  --version   show the version and exit\n"
    "  --units U   metric (m, m/s, hPa) or imperial (ft, ft/min, inHg): the numbers of\n"
    "              check, show, log, set and diff, and qnh= of set; CSV keeps the store's\n"
    "              units (m, cm/s)\n"
    "  --          end of options: FILE may then start with '-'\n";

// Written out by hand from ExitStatus in commands.h, so a change to either has to be made in both.
const char kExitStatus[] =
    "Exit status:\n"
    "  0  done\n"
    "  1  check: the checksum does not match; diff: the images differ\n"
    "  2  nothing written: bad usage, FILE cannot be read or replaced, or set found its\n"
    "     checksum bad\n"
    "  3  fix, reset, set: FILE was replaced, but the report could not be written\n"
    "  4  fix, reset, set: FILE is as it was, but FILE.bak could not be put back (see the "
    "message)\n";

// Blanks between the columns of the settings in the help.
constexpr std::size_t kGap = 2;
// The store's field names are a word longer than the typed ones.
constexpr std::size_t kNamesGap = kGap + 1;

constexpr const char* kUnitsOption = "--units";

// Longest digit string read as a number; longer ones are out of every range anyway.
constexpr std::size_t kMaxDigits = 9;

// Matches the whole name, case included; abbreviations are not accepted. The pointer leads into
// the constant table and stays valid.
const CommandInfo* Find(const std::string& name) {
    for (const CommandInfo& info : kCommands) {
        if (name == info.name) {
            return &info;
        }
    }
    return nullptr;
}

// Starts from a fresh CommandLine, so nothing parsed before the mistake reaches the caller along
// with the message.
CommandLine Error(const std::string& what) {
    CommandLine line;
    line.error = what;
    return line;
}

// For help and version, which need no file. Command::kNone with kHelp asks for the general help,
// any other command for its own.
CommandLine Answer(CommandLine::Action action, Command command) {
    CommandLine line;
    line.action = action;
    line.command = command;
    return line;
}

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

// An optional minus and decimal digits, nothing else. Values too long to read are left at
// a value past every range.
bool ParseWholeNumber(const std::string& text, long* value) {
    // Only a minus is taken as a sign: "+5" fails the digit test, and "-" alone leaves no digits
    // and is refused too.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // With zeros only, find_first_not_of gives npos; min brings that back to the length, so "000"
    // leaves an empty string, read as 0 below.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    const std::string significant = digits.substr(first);
    // Leading zeros do not count towards the length: "0000000000120" is 120, while the ten digits
    // of "1234567890" become kPastEveryValue. At most 999999999 reaches stol, which fits even a
    // 32-bit long, so it cannot throw.
    const long magnitude = significant.size() > kMaxDigits ? kPastEveryValue
                           : significant.empty()           ? 0
                                                           : std::stol(significant);
    *value = negative ? -magnitude : magnitude;
    return true;
}

// For a value refused that reads as one in the pilot's unit: what to type in the stored
// unit, " (1.2 m/s is sink=120)"; "" when it does not.
std::string PilotHint(const Setting& setting, const std::string& name, const std::string& text) {
    long scaled = 0;
    // A pilotScale of 0 marks the setting whose pilot's value is a QNH, to be turned into a table
    // number rather than multiplied.
    if (setting.pilotScale == 0) {
        if (!ParseQnhPa(text, &scaled) || scaled < LowestQnhPa() || scaled > HighestQnhPa()) {
            return "";
        }
        return " (QNH " + QnhText(scaled) + " is " + name + "=" +
               std::to_string(NearestTable(scaled)) + ")";
    }
    // A scale of 1 means both units are the same, so there is nothing to convert. The range check
    // keeps the hint from proposing a value that set would refuse in its turn.
    if (setting.pilotScale == 1 || !ParseDecimal(text, setting.pilotScale, &scaled) ||
        scaled < setting.lo || scaled > setting.hi) {
        return "";
    }
    return " (" + text + " " + setting.pilotUnit + " is " + name + "=" + std::to_string(scaled) +
           ")";
}

// qnh=VALUE: the table nearest to it.
std::string ParseQnh(const std::string& text, Units units, Assignment* out) {
    const std::string takes = std::string("; ") + kQnhName + " takes " + QnhRangeText(units);
    Exact pa{};
    std::string shown;
    // The call with four arguments is a different overload, not this function calling itself. It
    // fails on text that is no pressure; a readable pressure outside the range gets its own
    // message below. `out` is written only when both tests pass.
    if (!ParseQnh(text, units, &pa, &shown)) {
        return std::string("set: ") + kQnhName + ": '" + text + "' is not " + PressureUnit(units) +
               " " + AtMostDecimalsText(kPaPerHpa) + takes;
    }
    if (!QnhInRange(pa)) {
        return std::string("set: ") + kQnhName + ": " + text + " is out of range" + takes;
    }
    *out = {&kSettings[kTableSetting], NearestTable(pa), shown};
    return "";
}

// NAME=VALUE in the stored unit.
std::string ParseValue(const Setting& setting, const std::string& name, const std::string& text,
                       Assignment* out) {
    const std::string takes = "; " + name + " takes " + RangeText(setting);
    long value = 0;
    if (!ParseWholeNumber(text, &value)) {
        return "set: " + name + ": '" + text + "' is not a whole number" + takes +
               PilotHint(setting, name, text);
    }
    // Digit strings too long to read arrive here as kPastEveryValue and are refused as out of
    // range. The hint is tried here as well as above, since a pilot's value may be a whole number
    // too. Narrowing to int waits until the range is known to hold.
    if (value < setting.lo || value > setting.hi) {
        return "set: " + name + ": " + text + " is out of range" + takes +
               PilotHint(setting, name, text);
    }
    *out = {&setting, static_cast<int>(value), ""};
    return "";
}

// Reads set's NAME=VALUE arguments; the first thing wrong, or "" when all are right.
std::string ParseAssignments(const std::vector<std::string>& args, Units units,
                             std::vector<Assignment>* out) {
    if (args.empty()) {
        return "set: missing NAME=VALUE";
    }
    for (const std::string& arg : args) {
        // Split at the first '=': "sink=1=2" gives the value "1=2", which is then refused as no
        // whole number.
        const std::size_t equals = arg.find('=');
        if (equals == std::string::npos) {
            return "set: '" + arg + "' is not NAME=VALUE";
        }
        const std::string name = arg.substr(0, equals);
        const std::string text = arg.substr(equals + 1);
        const Setting* setting = FindSetting(name);
        // qnh is let through without a setting of its own, so past this check a null `setting` can
        // only mean qnh; the choice of parser below relies on that.
        if (setting == nullptr && name != kQnhName) {
            return "set: unknown setting '" + name + "'; settings: " + SettingNames();
        }
        Assignment assignment{};
        const std::string error = setting == nullptr
                                      ? ParseQnh(text, units, &assignment)
                                      : ParseValue(*setting, name, text, &assignment);
        if (!error.empty()) {
            return error;
        }
        // Compares the setting, not the name typed, so qnh= clashes with the table setting it
        // stands for. Only ParseQnh fills in qnhText, so a non-empty one on either side adds the
        // note about qnh.
        for (const Assignment& earlier : *out) {
            if (earlier.setting == assignment.setting) {
                return "set: " + std::string(assignment.setting->name) + " given twice" +
                       (!earlier.qnhText.empty() || !assignment.qnhText.empty()
                            ? std::string(" (") + kQnhName + " sets it too)"
                            : "");
            }
        }
        out->push_back(assignment);
    }
    return "";
}

// Text as long as the width or longer comes back unchanged; the comparison keeps the unsigned
// subtraction from wrapping round.
std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// The settings set takes, one line each, and how to give a pilot's values.
std::string SettingsHelp() {
    struct Row {
        std::string names, range, help;
    };
    // Rows are collected before any text is made, because the column widths depend on the longest
    // cell.
    std::vector<Row> rows;
    for (const Setting& s : kSettings) {
        rows.push_back({std::string(s.name) + ", " + s.field, RangeText(s), s.help});
        // Compares addresses, so `s` has to stay a reference: a copy would never match and the qnh
        // row would be lost.
        if (&s == &kSettings[kTableSetting]) {
            rows.push_back({kQnhName, QnhRangeText(), "the altitude table nearest to this QNH"});
        }
    }
    std::size_t namesWidth = 0;
    std::size_t rangeWidth = 0;
    for (const Row& row : rows) {
        // The gap is part of the width, so even the longest cell is followed by blanks: a longest
        // name of 20 characters makes a column of 23.
        namesWidth = std::max(namesWidth, row.names.size() + kNamesGap);
        rangeWidth = std::max(rangeWidth, row.range.size() + kGap);
    }
    std::string text = "Settings (NAME, or the store's field name, and its range):\n";
    for (const Row& row : rows) {
        text +=
            "  " + Padded(row.names, namesWidth) + Padded(row.range, rangeWidth) + row.help + "\n";
    }
    return text +
           "Values are in the store's units: sink=120 for 1.20 m/s. qnh takes hPa (inHg with\n"
           "--units imperial) with at most two decimals and sets the nearest table, of two\n"
           "equally near the lower one.\n";
}

// help [COMMAND]
CommandLine ParseHelp(const std::vector<std::string>& args) {
    // args[0] is the word "help" itself, so the COMMAND, if given, is args[1] and the counts are
    // one higher than what the user typed after it.
    if (args.size() == 1) {
        return Answer(CommandLine::Action::kHelp, Command::kNone);
    }
    if (args.size() > 2) {
        return Error("help: one COMMAND only, got " + std::to_string(args.size() - 1));
    }
    if (IsHelp(args[1])) {
        return Answer(CommandLine::Action::kHelp, Command::kHelp);
    }
    const CommandInfo* info = Find(args[1]);
    if (info == nullptr) {
        return Error("help: unknown command '" + args[1] + "'");
    }
    return Answer(CommandLine::Action::kHelp, info->command);
}

}  // namespace

// `args` starts at the command, without the program's name. A non-null `file` is taken as the
// first operand, ahead of those in `args`: {"set", "sink=120"} with a file reads like set FILE
// sink=120. Help and version answers do not look at it.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string* file) {
    if (args.empty()) {
        return Error("missing command");
    }
    const std::string& first = args[0];
    if (IsHelp(first)) {
        return Answer(CommandLine::Action::kHelp, Command::kNone);
    }
    if (first == "--version") {
        return Answer(CommandLine::Action::kVersion, Command::kNone);
    }
    const CommandInfo* info = Find(first);
    if (info == nullptr) {
        // A lone "-" is called an unknown command, not an option, hence the length test.
        return Error(
            (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unknown command '") +
            first + "'");
    }
    if (info->command == Command::kHelp) {
        return ParseHelp(args);
    }
    if (info->command == Command::kVersion) {
        if (args.size() == 1) {
            return Answer(CommandLine::Action::kVersion, Command::kNone);
        }
        return IsHelp(args[1]) && args.size() == 2
                   ? Answer(CommandLine::Action::kHelp, Command::kVersion)
                   : Error("version: unexpected '" + args[1] + "'");
    }
    CommandLine line;
    line.command = info->command;
    std::vector<std::string> files;
    if (file != nullptr) {
        files.push_back(*file);
    }
    bool optionsEnded = false;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& arg = args[k];
        // Options and operands may come in any order. "-" and an empty string count as operands,
        // and after "--" so does everything else.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (IsHelp(arg)) {
            // Help wins at once: later arguments are not looked at and a missing FILE does not
            // matter, but a mistake earlier on the line is reported first. line.command is already
            // set, so the help is that command's.
            line.action = CommandLine::Action::kHelp;
            return line;
        } else if (arg == "--csv" && info->command == Command::kLog) {
            // With any command but log, --csv falls through to the unknown option error.
            line.csv = true;
        } else if (arg == kUnitsOption || arg.rfind(kUnitsOption + std::string("="), 0) == 0) {
            // rfind from position 0 tests the start of the argument only. "--unitsx" matches
            // neither form and ends as an unknown option.
            const bool joined = arg != kUnitsOption;
            // Has to come before args[++k] below, which would otherwise read past the end.
            if (!joined && k + 1 == args.size()) {
                return Error(std::string(info->name) + ": " + kUnitsOption + " needs " +
                             UnitsChoices());
            }
            // "--units=imperial" is cut after 7 + 1 characters, leaving "imperial". The separate
            // form takes the next argument whatever it looks like, and the increment keeps the
            // loop from reading it again.
            const std::string choice =
                joined ? arg.substr(std::string(kUnitsOption).size() + 1) : args[++k];
            if (!ParseUnits(choice, &line.units)) {
                return Error(std::string(info->name) + ": " + kUnitsOption + " takes " +
                             UnitsChoices() + ", not '" + choice + "'");
            }
        } else {
            return Error(std::string(info->name) + ": unknown option '" + arg + "'");
        }
    }
    // From here on files[0] exists, which the iterator arithmetic for set and the final assignment
    // need.
    if (files.empty()) {
        return Error(std::string(info->name) + ": missing FILE");
    }
    if (info->command == Command::kSet) {
        // Assignments are read only after the loop, so --units applies to a qnh= that stands
        // before it as well. The operands after FILE are all taken as NAME=VALUE.
        const std::string error =
            ParseAssignments(std::vector<std::string>(files.begin() + 1, files.end()), line.units,
                             &line.assignments);
        if (!error.empty()) {
            return Error(error);
        }
    } else if (info->command == Command::kDiff) {
        if (files.size() != 2) {
            return Error(std::string(info->name) + ": two FILEs, got " +
                         std::to_string(files.size()));
        }
        line.other = files[1];
    } else if (files.size() > 1) {
        return Error(std::string(info->name) + ": one FILE only, got " +
                     std::to_string(files.size()));
    }
    // kRun is set last, when nothing is left that could be refused.
    line.action = CommandLine::Action::kRun;
    line.file = files[0];
    return line;
}

// A command found in the table gets its own short help. Command::kNone has no row, so it drops
// through to the full text.
std::string HelpText(Command command) {
    for (const CommandInfo& info : kCommands) {
        if (info.command == command) {
            const std::string synopsis =
                std::string(info.name) + (*info.arguments != '\0' ? " " : "") + info.arguments;
            return "Usage: permatool " + synopsis + "\n  " + info.help + "\n" +
                   (command == Command::kSet ? "\n" + SettingsHelp() : "");
        }
    }
    std::string text = "Usage: permatool COMMAND FILE\n\n" + DescriptionText() + "\nCommands:\n";
    std::size_t width = 0;
    for (const CommandInfo& info : kCommands) {
        // Counts the blank between name and arguments, as the synopsis below has it: "set FILE
        // NAME=VALUE..." is the longest at 3 + 1 + 18 = 22, and the others are padded to that.
        width =
            std::max(width, std::string(info.name).size() + 1 + std::string(info.arguments).size());
    }
    for (const CommandInfo& info : kCommands) {
        const std::string synopsis = Padded(std::string(info.name) + " " + info.arguments, width);
        text += "  " + synopsis + "  " + info.help + "\n";
    }
    return text + "\n" + SettingsHelp() + "\n" + kOptions + "\n" + kExitStatus;
}

// Joined at compile time, so PERMATOOL_VERSION has to be defined as a quoted string.
std::string VersionText() {
    return "permatool " PERMATOOL_VERSION "\n";
}

// Fixed text, not made from kCommands, so a change to the table does not show here.
std::string UsageHint() {
    return "Usage: permatool check|show|log|fix|reset FILE, permatool set FILE NAME=VALUE... "
           "(permatool --help tells more)\n";
}

}  // namespace permatool
