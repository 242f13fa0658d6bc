// The commands, run on the parsed command line.
#pragma once

#include <ostream>
#include <string>

#include "command_line.h"

namespace permatool {

enum ExitStatus {
    kDone = 0,
    kMismatch = 1,            // check: the checksum does not match
    kNothingWritten = 2,      // bad usage, a file that cannot be read or replaced, or set on
                              // a bad checksum
    kReplacedUnreported = 3,  // the file was replaced, the report could not be written
    kPartlyReplaced = 4,      // the file is as it was; FILE.bak holds a copy of it now
};

// Runs the command of a kRun command line; reports on `out`, failures on `err`.
int Run(const CommandLine& line, std::ostream& out, std::ostream& err);

// Writes help or version text: kDone, or kNothingWritten when it cannot be written.
int PrintText(const std::string& text, std::ostream& out, std::ostream& err);

}  // namespace permatool
