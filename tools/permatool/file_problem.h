// permatool's words for what the file layer reports.
#pragma once

#include <string>

#include "image_file.h"

namespace permatool {

// A name beside the file read, as every message shows it: beside the file reached past
// links, escaped for display. ShownBackup: its FILE.bak.
std::string ShownBeside(const ImageFile& file, const char* name);
std::string ShownBackup(const ImageFile& file);

// One line, without its end: "FILE: why" (paths escaped for display).
std::string DescribeProblem(const std::string& path, const ImageFile& file,
                            const FileProblem& problem);

// "; left N file(s) ... named as its temporary files ...", or empty when there are none.
std::string DescribeStrays(const file_replace::Error& error);

// Whether FILE.bak is as it was after a failed replace.
bool BackupAsItWas(const FileProblem& problem);

// The warning for a replaced file that has other names, which keep its old bytes; empty
// when it has none.
std::string DescribeOtherNames(const std::string& path, const ImageFile& file);

}  // namespace permatool
