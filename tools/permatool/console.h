// What permatool needs of the console on each platform (console_posix.cpp,
// console_windows.cpp).
#pragma once

#include <string>
#include <vector>

namespace permatool::console {

// The program's arguments, with Unicode names intact (UTF-8).
std::vector<std::string> Arguments(int argc, char** argv);

// Standard output writes bytes as given (no CR added before LF).
void BinaryStandardOutput();

// A closed pipe on standard output becomes a write error instead of ending the program, for
// the commands that must report what they replaced.
void WriteErrorOnClosedPipe();

}  // namespace permatool::console
