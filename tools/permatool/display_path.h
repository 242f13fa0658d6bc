// A path as it appears in the tool's messages.
#pragma once

#include <string>

namespace permatool {

// The path with control characters escaped (a newline as \n), so a message stays one line.
std::string DisplayPath(const std::string& path);

}  // namespace permatool
