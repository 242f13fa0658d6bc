// Windows only: the read-only attribute, and the lock file beside FILE.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "permatool_run.h"

namespace permatool_test {
namespace {

namespace fs = std::filesystem;
using program_test::ShortName;

using WindowsRewrite = PermatoolDir;

TEST_F(WindowsRewrite, AReadOnlyFileOrBackupIsRefused) {
    struct Case {
        const char* readOnly;
        const char* message;
    };
    const Case cases[] = {
        {"bad.img", "permatool: bad.img: Permission denied"},
        {"bad.img.bak", "permatool: bad.img: bad.img.bak: Permission denied"},
    };
    const fs::perms write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readOnly);
        Write("bad.img", BadChecksumImage());
        Write("bad.img.bak", Bytes(7, 0x55));
        fs::permissions(PathOf(c.readOnly), write, fs::perm_options::remove);
        for (const std::string command : {"fix", "reset"}) {
            const RunResult run = Permatool(command + " bad.img");
            EXPECT_EQ(run.status, 2) << command;
            EXPECT_EQ(run.out, "") << command;
            EXPECT_EQ(run.err, c.message + kEol) << command;
        }
        EXPECT_EQ(Read("bad.img"), BadChecksumImage());
        EXPECT_EQ(Read("bad.img.bak"), Bytes(7, 0x55));
        EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
        fs::permissions(PathOf(c.readOnly), write, fs::perm_options::add);
    }
}

// The lock file goes away with its last holder: a user's file of that name must not.
TEST_F(WindowsRewrite, AUsersFileWhereTheLockGoesIsKept) {
    Write("bad.img", BadChecksumImage());
    Write("bad.img.lck", Bytes(3, 0x11));
    const RunResult run = Permatool("fix bad.img");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "permatool: bad.img: cannot lock it: bad.img.lck is in the way" + kEol);
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.img.lck"), Bytes(3, 0x11));
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.lck"}));
}

// A user's own hidden file of the lock's name is used as the lock and never deleted.
TEST_F(WindowsRewrite, AUsersHiddenFileWhereTheLockGoesIsKept) {
    Write("bad.img", BadChecksumImage());
    Write("bad.img.lck", Bytes(3, 0x11));
    ASSERT_TRUE(
        ::SetFileAttributesW(PathOf("bad.img.lck").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
    const RunResult run = Permatool("fix bad.img");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("bad.img"), FlightsImage());
    EXPECT_EQ(Read("bad.img.lck"), Bytes(3, 0x11));
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak", "bad.img.lck"}));
}

// Issue reproduction: FILE.bak held open by a program that does not share its deletion. It
// cannot be replaced: refused before anything is made, and nothing is left.
TEST_F(WindowsRewrite, ABackupHeldWithoutDeleteSharingIsRefusedWithNothingLeft) {
    Write("bad.img", BadChecksumImage());
    Write("bad.img.bak", Bytes(7, 0x55));
    const HANDLE held = ::CreateFileW(PathOf("bad.img.bak").wstring().c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const RunResult run = Permatool("fix bad.img");
    ::CloseHandle(held);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "permatool: bad.img: bad.img.bak: in use by another program" + kEol);
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.img.bak"), Bytes(7, 0x55));
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
}

// Issue reproduction: typed in short form or other case, the backup was named after what was
// typed. It is named after the file's own name, and so told.
TEST_F(WindowsRewrite, TheBackupIsNamedAfterTheFilesOwnName) {
    Write("flight-log.img", BadChecksumImage());
    std::vector<std::string> aliases = {"FLIGHT-LOG.IMG"};
    if (const std::string shortName = ShortName(PathOf("flight-log.img")); !shortName.empty()) {
        aliases.push_back(shortName);
    }
    for (const std::string& alias : aliases) {
        SCOPED_TRACE(alias);
        Write("flight-log.img", BadChecksumImage());
        const RunResult run = Permatool("fix " + alias);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, alias +
                               ": checksum set to 230 (was 231); original kept as "
                               "flight-log.img.bak" +
                               kEol);
        EXPECT_EQ(Read("flight-log.img.bak"), BadChecksumImage());
        EXPECT_EQ(Files(), (std::vector<std::string>{"flight-log.img", "flight-log.img.bak"}));
    }
}

// Issue reproduction: with an image at FLIG~5T5, its FILE.bak reached "flight log.bak", which
// became the image's backup. Refused, and that file kept.
TEST_F(WindowsRewrite, AnotherFilesShortNameIsNoBackup) {
    Write("flight log.bak", Bytes(7, 0x55));
    const std::string shortName = ShortName(PathOf("flight log.bak"));
    if (shortName.size() < 4) {
        GTEST_SKIP() << "no short names here";
    }
    const std::string image = shortName.substr(0, shortName.size() - 4);
    Write(image, BadChecksumImage());
    const RunResult run = Permatool("fix " + image);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "permatool: " + image + ": " + image + ".bak: File exists" + kEol);
    EXPECT_EQ(Read(image), BadChecksumImage());
    EXPECT_EQ(Read("flight log.bak"), Bytes(7, 0x55));
    EXPECT_EQ(Files(), (std::vector<std::string>{image, "flight log.bak"}));
}

// Issue reproduction: a program keeping FILE open, sharing it every way, made the run end
// with status 4 and the older backup gone. It is found out while the older backup is there.
TEST_F(WindowsRewrite, AFileHeldByAnotherProgramKeepsTheOlderBackup) {
    Write("bad.img", BadChecksumImage());
    Write("bad.img.bak", Bytes(7, 0x55));
    const HANDLE held = ::CreateFileW(PathOf("bad.img").wstring().c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const RunResult run = Permatool("fix bad.img");
    ::CloseHandle(held);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "permatool: bad.img: cannot rename the new file into place: in use by another "
              "program" +
                  kEol);
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.img.bak"), Bytes(7, 0x55));
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
}

// Issue reproduction: a read-only temporary file of a killed run made fix take 13.4 s. It is
// told and left at once.
TEST_F(WindowsRewrite, AReadOnlyStrayIsToldAndLeft) {
    const std::string stray = "bad.img.0123456789abcdef.tmp";
    Write("bad.img", BadChecksumImage());
    Write(stray, Bytes(3, 0x11));
    ASSERT_TRUE(::SetFileAttributesW(PathOf(stray).wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    const RunResult run = Permatool("fix bad.img");
    ::SetFileAttributesW(PathOf(stray).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "permatool: bad.img: warning: left 1 file(s) beside it named as its temporary "
              "files: another user's, or ones that could not be removed; they may be a killed "
              "run's" +
                  kEol);
    EXPECT_EQ(Read("bad.img"), FlightsImage());
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", stray, "bad.img.bak"}));
}

}  // namespace
}  // namespace permatool_test
