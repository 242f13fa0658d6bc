// A path as it appears in the tool's messages.
#pragma once

#include <string>

namespace permatool {

// The path with everything escaped that would reach the terminal as more than
// plain text, so a message stays one line and reads as written: a line break,
// carriage return and tab as \n, \r, \t; other control bytes (below 0x20, 0x7F)
// and bytes that are not UTF-8 as \xNN; C1 controls (U+0080 to U+009F),
// bidirectional marks, embeddings, overrides and isolates, and the line and
// paragraph separators as \uNNNN.
std::string DisplayPath(const std::string& path);

}  // namespace permatool
