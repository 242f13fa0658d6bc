// The core on a file's bytes, as the web page calls it: what it gives back for each command,
// the file only when the image changed, and nothing carried from one call to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup_memory_host.h"
#include "permatool_core.h"
#include "test_images.h"

namespace {

using permatool::Result;
using permatool_test::Bytes;

// The table byte set leaves for `qnh`, run on a factory image whose table is 0.
int TableForQnh(const std::string& qnh) {
    Bytes start = permatool_test::FactoryImage();
    start[0] = 0;
    start[permatool_test::kImageSize - 1] -= 20;  // the checksum stays good
    const Result set = permatool::Run({"set", "q.img", "qnh=" + qnh}, start);
    EXPECT_EQ(set.status, 0) << qnh << ": " << set.err;
    return set.file.empty() ? 0 : set.file[0];
}

// Table i is for 1003.25 + 0.5 i hPa: each whole and half hPa lies between two tables and
// takes the lower one.
TEST(CoreSet, QnhChoosesTheNearestTableAndTheLowerOfTwo) {
    const struct {
        const char* qnh;
        int table;
    } cases[] = {
        {"1003.00", 0},  {"1003", 0},     {"1003.25", 0},  {"1003.5", 0},    {"1003.51", 1},
        {"1003.75", 1},  {"1012.99", 19}, {"1013", 19},    {"1013.01", 20},  {"1013.25", 20},
        {"1013.5", 20},  {"1013.50", 20}, {"1013.51", 21}, {"01013.25", 20}, {"1022.5", 38},
        {"1022.51", 39}, {"1022.75", 39}, {"1023", 39},    {"1023.00", 39},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TableForQnh(c.qnh), c.table) << c.qnh;
    }
}

TEST(CoreSet, QnhOfTheTableInUseChangesNothing) {
    const Result set =
        permatool::Run({"set", "f.img", "qnh=1013.25"}, permatool_test::FactoryImage());
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.out, "f.img: settings already hold those values; file not changed\n");
    EXPECT_TRUE(set.file.empty());
}

TEST(CoreSet, SaysTheQnhOfTheTableItChose) {
    const Result nearest =
        permatool::Run({"set", "f.img", "qnh=1013"}, permatool_test::FactoryImage());
    EXPECT_EQ(nearest.out, "f.img: table 20 -> 19 (QNH 1012.75 hPa, nearest to 1013.00 hPa)\n");
    const Result exact =
        permatool::Run({"set", "f.img", "qnh=1003.25"}, permatool_test::FactoryImage());
    EXPECT_EQ(exact.out, "f.img: table 20 -> 0 (QNH 1003.25 hPa)\n");
}

// A changed image comes back as the whole file, only its image bytes changed; the line that
// says so is the last of out.
TEST(CoreRun, ChangingCommandsGiveTheWholeNewFile) {
    const Bytes dump = permatool_test::Dump(permatool_test::BadChecksumImage());
    const struct {
        std::vector<std::string> args;
        Bytes image;
        const char* out;
    } cases[] = {
        {{"fix", "d.bin"},
         permatool_test::FlightsImage(),
         "d.bin: checksum set to 230 (was 231)\n"},
        {{"reset", "d.bin"},
         permatool_test::FactoryImage(),
         "d.bin: image reset to factory values, 5 flights erased\n"},
    };
    for (const auto& c : cases) {
        const Result run = permatool::Run(c.args, dump);
        EXPECT_EQ(run.status, 0) << c.args[0];
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        Bytes want = dump;
        std::copy(c.image.begin(), c.image.end(), want.begin() + permatool_test::kDumpImageAt);
        EXPECT_EQ(run.file, want) << c.args[0];
    }
    const Result one =
        permatool::Run({"reset", "one.img"},
                       permatool_test::ImageWith({{7, 24, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(one.out, "one.img: image reset to factory values, 1 flight erased\n");
}

TEST(CoreRun, ReadingCommandsGiveNoFile) {
    const Bytes bad = permatool_test::BadChecksumImage();
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"check", "b.img"},
                                               {"show", "b.img"},
                                               {"log", "b.img"},
                                               {"log", "--csv", "b.img"},
                                               {"set", "b.img", "sink=120"}}) {
        EXPECT_TRUE(permatool::Run(args, bad).file.empty()) << args[0];
    }
    const Result check = permatool::Run({"check", "b.img"}, bad);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "b.img: checksum bad (stored 231, data sum 230)\n" +
                             std::string(permatool_test::kBadChecksumRepairs[0]) + "\n" +
                             permatool_test::kBadChecksumRepairs[1] + "\n");
    const Result set = permatool::Run({"set", "b.img", "sink=120"}, bad);
    EXPECT_EQ(set.status, 2);
    EXPECT_EQ(
        set.err,
        "permatool: b.img: checksum bad (stored 231, data sum 230); run fix or reset first\n");
}

