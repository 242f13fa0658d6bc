#include "run_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "files.h"

namespace fs = std::filesystem;

namespace program_test {
namespace {

#ifdef _WIN32
// Test names may hold any character; the ANSI code page cannot carry them all.
std::wstring Wide(const std::string& utf8) {
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}
#endif

}  // namespace

std::string Arg(const std::string& text) {
#ifdef _WIN32
    return "\"" + text + "\"";
#else
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

#ifndef _WIN32
int ExitStatus(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}
#endif

#ifdef _WIN32
constexpr int kStartAttempts = 3;
constexpr int kNotStarted = 9009;  // cmd's status for a command it could not start
#endif

RunResult RunProgram(const std::string& program, const fs::path& dir, const std::string& args,
                     const fs::path& scratch, const RunOptions& options) {
    static std::atomic<int> runs{0};
    const std::string n = std::to_string(runs++);
    const fs::path out = scratch / ("stdout" + n);
    const fs::path err = scratch / ("stderr" + n);
    RunResult run;
#ifdef _WIN32
    EXPECT_TRUE(options.prefix.empty() && options.launcher.empty() && !options.fullStdout);
    // cmd /c drops the first and the last quote of a line that starts with one.
    const std::string command = "\"cd /d " + Arg(dir.u8string()) + " && " + Arg(program) + " " +
                                args + " >" + Arg(out.u8string()) + " 2>" + Arg(err.u8string()) +
                                " <NUL\"";
    // -1: the command interpreter itself did not start; 9009: it started but could not start
    // the program; 1 with no output at all: wine failed to start it (the tools print a
    // message with every failure). Wine can fail these ways when many processes start at
    // once; the program never ran, so start it again. A real failure fails again.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        run.status = ::_wsystem(Wide(command).c_str());
        const bool silentFailure =
            run.status == 1 && ReadFile(out).empty() && ReadFile(err).empty();
        if (run.status != -1 && run.status != kNotStarted && !silentFailure) {
            break;
        }
    }
#else
    const std::string command = "cd " + Arg(dir.string()) + " && " + options.prefix + " exec " +
                                options.launcher + " " + Arg(program) + " " + args + " >" +
                                (options.fullStdout ? "/dev/full" : Arg(out.string())) + " 2>" +
                                Arg(err.string()) + " </dev/null";
    run.status = ExitStatus(std::system(command.c_str()));
#endif
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    std::error_code ignored;
    fs::remove(out, ignored);
    fs::remove(err, ignored);
    return run;
}

}  // namespace program_test
