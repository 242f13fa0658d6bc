// fix and reset started together on one file: each run's report must match what the file
// ends up holding, whichever gets the file first.
#include <chrono>
#include <string>
#include <thread>

#include "file_replace.h"
#include "image_file.h"
#include "permatool_run.h"

namespace permatool_test {
namespace {

#ifdef _WIN32
constexpr int kRounds = 8;  // each run starts wine's process machinery
#else
constexpr int kRounds = 100;
#endif

bool Says(const RunResult& run, const std::string& text) {
    return run.out.find(text) != std::string::npos;
}

using Overlap = PermatoolDir;

TEST_F(Overlap, FixAndResetTogetherReportWhatTheFileHolds) {
    int fixFirst = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Write("bad.img", BadChecksumImage());
        Write("bad.img.bak", Bytes(7, 0x55));
        RunResult fix;
        RunResult reset;
        std::thread fixer([&] { fix = Permatool("fix bad.img"); });
        std::thread resetter([&] { reset = Permatool("reset bad.img"); });
        fixer.join();
        resetter.join();
        // The runs wait for each other far longer than either takes.
        ASSERT_EQ(fix.status, 0) << fix.err;
        ASSERT_EQ(reset.status, 0) << reset.err;
        EXPECT_TRUE(Says(reset, "image reset to factory values")) << reset.out;
        EXPECT_EQ(Read("bad.img"), FactoryImage());
        if (Says(fix, "checksum set to 230 (was 231)")) {
            // fix went first, and reset kept the fixed file.
            ++fixFirst;
            EXPECT_EQ(Read("bad.img.bak"), FlightsImage());
        } else {
            EXPECT_TRUE(Says(fix, "checksum already ok; file not changed")) << fix.out;
            EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
        }
        EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
        if (HasFailure()) {
            break;  // one round shows the fault
        }
    }
    RecordProperty("fix_first", fixFirst);
}

// Another run holding the file: a changing run gives up after a short wait, a reading run
// is not held up.
TEST_F(Overlap, ARunThatFindsTheFileLockedWaitsThenSaysItIsBusy) {
    Write("bad.img", BadChecksumImage());
    Write("bad.img.bak", Bytes(7, 0x55));
    file_replace::Target held;
    ASSERT_TRUE(file_replace::OpenLocked(PathOf("bad.img").u8string().c_str(), 0, &held).ok());

    const RunResult check = Permatool("check bad.img");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "bad.img: checksum bad (stored 231, data sum 230)" + kEol +
                             kBadChecksumRepairs[0] + kEol + kBadChecksumRepairs[1] + kEol);
    for (const std::string command : {"fix", "reset"}) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult run = Permatool(command + " bad.img");
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err,
                  "permatool: bad.img: busy: another run is changing it; try again later" + kEol)
            << command;
        EXPECT_GE(waited, std::chrono::milliseconds(permatool::kLockWaitMs)) << command;
        EXPECT_LT(waited, std::chrono::milliseconds(permatool::kLockWaitMs + 5000)) << command;
    }
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.img.bak"), Bytes(7, 0x55));
    held = file_replace::Target();
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
    EXPECT_EQ(Permatool("fix bad.img").status, 0);
}

}  // namespace
}  // namespace permatool_test