// Each call loads its own image: what the one before left in backup memory is never read.
TEST(CoreRun, NothingPersistsBetweenCalls) {
    const Bytes flights = permatool_test::FlightsImage();
    const Result fresh = permatool::Run({"show", "f.img"}, flights);
    for (const std::vector<std::string>& before : std::vector<std::vector<std::string>>{
             {"reset", "x.img"}, {"set", "x.img", "table=0"}, {"fix", "x.img"}}) {
        permatool::Run(before, permatool_test::BadChecksumImage());
        const Result again = permatool::Run({"show", "f.img"}, flights);
        EXPECT_EQ(again.out, fresh.out) << before[0];
        EXPECT_EQ(again.err, fresh.err) << before[0];
    }
}

// Empty, a few bytes off, far too large, or a picture: permatool's own words, and no file.
TEST(CoreRun, BytesThatHoldNoImageAreRefusedBySize) {
    const std::string expected =
        "; expected 909 (the image) or 17297 to 65536 (backup memory, image at 0x4004)\n";
    // The first bytes of a PNG picture.
    const Bytes picture = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const struct {
        Bytes file;
        const char* size;
    } cases[] = {
        {{}, "0"},
        {Bytes(908, 0), "908"},
        {Bytes(910, 0), "910"},
        {Bytes(17296, 0), "17296"},
        {Bytes(65537, 0), "65537"},
        {picture, "12"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"check", "show", "log", "fix", "reset"}) {
            const Result run = permatool::Run({command, "in.bin"}, c.file);
            EXPECT_EQ(run.status, 2) << command << " " << c.size;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err,
                      "permatool: in.bin: size " + std::string(c.size) + " bytes" + expected);
            EXPECT_TRUE(run.file.empty());
        }
    }
    constexpr std::uint64_t kHundredMegabytes = 100u << 20;
    EXPECT_FALSE(permatool::HoldsImage(kHundredMegabytes));
    EXPECT_EQ(permatool::WrongSize("big.bin", kHundredMegabytes).err,
              "permatool: big.bin: size 104857600 bytes" + expected);
    for (const std::uint64_t size :
         {std::uint64_t{909}, std::uint64_t{17297}, std::uint64_t{65536}}) {
        EXPECT_TRUE(permatool::HoldsImage(size)) << size;
    }
}

TEST(CoreRun, HelpAndVersionNeedNoFile) {
    const Result help = permatool::Run({"help"}, {});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, permatool::Run({"--help"}, {}).out);
    EXPECT_NE(help.out.find("qnh"), std::string::npos);
    EXPECT_EQ(permatool::Run({"help", "set"}, {}).out, permatool::Run({"set", "--help"}, {}).out);
    EXPECT_EQ(permatool::Run({"version"}, {}).out, "permatool " PERMATOOL_VERSION "\n");
    const Result wrong = permatool::Run({"chek", "x.img"}, {});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err.substr(0, wrong.err.find('\n')), "permatool: unknown command 'chek'");
}

}  // namespace
