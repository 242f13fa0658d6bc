#include "temp_name.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A name too long for its temporary names keeps a hash of itself before ".tmp".
bool IsShortenedShape(const std::string& rest) {
    const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    return rest.size() == 17 && rest[0] == '.' && rest.substr(13) == ".tmp" &&
           rest.find_first_not_of(digits, 1) == 13;
}

TEST(TempName, IsTheNameThenRandomCharactersShortenedOnlyAtTheLimit) {
    const std::string random16(kTempRandomChars, '0');
    const std::string umlaut = "\xC3\xA4";  // two bytes
    const std::string long30(30, 'l');
    struct Case {
        const char* what;
        std::string name;
        std::size_t nameMax;
        std::string kept;  // the part of the name kept; "<none>": no temporary name
    };
    const Case cases[] = {
        {"short", "a.img", 255, "a.img"},
        {"exactly at the limit", "a.img", 26, "a.img"},
        {"one over", long30, 50, long30.substr(0, 16)},
        {"name all gone", long30, 34, ""},
        {"shortened form does not fit", long30, 33, "<none>"},
        {"never inside a character", "x" + umlaut + std::string(20, 'y'), 36, "x"},
        {"a whole character fits", "x" + umlaut + std::string(20, 'y'), 37, "x" + umlaut},
        {"limit above the buffer", std::string(300, 'n'), 4096, std::string(255 - 34, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string made = Name(c.name, c.nameMax);
        if (c.kept == "<none>") {
            EXPECT_EQ(made, "<none>");
            continue;
        }
        ASSERT_EQ(made.substr(0, c.kept.size() + 1 + kTempRandomChars), c.kept + "." + random16);
        const std::string rest = made.substr(c.kept.size() + 1 + kTempRandomChars);
        EXPECT_TRUE(c.kept == c.name ? rest == ".tmp" : IsShortenedShape(rest)) << made;
        EXPECT_LE(made.size(), std::min<std::size_t>(c.nameMax, 255));
    }
}

// Issue reproduction: a name that is the start of a longer one (234 and 237 bytes under a
// limit of 255) or that differs only past the part kept never takes the other's temporary
// names for its own; each recognises its own, and nothing of another shape.
TEST(TempName, EachFilesTemporaryNamesAreItsOwnWhateverItsLength) {
    const std::string longer = std::string(236, 'b') + "1";
    const std::string start = longer.substr(0, 234);
    const std::string sibling = std::string(236, 'b') + "2";
    const std::vector<std::string> names = {"a.img", start, longer, sibling};
    for (const std::string& of : names) {
        for (const std::string& made : names) {
            for (const unsigned char fill : {0, 35, 255}) {
                EXPECT_EQ(file_replace::IsTempName(Name(made, 255, fill).c_str(), of.c_str(), 255),
                          made == of)
                    << made.size() << "-byte name's, for the " << of.size() << "-byte name";
            }
        }
    }
    const std::string random16(kTempRandomChars, 'z');
    for (const std::string& other :
         {"a.img." + random16 + ".tmp.x", "a.img.bak." + random16 + ".tmp",
          "a.img." + std::string(kTempRandomChars, 'Z') + ".tmp", "a.img." + random16 + "z.tmp",
          "a.img." + random16.substr(1) + ".tmp", "a.img" + random16 + "..tmp"}) {
        EXPECT_FALSE(file_replace::IsTempName(other.c_str(), "a.img", 255)) << other;
    }
    EXPECT_TRUE(file_replace::IsTempName(("a.img." + random16 + ".tmp").c_str(), "a.img", 255));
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
