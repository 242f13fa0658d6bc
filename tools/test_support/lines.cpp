/*
 * Cuts program output into lines strictly by a given line end, with one function that reports an
 * unfinished last line and one that fails the test for it.
 */
#include "lines.h"

#include <gtest/gtest.h>

namespace program_test {

bool SplitLines(const std::string& text, const std::string& eol, std::vector<std::string>* lines) {
    lines->clear();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(eol, start);
        if (end == std::string::npos) {
            return false;
        }
        lines->push_back(text.substr(start, end - start));
        start = end + eol.size();
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    if (!SplitLines(text, eol, &lines)) {
        std::size_t ended = 0;
        for (const auto& line : lines) {
            // Adds up the finished lines to find where the rest starts: "a\nb" gives 2, so "b" is
            // reported.
            ended += line.size() + eol.size();
        }
        ADD_FAILURE() << "last line has no line end: " << text.substr(ended);
    }
    return lines;
}

}  // namespace program_test
