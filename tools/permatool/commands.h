// The commands, run on the parsed command line.
#pragma once

#include <ostream>
#include <string>

#include "permatool_core.h"

namespace permatool {

// Runs the command of a kRun command line; reports on `out`, failures on `err`.
int Run(const CommandLine& line, std::ostream& out, std::ostream& err);

// Writes help or version text: kDone, or kNothingWritten when it cannot be written.
int PrintText(const std::string& text, std::ostream& out, std::ostream& err);

}  // namespace permatool
