#include "temp_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_replace.h"

namespace {

using file_replace::kTempRandomChars;

std::string Name(const std::string& name, std::size_t nameMax, unsigned char fill = 0) {
    std::vector<unsigned char> random(kTempRandomChars, fill);
    char out[file_replace::kMaxName];
    return file_replace::TempName(name.c_str(), random.data(), nameMax, out) ? out : "<none>";
}

TEST(TempName, IsTheNameThenRandomCharactersShortenedOnlyAtTheLimit) {
    const std::string random16(kTempRandomChars, '0');
    const std::string umlaut = "\xC3\xA4";  // two bytes
    struct Case {
        const char* what;
        std::string name;
        std::size_t nameMax;
        std::string expected;
    };
    // The dot, 16 random characters and ".tmp" take 21 bytes. A limit of 25 thus leaves 4 for the
    // name, "a.im", and 20 cannot hold even the fixed part. At 23, two bytes are left for "x" and
    // a two-byte character, which is dropped whole.
    const Case cases[] = {
        {"short", "a.img", 255, "a.img." + random16 + ".tmp"},
        {"exactly at the limit", "a.img", 26, "a.img." + random16 + ".tmp"},
        {"one over", "a.img", 25, "a.im." + random16 + ".tmp"},
        {"name all gone", "a.img", 21, "." + random16 + ".tmp"},
        {"random part does not fit", "a.img", 20, "<none>"},
        {"never inside a character", "x" + umlaut, 23, "x." + random16 + ".tmp"},
        {"a whole character fits", "x" + umlaut, 24, "x" + umlaut + "." + random16 + ".tmp"},
        {"limit above the buffer", std::string(300, 'n'), 4096,
         std::string(255 - 21, 'n') + "." + random16 + ".tmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Name(c.name, c.nameMax), c.expected) << c.what;
    }
}

// Every byte value lands on one of 36 characters, so each character carries about five
// random bits: 16 of them are far more names than another user can create.
TEST(TempName, UsesDigitsAndLowerCaseLettersForEveryByte) {
    std::string seen;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string name = Name("f", 255, static_cast<unsigned char>(byte));
        // Index 2 is the first random character, after "f" and the dot.
        const char c = name[2];
        EXPECT_NE(std::string("0123456789abcdefghijklmnopqrstuvwxyz").find(c), std::string::npos);
        if (seen.find(c) == std::string::npos) {
            seen += c;
        }
    }
    EXPECT_EQ(seen.size(), 36u);
}

}  // namespace
