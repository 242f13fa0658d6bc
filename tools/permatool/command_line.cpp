/*
 * Turns the argument list into a CommandLine and builds the help, version and usage texts. One
 * table of commands serves both sides: the parser looks names up in it, and the help text is laid
 * out from it, so a new row reaches both. Parsing touches no file; it ends in a help, version or
 * run action, or in an error message.
 */
#include "command_line.h"

namespace permatool {
namespace {

struct CommandInfo {
    Command command;
    const char* name;
    const char* arguments;
    const char* help;
};

// Row order is the order of the commands in the general help.
constexpr CommandInfo kCommands[] = {
    {Command::kCheck, "check", "FILE",
     "say whether the checksum matches: exit status 0 if so, 1 if not"},
    {Command::kShow, "show", "FILE", "the settings as stored and as the firmware reads them"},
    {Command::kLog, "log", "[--csv] FILE",
     "the fifty flight log records; --csv writes CSV (RFC 4180) instead of a table"},
    {Command::kFix, "fix", "FILE", "recompute the checksum; keeps the original as FILE.bak"},
    {Command::kReset, "reset", "FILE",
     "restore the factory values; keeps the original as FILE.bak"},
};

// The smallest dump is the offset plus the image: 0x4004 is 16388, and 16388 + 909 = 17297.
const char kDescription[] =
    "Reads, checks and repairs the flight instrument's backup memory image in FILE: the\n"
    "909-byte image alone, or a dump of backup memory (17297 to 65536 bytes) with the\n"
    "image at offset 0x4004.\n";

const char kOptions[] =
    "Options:\n"
    "  -h, --help  show this help (after a command: that command's) and exit\n"
    "  --version   show the version and exit\n"
    "  --          end of options: FILE may then start with '-'\n";

const char kExitStatus[] =
    "Exit status:\n"
    "  0  done\n"
    "  1  check: the checksum does not match\n"
    "  2  nothing written: bad usage, or FILE cannot be read or replaced\n"
    "  3  fix, reset: FILE was replaced, but the report could not be written\n"
    "  4  fix, reset: FILE is as it was, but FILE.bak could not be put back (see the message)\n";

// The pointer refers into kCommands, which lives as long as the program; null means no such
// command.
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
        // A lone "-" is reported as an unknown command, since an option needs at least one more
        // character.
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
        // A lone "-" and an empty argument count as file names. After "--" everything does, so
        // "log -- --csv" names a file called --csv.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (IsHelp(arg)) {
            // Arguments are taken left to right, so help wins over a missing or surplus FILE, but
            // not over an unknown option that stands before it.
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
    if (files.size() > 1) {
        return Error(std::string(info->name) + ": one FILE only, got " +
                     std::to_string(files.size()));
    }
    line.action = CommandLine::Action::kRun;
    line.file = files[0];
    return line;
}

// A command without a row in kCommands falls through the loop and gets the general help.
std::string HelpText(Command command) {
    std::string text;
    for (const CommandInfo& info : kCommands) {
        if (info.command == command) {
            return std::string("Usage: permatool ") + info.name + " " + info.arguments + "\n  " +
                   info.help + "\n";
        }
    }
    text = "Usage: permatool COMMAND FILE\n\n" + std::string(kDescription) + "\nCommands:\n";
    for (const CommandInfo& info : kCommands) {
        const std::string synopsis = std::string(info.name) + " " + info.arguments;
        // Pads the synopsis to 18 columns. The longest, "log [--csv] FILE", has 16; one longer
        // than 18 would wrap the unsigned subtraction and make the string constructor throw.
        text += "  " + synopsis + std::string(18 - synopsis.size(), ' ') + info.help + "\n";
    }
    return text + "\n" + kOptions + "\n" + kExitStatus;
}

std::string VersionText() {
    return "permatool " PERMATOOL_VERSION "\n";
}

std::string UsageHint() {
    return "Usage: permatool check|show|log|fix|reset FILE (permatool --help tells more)\n";
}

}  // namespace permatool
