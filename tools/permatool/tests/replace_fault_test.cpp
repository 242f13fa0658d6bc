// Every failure point of the replace, reached through the file layer's seam: FILE and an older
// FILE.bak stay exactly as they were (the same files, not copies), and nothing is left beside
// them, unless the message says otherwise and names where the older backup is.
#include <algorithm>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "image_file.h"
#include "perma.h"
#include "permatool_run.h"
#include "replace_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace permatool_test {
namespace {

using permatool::FileError;
using permatool::ReplaceStep;

unsigned gFailing = 0;  // bit per ReplaceStep

unsigned Bit(ReplaceStep step) {
    return 1u << static_cast<unsigned>(step);
}

bool FailSelected(ReplaceStep step) {
    return (gFailing & Bit(step)) != 0;
}

// The identity of a file, so that a restored one is known to be the very file it was.
struct Identity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const Identity& other) const {
        return device == other.device && inode == other.inode;
    }
};

Identity IdentityOf(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return {};
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    return {st.st_dev, st.st_ino};
#endif
}

struct FaultCase {
    const char* name;
    std::initializer_list<ReplaceStep> failing;
    bool older;  // an older FILE.bak exists
};

const FaultCase kNothingChanged[] = {
    {"backup copy", {ReplaceStep::kWriteBackup}, true},
    {"backup copy, no older", {ReplaceStep::kWriteBackup}, false},
    {"new file", {ReplaceStep::kWriteNew}, true},
    {"new file, no older", {ReplaceStep::kWriteNew}, false},
    {"older kept neither way", {ReplaceStep::kLinkOlder, ReplaceStep::kCopyOlder}, true},
    {"backup rename", {ReplaceStep::kInstallBackup}, true},
    {"backup rename, older copied", {ReplaceStep::kLinkOlder, ReplaceStep::kInstallBackup}, true},
    {"backup rename, no older", {ReplaceStep::kInstallBackup}, false},
    {"new file rename", {ReplaceStep::kInstallNew}, true},
    {"new file rename, older copied", {ReplaceStep::kLinkOlder, ReplaceStep::kInstallNew}, true},
    {"new file rename, no older", {ReplaceStep::kInstallNew}, false},
};

class ReplaceFault : public PermatoolDir {
  protected:
    void SetUp() override {
        PermatoolDir::SetUp();
        permatool::gReplaceFault = FailSelected;
    }
    void TearDown() override {
        permatool::gReplaceFault = nullptr;
        gFailing = 0;
        PermatoolDir::TearDown();
    }

    void Prepare(bool older) {
        for (const std::string& name : Files()) {
            std::filesystem::remove(PathOf(name));
        }
        Write("bad.img", BadChecksumImage());
        if (older) {
            Write("bad.img.bak", kOlder);
        }
    }

    // Runs fix in this process with the given steps failing; returns the error, if any.
    std::string Fix(std::initializer_list<ReplaceStep> failing, FileError::Left* left = nullptr) {
        gFailing = 0;
        for (const ReplaceStep step : failing) {
            gFailing |= Bit(step);
        }
        try {
            const permatool::ImageFile file =
                permatool::LoadImageForChange(PathOf("bad.img").u8string());
            CPerma().UpdateChecksum();
            permatool::SaveImage(file);
        } catch (const FileError& e) {
            if (left != nullptr) {
                *left = e.left();
            }
            return e.what();
        }
        return "";
    }

    const Bytes kOlder = Bytes(7, 0x55);
};

