// permatool: reads, checks and repairs a file holding the store image on the desktop.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "permatool_core.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file size limit is a write that fails, reported as any other, not a kill that leaves
    // temporary files behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const std::vector<std::string> args = permatool::console::Arguments(argc, argv);
    const permatool::CommandLine line = permatool::ParseCommandLine(
        std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
    // Help, version and usage errors need no file.
    if (line.action != permatool::CommandLine::Action::kRun) {
        return permatool::Print(permatool::Run(line, {}), std::cout, std::cerr);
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
    return permatool::RunOnFile(line, std::cout, std::cerr);
}
