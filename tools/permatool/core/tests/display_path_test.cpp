// Paths in messages: nothing in a file name may steer the terminal or reorder the line.
#include "display_path.h"

#include <gtest/gtest.h>

namespace {

// The texts are std::string because one path holds a zero byte, where a C string would end.
struct Case {
    const char* what;
    std::string path;
    std::string shown;
};

const Case kCases[] = {
    {"plain", "backup 1.img", "backup 1.img"},
    {"line break, return, tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
    {"other C0 controls and DEL", std::string("\x1B[2J\x00\x1F\x7F", 7), "\\x1B[2J\\x00\\x1F\\x7F"},
    {"raw CSI byte",
     "a\x9B"
     "31mb",
     "a\\x9B31mb"},
    {"CSI as a character",
     "a\xC2\x9B"
     "31mb",
     "a\\u009B31mb"},
    {"first and last C1 control", "\xC2\x80\xC2\x9F", "\\u0080\\u009F"},
    {"no-break space after C1", "\xC2\xA0", "\xC2\xA0"},
    {"right-to-left override", "gpj.\xE2\x80\xAEtxt", "gpj.\\u202Etxt"},
    {"embeddings and overrides", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
     "\\u202A\\u202B\\u202C\\u202D"},
    {"isolates", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
     "\\u2066\\u2067\\u2068\\u2069"},
    {"bidirectional marks", "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F", "\\u061C\\u200E\\u200F"},
    {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
    {"neighbours of the ranges", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
     "\\u2029\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
    {"letters in two, three and four bytes", "Fl\xC3\xBCge \xE2\x82\xAC \xF0\x9F\x98\x80",
     "Fl\xC3\xBCge \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"highest character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"stray continuation byte", "a\x80z", "a\\x80z"},
    {"lead byte without its continuation", "a\xC3z", "a\\xC3z"},
    {"sequence cut short by the end", "a\xE2\x80", "a\\xE2\\x80"},
    {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
    {"overlong CSI", "\xE0\x82\x9B", "\\xE0\\x82\\x9B"},
    {"surrogate half", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"bytes never in UTF-8", "\xF8\xFE\xFF", "\\xF8\\xFE\\xFF"},
};

TEST(DisplayPath, EscapesWhatATerminalWouldActOn) {
    for (const auto& c : kCases) {
        // Names the row in a failure; the loop then goes on to the next.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(permatool::DisplayPath(c.path), c.shown);
    }
}

}  // namespace
