/*
 * Runs the temperature parser over accepted and refused texts, checking the parsed value only for
 * accepted ones.
 */
#include "temperature.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    bool inRange;
    int tempC;
};

const Case kCases[] = {
    {"15", true, 15},
    {"0", true, 0},
    {"40", true, 40},
    {"05", true, 5},
    {"08", true, 8},  // not octal
    {"010", true, 10},
    {"0x10", true, 0},  // not hexadecimal
    {"12.7", true, 12},
    {"+9", true, 9},
    {" \t 7", true, 7},
    {"abc", true, 0},
    {"", true, 0},
    {"-0", true, 0},
    {"41", false, 0},
    {"-1", false, 0},
    // Would wrap to 15 and to 15 again through a 32-bit conversion.
    {"4294967311", false, 0},
    {"-4294967281", false, 0},
    {"99999999999999999999999999", false, 0},
    {"-99999999999999999999999999", false, 0},
};

TEST(ParseTemperatureC, Cases) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // A start value that no case expects, so a parser that returns true without storing a
        // result fails.
        int tempC = -12345;
        EXPECT_EQ(hypso::ParseTemperatureC(c.text, &tempC), c.inRange);
        // For refused text the test leaves open what the parser does with the output.
        if (c.inRange) {
            EXPECT_EQ(tempC, c.tempC);
        }
    }
}

}  // namespace
