// permatool's words for what the file layer reports.
#pragma once

#include <string>

#include "image_file.h"

namespace permatool {

// One line, without its end: "FILE: why" (paths escaped for display). `target` is the file
// reached past links, whose directory holds the backup and any name the message gives.
std::string DescribeProblem(const std::string& path, const std::string& target,
                            const FileProblem& problem);

// Whether the older FILE.bak is still in place after a failed replace.
bool OlderBackupInPlace(const FileProblem& problem);

// The warning for a replace that left a second name of the older backup; empty when none.
std::string DescribeLeftover(const std::string& path, const std::string& target,
                             const FileProblem& problem);

}  // namespace permatool
