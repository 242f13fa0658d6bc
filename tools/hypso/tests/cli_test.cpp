// The hypso program end to end: arguments, messages, exit status and the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "anchors.h"
#include "hypso_run.h"

namespace {

using hypso_test::HypsoDir;

const std::string kTempMessage =
    "Specified temperature must be between 0 and 40 degrees Celsius" + hypso_test::kEol;

// Line of entry [table][entry] in a table file: 17 header lines, 79 per block.
std::size_t EntryLine(int table, int entry) {
    return 17 + 79 * table + 2 + entry;
}

struct ArgCase {
    const char* args;
    int status;
    const char* file;  // nullptr: no file may be left behind
    int tempC;
    std::string out;
};

const ArgCase kArgCases[] = {
    {"", 0, "hypso15.txt", 15, ""},
    {"5", 0, "hypso05.txt", 5, ""},
    {"0", 0, "hypso00.txt", 0, ""},
    {"40", 0, "hypso40.txt", 40, ""},
    {"abc", 0, "hypso00.txt", 0, ""},
    {"12.7", 0, "hypso12.txt", 12, ""},
    {"+9", 0, "hypso09.txt", 9, ""},
    // Decimal even with a leading zero: as C literals 08 is no number, 010 is 8, 0x10 is 16.
    {"08", 0, "hypso08.txt", 8, ""},
    {"010", 0, "hypso10.txt", 10, ""},
    {"007", 0, "hypso07.txt", 7, ""},
    {"0x10", 0, "hypso00.txt", 0, ""},
    {"7 41", 0, "hypso07.txt", 7, ""},  // only the first argument counts
    {"7 --help", 0, "hypso07.txt", 7, ""},
    // Only the exact option words ask for help or the version; anything else is a number.
    {"--helpme", 0, "hypso00.txt", 0, ""},
    {"-help", 0, "hypso00.txt", 0, ""},
    {"-H", 0, "hypso00.txt", 0, ""},
    {"--version=2", 0, "hypso00.txt", 0, ""},
    {"\" --help\"", 0, "hypso00.txt", 0, ""},
    {"41", 1, nullptr, 0, kTempMessage},
    {"-1", 1, nullptr, 0, kTempMessage},
    {"41 7", 1, nullptr, 0, kTempMessage},
    {"4294967311", 1, nullptr, 0, kTempMessage},  // must not wrap round to 15
    {"99999999999999999999", 1, nullptr, 0, kTempMessage},
};

class HypsoCli : public HypsoDir {};

TEST_F(HypsoCli, Arguments) {
    for (const auto& c : kArgCases) {
        SCOPED_TRACE(std::string("args: \"") + c.args + "\"");
        const auto run = Hypso(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        const auto files = Files();
        if (c.file == nullptr) {
            EXPECT_TRUE(files.empty());
            continue;
        }
        ASSERT_EQ(files, std::vector<std::string>{c.file});
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadLines(c.file, &lines));
        hypso_test::ExpectTableFile(lines, c.tempC);
        std::filesystem::remove(dir() / c.file);
    }
}

struct InfoCase {
    const char* args;
    std::string out;
};

const std::string kUsageFirstLine = "Usage: hypso [temperature]" + hypso_test::kEol;
const std::string kVersionLine = "hypso " HYPSO_VERSION + hypso_test::kEol;

const InfoCase kInfoCases[] = {
    {"--help", kUsageFirstLine},       {"-h", kUsageFirstLine},     {"--help 22", kUsageFirstLine},
    {"-h --version", kUsageFirstLine}, {"--version", kVersionLine}, {"--version 22", kVersionLine},
};

// Asking for help must not leave a table file for a temperature nobody gave.
TEST_F(HypsoCli, HelpAndVersionWriteNoFile) {
    for (const auto& c : kInfoCases) {
        SCOPED_TRACE(std::string("args: \"") + c.args + "\"");
        const auto run = Hypso(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(HypsoCli, EveryTemperature) {
    for (int t = 0; t <= 40; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(Hypso(std::to_string(t)).status, 0);
        const std::string name = TableName(t);
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadLines(name, &lines));
        hypso_test::ExpectTableFile(lines, t);
    }
}

TEST_F(HypsoCli, FileHoldsPublishedEntries) {
    for (int t : {0, 15}) {
        ASSERT_EQ(Hypso(std::to_string(t)).status, 0);
    }
    for (const auto& a : hypso_test::kAnchors) {
        const std::string name = TableName(a.tempC);
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadLines(name, &lines));
        ASSERT_EQ(lines.size(), 3179u);
        EXPECT_EQ(lines[EntryLine(a.table, a.entry)], std::to_string(a.valueCm) + ",")
            << name << " table " << a.table << " entry " << a.entry;
    }
}

TEST_F(HypsoCli, SameFilesAsTheLinuxBuild) {
    for (const auto& d : hypso_test::kHostFileDigests) {
        SCOPED_TRACE(d.tempC);
        ASSERT_EQ(Hypso(std::to_string(d.tempC)).status, 0);
        const std::string name = TableName(d.tempC);
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadLines(name, &lines));
        EXPECT_EQ(hypso_test::LinesDigest(lines), d.fnv1a);
    }
}

TEST_F(HypsoCli, ReplacesAnExistingFile) {
    {
        std::ofstream old(dir() / "hypso15.txt", std::ios::binary);
        old << std::string(40000, 'x');
    }
    ASSERT_EQ(Hypso("").status, 0);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadLines("hypso15.txt", &lines));
    hypso_test::ExpectTableFile(lines, 15);
}

// Issue reproduction: ten runs at once in one directory each succeed, and leave one complete
// file (on Windows a replace meets the others' files held open for a moment).
TEST_F(HypsoCli, TenRunsAtOnceAllSucceed) {
    constexpr int kRuns = 10;
    std::vector<program_test::RunResult> runs(kRuns);
    std::vector<std::thread> threads;
    for (int k = 0; k < kRuns; ++k) {
        threads.emplace_back([this, &runs, k] { runs[k] = Hypso(""); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int k = 0; k < kRuns; ++k) {
        EXPECT_EQ(runs[k].status, 0) << k << ": " << runs[k].out;
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"hypso15.txt"});
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadLines("hypso15.txt", &lines));
    hypso_test::ExpectTableFile(lines, 15);
}

TEST_F(HypsoCli, OutputCannotBeOpened) {
    std::filesystem::create_directory(dir() / "hypso22.txt");
    const auto run = Hypso("22");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Error opening output file hypso22.txt");
    EXPECT_TRUE(std::filesystem::is_directory(dir() / "hypso22.txt"));
}

}  // namespace
