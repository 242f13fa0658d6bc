#include "hypso_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "altitude.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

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

void HypsoDir::SetUp() {
    // A directory nobody else has: leftovers would pass for the program's output.
    std::random_device seed;
    do {
        root_ = fs::temp_directory_path() / ("hypso-test-" + std::to_string(seed()));
    } while (!fs::create_directory(root_));
    dir_ = root_ / "work";
    fs::create_directory(dir_);
}

void HypsoDir::TearDown() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

RunResult HypsoDir::Hypso(const std::string& args) {
    const fs::path outPath = root_ / "stdout.txt";
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    std::string command = "\"" HYPSO_PROGRAM "\" " + args + " > \"" + outPath.string() + "\"";
#ifdef _WIN32
    // cmd /c drops the first and the last quote of a line that starts with one.
    command = "\"" + command + "\"";
#endif
    const int raw = std::system(command.c_str());
    fs::current_path(before);

    RunResult run;
#ifdef _WIN32
    run.status = raw;
#else
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    std::ifstream out(outPath, std::ios::binary);
    run.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    return run;
}

std::vector<std::string> HypsoDir::Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string HypsoDir::Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HypsoDir::ReadLines(const std::string& name, std::vector<std::string>* lines) const {
    return SplitLines(Read(name), lines);
}

std::string HypsoDir::TableName(int tempC) {
    char name[16];
    std::snprintf(name, sizeof name, "hypso%02d.txt", tempC);
    return name;
}

bool SplitLines(const std::string& text, std::vector<std::string>* lines) {
    lines->clear();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(kEol, start);
        if (end == std::string::npos) {
            return false;
        }
        lines->push_back(text.substr(start, end - start));
        start = end + kEol.size();
    }
    return true;
}

std::uint64_t LinesDigest(const std::vector<std::string>& lines) {
    std::uint64_t hash = 14695981039346656037u;
    for (const auto& line : lines) {
        for (const char c : line + "\n") {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
        }
    }
    return hash;
}

void ExpectTableFile(const std::vector<std::string>& lines, int tempC) {
    constexpr std::size_t kBlockLines = 4 + hypso::kTableEntries;
    ASSERT_EQ(lines.size(), 3179u);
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
