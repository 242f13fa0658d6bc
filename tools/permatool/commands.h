// The desktop side of a command: FILE read and replaced through the file layer around the
// core's run on its bytes.
#pragma once

#include <ostream>

#include "permatool_core.h"

namespace permatool {

// Runs the command of a kRun command line on its FILE; reports on `out`, failures on `err`.
int RunOnFile(const CommandLine& line, std::ostream& out, std::ostream& err);

// Writes what the core gave: its status, or kNothingWritten when `out` cannot be written.
int Print(const Result& result, std::ostream& out, std::ostream& err);

}  // namespace permatool
