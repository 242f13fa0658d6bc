/*
 * Passes the arguments through unchanged and makes writing to a closed pipe fail instead of
 * killing the program.
 */
#include <csignal>

#include "console.h"

namespace permatool::console {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void BinaryStandardOutput() {}

void WriteErrorOnClosedPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace permatool::console
