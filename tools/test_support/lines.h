// Text as the program under test writes it: lines, each with its platform's line end.
#pragma once

#include <string>
#include <vector>

namespace program_test {

// Text-mode line end of the platform the program was built for.
#ifdef _WIN32
inline const std::string kEol = "\r\n";
#else
inline const std::string kEol = "\n";
#endif

// Splits text into lines, each ended by `eol`, the last included. False if the text does not
// end in `eol`; what follows the last line end is then left out of `lines`.
bool SplitLines(const std::string& text, const std::string& eol, std::vector<std::string>* lines);

// The lines of `text` ended by `eol`; fails the test if the last line has none.
std::vector<std::string> Lines(const std::string& text, const std::string& eol = kEol);

}  // namespace program_test
