// Windows only: the read-only attribute.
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

}  // namespace
}  // namespace permatool_test
