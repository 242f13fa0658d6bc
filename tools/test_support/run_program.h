// Starts a built program through the platform's shell, as a user would, and collects its
// exit status and both output streams.
#pragma once

#include <filesystem>
#include <string>

namespace program_test {

struct RunResult {
    int status = -1;  // exit status; -1 if the program did not exit by itself
    std::string out;  // standard output
    std::string err;  // standard error
};

// How to start the program; all but the default are POSIX shell only.
struct RunOptions {
    std::string prefix;       // shell text run first, such as a lowered limit
    std::string launcher;     // command that starts the program, such as setpriv
    bool fullStdout = false;  // standard output is /dev/full
};

// One argument, quoted for the shell the runner uses.
std::string Arg(const std::string& text);

// Runs `program` with `args` (quoted with Arg where needed) inside `dir`, standard input empty.
// Its output passes through files in `scratch`, named afresh on every call, so several threads
// may run at once.
RunResult RunProgram(const std::string& program, const std::filesystem::path& dir,
                     const std::string& args, const std::filesystem::path& scratch,
                     const RunOptions& options = {});

#ifndef _WIN32
// The exit status in a wait status; -1 if the process was ended by a signal.
int ExitStatus(int waitStatus);
#endif

}  // namespace program_test