TEST_F(ReplaceFault, AtEveryStepLeavesTheFileAndTheOlderBackupAsTheyWere) {
    for (const FaultCase& c : kNothingChanged) {
        SCOPED_TRACE(c.name);
        Prepare(c.older);
        const std::vector<std::string> files = Files();
        const Identity file = IdentityOf(PathOf("bad.img"));
        const Identity backup = IdentityOf(PathOf("bad.img.bak"));
        FileError::Left left = FileError::Left::kPartlyReplaced;
        const std::string error = Fix(c.failing, &left);
        EXPECT_NE(error.find(": injected fault"), std::string::npos) << error;
        EXPECT_EQ(left, FileError::Left::kNothingWritten);
        EXPECT_EQ(Read("bad.img"), BadChecksumImage());
        EXPECT_TRUE(IdentityOf(PathOf("bad.img")) == file);
        if (c.older) {
            EXPECT_EQ(Read("bad.img.bak"), kOlder);
            const bool copied = std::find(c.failing.begin(), c.failing.end(),
                                          ReplaceStep::kLinkOlder) != c.failing.end();
            // A copy puts the same bytes back; a link the very file.
            if (!copied) {
                EXPECT_TRUE(IdentityOf(PathOf("bad.img.bak")) == backup);
            }
        }
        EXPECT_EQ(Files(), files);
    }
}

TEST_F(ReplaceFault, WithoutLinksTheOlderBackupIsKeptAsACopy) {
    Prepare(true);
    EXPECT_EQ(Fix({ReplaceStep::kLinkOlder}), "");
    EXPECT_EQ(Read("bad.img"), FlightsImage());
    EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
}

// When even putting the older backup back fails, the message says where it is.
TEST_F(ReplaceFault, AnOlderBackupThatCannotBePutBackIsNamed) {
    Prepare(true);
    FileError::Left left = FileError::Left::kNothingWritten;
    const std::string error = Fix({ReplaceStep::kInstallNew, ReplaceStep::kRestoreOlder}, &left);
    EXPECT_EQ(left, FileError::Left::kPartlyReplaced);
    const std::string marker = " and is kept as ";
    const std::size_t at = error.find(marker);
    ASSERT_NE(at, std::string::npos) << error;
    const std::string kept = error.substr(at + marker.size());
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
    const std::string keptName = std::filesystem::u8path(kept).filename().u8string();
    EXPECT_EQ(keptName.size(), std::string("bad.img.bak").size()) << keptName;
    EXPECT_EQ(Read(keptName), kOlder);
    std::vector<std::string> expected{"bad.img", "bad.img.bak", keptName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);

    Prepare(false);
    EXPECT_NE(Fix({ReplaceStep::kInstallNew, ReplaceStep::kRemoveBackup}, &left)
                  .find("bad.img.bak could not be removed and holds a copy of it"),
              std::string::npos);
    EXPECT_EQ(left, FileError::Left::kPartlyReplaced);
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
}

// What the user sees of either failure: status 2 when all is as it was, 4 when not.
TEST_F(ReplaceFault, TheExitStatusSaysWhetherTheOlderBackupIsInPlace) {
    struct Case {
        unsigned failing;
        int status;
    };
    const Case cases[] = {
        {Bit(ReplaceStep::kInstallNew), permatool::kNothingWritten},
        {Bit(ReplaceStep::kInstallNew) | Bit(ReplaceStep::kRestoreOlder),
         permatool::kPartlyReplaced},
    };
    for (const Case& c : cases) {
        Prepare(true);
        gFailing = c.failing;
        const permatool::CommandLine line =
            permatool::ParseCommandLine({"reset", PathOf("bad.img").u8string()});
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(permatool::Run(line, out, err), c.status);
        EXPECT_EQ(out.str(), "");
        const std::string message = err.str();
        EXPECT_EQ(message.rfind("permatool: ", 0), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    }
}

// The new file waits under its temporary name while the backup copy is renamed onto FILE.bak:
// were that name ever FILE.bak, the copy would replace the new file and the original would
// go back in as FILE. One draw in 46656 would be; enough draws to meet it many times.
TEST(TempName, IsAsLongAsTheBackupNameButNeverIt) {
    std::mt19937 rng(20261221);
    const std::string path = "dumps/a.img";
    for (int n = 0; n < 1000000; ++n) {
        const std::string name = permatool::TempNameBeside(path, rng);
        ASSERT_EQ(name.size(), path.size() + 4) << name;
        ASSERT_EQ(name.compare(0, path.size() + 1, path + "."), 0) << name;
        ASSERT_NE(name, path + ".bak");
    }
}

}  // namespace
}  // namespace permatool_test
