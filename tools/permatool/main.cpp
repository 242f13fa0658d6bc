// permatool: reads, checks and repairs a file holding the store image on the desktop.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "display_path.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file size limit is a write that fails, reported as any other, not a kill that leaves
    // temporary files behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const std::vector<std::string> args = permatool::console::Arguments(argc, argv);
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
    // A report on what was replaced must not die unseen with a closed pipe; show and log
    // into `| head` end quietly as any filter does.
    if (permatool::ChangesFile(line.command)) {
        permatool::console::WriteErrorOnClosedPipe();
    }
    // CSV lines end in exactly CR LF, on every platform.
    if (line.csv) {
        permatool::console::BinaryStandardOutput();
    }
    return permatool::Run(line, std::cout, std::cerr);
}
