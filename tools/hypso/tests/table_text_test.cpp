// The in-memory table text with either line end, held to the file format line by line.
#include "table_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hypso_run.h"
#include "lines.h"

namespace {

std::string TableTextFor(int tempC, hypso::LineEnd lineEnd) {
    // Too large for some test threads' stacks.
    const auto text = std::make_unique<hypso::TableText>();
    hypso::FormatTableText(hypso::SeaLevelKelvin(tempC), lineEnd, text.get());
    return std::string(text->bytes, text->size);
}

struct LineEndCase {
    const char* name;
    hypso::LineEnd lineEnd;
    const char* eol;
};

const LineEndCase kLineEnds[] = {
    {"LF", hypso::LineEnd::kLf, "\n"},
    {"CR LF", hypso::LineEnd::kCrLf, "\r\n"},
};

// Every line ends in exactly the line end asked for: no bare LF, no CR of its own.
TEST(TableText, EveryTemperatureWithEitherLineEnd) {
    for (const auto& c : kLineEnds) {
        for (int t = hypso::kTempMinC; t <= hypso::kTempMaxC; ++t) {
            SCOPED_TRACE(testing::Message() << t << " degrees, " << c.name);
            const std::string text = TableTextFor(t, c.lineEnd);
            std::vector<std::string> lines;
            ASSERT_TRUE(program_test::SplitLines(text, c.eol, &lines));
            hypso_test::ExpectTableFile(lines, t);
            EXPECT_EQ(text.find('\r') == std::string::npos, c.lineEnd == hypso::LineEnd::kLf);
        }
    }
}

}  // namespace
