// permatool: reads, checks and repairs a file holding the store image on the desktop.
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "display_path.h"
#include "file_system.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = permatool::platform::Arguments(argc, argv);
    const permatool::CommandLine line = permatool::ParseCommandLine(
        std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
    switch (line.action) {
        case permatool::CommandLine::Action::kHelp:
            return permatool::PrintText(permatool::HelpText(line.command), std::cout, std::cerr);
        case permatool::CommandLine::Action::kVersion:
            return permatool::PrintText(permatool::VersionText(), std::cout, std::cerr);
        case permatool::CommandLine::Action::kError:
            std::cerr << "permatool: " << permatool::DisplayPath(line.error) << '\n'
                      << permatool::UsageHint();
            return permatool::kNothingWritten;
        case permatool::CommandLine::Action::kRun:
            break;
    }
    // CSV lines end in exactly CR LF, on every platform.
    if (line.csv) {
        permatool::platform::BinaryStandardOutput();
    }
    return permatool::Run(line, std::cout, std::cerr);
}
