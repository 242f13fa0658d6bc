// Windows only: the read-only attribute, and the lock file beside FILE.
#include <filesystem>
#include <string>
#include <vector>

#include "permatool_run.h"

namespace permatool_test {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace permatool_test
