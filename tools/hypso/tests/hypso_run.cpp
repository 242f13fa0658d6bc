/*
 * Compares the lines of a table file with the header kept here and with entries recomputed through
 * the hypso functions. Callers pass in lines already stripped of their line ends, so the
 * comparison is the same on each platform. The digest is a second, independent measure: it hashes
 * the text itself and recomputes nothing.
 */
#include "hypso_run.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "altitude.h"

namespace hypso_test {

const std::vector<std::string> kHeaderLines = {
    "// 40 look up tables implicitly converting pressure to altitude in cm.",
    "// Each LUT entry is the altitude in cm corresponding to an implicit",
    "// pressure value, calculated as [PA_INIT - 1024*index] in Pa.",
    "// Each of the 40 tables is calculated for a specific reference sea-level",
    "// pressure pRef, which changes depending on local weather conditions.",
    "// The user can correct the barometric altitude reading at a known altitude",
    "// location by selecting the table that gives the most accurate altitude",
    "// reading. The difference between one table and the next is approximately 5m,",
    "// Lut 20 has the nominal reference sea level pressure, so the range of",
    "// correction possible is about +/-100m.",
    "",
    "#define NUM_PZLUTS      40",
    "#define PZLUT_ENTRIES   75",
    "#define PA_INIT         102860",
    "#define PA_DELTA        1024",
    "",
    "const  int gHypso[NUM_PZLUTS][PZLUT_ENTRIES] = {",
};

std::string HypsoDir::TableName(int tempC) {
    // Two digits make 11 characters and the terminator, so 16 bytes hold any temperature from 0 to
    // 40; 5 becomes hypso05.txt.
    char name[16];
    std::snprintf(name, sizeof name, "hypso%02d.txt", tempC);
    return name;
}

std::uint64_t LinesDigest(const std::vector<std::string>& lines) {
    std::uint64_t hash = 14695981039346656037u;
    for (const auto& line : lines) {
        for (const char c : line + "\n") {
            // The cast matters where char is signed: a byte above 127 would otherwise extend its
            // sign into the upper bits of the hash.
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
        }
    }
    return hash;
}

void ExpectTableFile(const std::vector<std::string>& lines, int tempC) {
    constexpr std::size_t kBlockLines = 4 + hypso::kTableEntries;
    // The indexing below is unchecked, so a wrong line count has to end the function here. The
    // assertion returns from this function only; the caller carries on.
    ASSERT_EQ(lines.size(), 3179u);
    // Ties the literal to the constants: 17 header lines + 40 blocks of 79 + 2 closing lines =
    // 3179.
    ASSERT_EQ(kHeaderLines.size() + hypso::kNumTables * kBlockLines + 2, 3179u);
    for (std::size_t n = 0; n < kHeaderLines.size(); ++n) {
        EXPECT_EQ(lines[n], kHeaderLines[n]) << "header line " << n + 1;
    }
    const float t0K = hypso::SeaLevelKelvin(tempC);
    std::size_t n = kHeaderLines.size();
    for (int i = 0; i < hypso::kNumTables; ++i) {
        const int pRefPa = hypso::PRefPa(i);
        EXPECT_EQ(lines[n++],
                  "// " + std::to_string(i) + "  : Pref = " + std::to_string(pRefPa) + " //");
        EXPECT_EQ(lines[n++], "{");
        for (int j = 0; j < hypso::kTableEntries; ++j) {
            EXPECT_EQ(lines[n++], std::to_string(hypso::AltitudeCm(pRefPa, j, t0K)) + ",")
                << "table " << i << " entry " << j;
        }
        EXPECT_EQ(lines[n++], "");
        EXPECT_EQ(lines[n++], "},");
    }
    EXPECT_EQ(lines[n++], "");
    EXPECT_EQ(lines[n++], "};");
}

}  // namespace hypso_test
