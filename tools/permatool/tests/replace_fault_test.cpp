// What the user is told when the replace fails part way, the failures injected through the
// file layer's system-call table: status 2 when FILE and FILE.bak are as they were, 4 when
// the older backup could not be put back, and the message names where it is.
#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "permatool_run.h"
#include "sys_hooks.h"

namespace permatool_test {
namespace {

using file_replace_test::Call;
using file_replace_test::CallInfo;
using file_replace_test::SysHooks;

// The renames and removals of the replace, as the hook sees them.
bool RenameTo(const CallInfo& info, const std::string& to) {
    return info.call == Call::kRenameat && info.name2 == to;
}
bool Removal(const CallInfo& info) {
    return info.call == Call::kUnlinkat;
}

class ReplaceFault : public PermatoolDir {
  protected:
    struct Outcome {
        int status;
        std::string out;
        std::string err;
    };

    // Runs `command` on bad.img in this process, on whatever system-call table is in place.
    Outcome InProcess(const std::string& command) {
        const permatool::CommandLine line =
            permatool::ParseCommandLine({command, PathOf("bad.img").u8string()});
        std::ostringstream out;
        std::ostringstream err;
        const int status = permatool::RunOnFile(line, out, err);
        return {status, out.str(), err.str()};
    }

    // Runs reset in this process with the calls `fails` picks failing with EIO.
    Outcome Reset(bool (*fails)(const CallInfo&)) {
        SysHooks hooks;
        hooks.before = [fails](const CallInfo& info) { return fails(info) ? EIO : 0; };
        return InProcess("reset");
    }

    // The one name in dir() beyond `known`.
    std::string Extra(const std::vector<std::string>& known) {
        std::vector<std::string> extra;
        for (const std::string& name : Files()) {
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                extra.push_back(name);
            }
        }
        EXPECT_EQ(extra.size(), 1u);
        return extra.empty() ? "" : extra.front();
    }

    std::string Message(const std::string& text) {
        return "permatool: " + PathOf("bad.img").u8string() + ": " + text + "\n";
    }

    const Bytes kOlder = Bytes(7, 0x55);
};

// A disk that fills up: the copy of FILE is written first, then the new file; each write is
// named in the message, and FILE and the older FILE.bak stay as they were.
TEST_F(ReplaceFault, AFullDiskNamesTheFileThatCouldNotBeWrittenWithStatus2) {
    struct Case {
        int write;  // the write that fails, counted from 1
        const char* message;
    };
    const Case cases[] = {
        {1, "cannot write the backup copy beside it: No space left on device"},
        {2, "cannot write the new file beside it: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Write("bad.img", BadChecksumImage());
        Write("bad.img.bak", kOlder);
        Outcome run;
        {
            SysHooks hooks;
            int writes = 0;
            hooks.before = [&](const CallInfo& info) {
                return info.call == Call::kWrite && ++writes == c.write ? ENOSPC : 0;
            };
            run = InProcess("reset");
        }
        EXPECT_EQ(run.status, permatool::kNothingWritten);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, Message(c.message));
        EXPECT_EQ(Read("bad.img"), BadChecksumImage());
        EXPECT_EQ(Read("bad.img.bak"), kOlder);
        EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
    }
}

TEST_F(ReplaceFault, AFailedRenameWithTheOlderBackupPutBackIsStatus2) {
    Write("bad.img", BadChecksumImage());
    Write("bad.img.bak", kOlder);
    const Outcome run = Reset([](const CallInfo& info) { return RenameTo(info, "bad.img"); });
    EXPECT_EQ(run.status, permatool::kNothingWritten);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Message("cannot rename the new file into place: Input/output error"));
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.img.bak"), kOlder);
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
}

// When even putting the older backup back fails, the message says where it is.
TEST_F(ReplaceFault, AnOlderBackupThatCannotBePutBackIsNamedWithStatus4) {
    Write("bad.img", BadChecksumImage());
    Write("bad.img.bak", kOlder);
    // The copy goes to FILE.bak first; the second rename to it is the one putting it back.
    static int renamesToBackup;
    renamesToBackup = 0;
    const Outcome run = Reset([](const CallInfo& info) {
        return RenameTo(info, "bad.img") ||
               (RenameTo(info, "bad.img.bak") && ++renamesToBackup == 2);
    });
    EXPECT_EQ(run.status, permatool::kPartlyReplaced);
    const std::string kept = Extra({"bad.img", "bad.img.bak"});
    EXPECT_EQ(run.err, Message("cannot rename the new file into place: Input/output error; the "
                               "older backup could not be put back (Input/output error) and is "
                               "kept as " +
                               PathOf(kept).u8string()));
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
    EXPECT_EQ(Read(kept), kOlder);
}

TEST_F(ReplaceFault, ACopyThatCannotBeRemovedIsNamedWithStatus4) {
    Write("bad.img", BadChecksumImage());
    const Outcome run = Reset([](const CallInfo& info) {
        return RenameTo(info, "bad.img") || (Removal(info) && info.name == "bad.img.bak");
    });
    EXPECT_EQ(run.status, permatool::kPartlyReplaced);
    EXPECT_EQ(run.err, Message("cannot rename the new file into place: Input/output error; " +
                               PathOf("bad.img.bak").u8string() +
                               " could not be removed and holds a copy of it"));
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
}

// The replace is done; only the second name of the older backup stays, and the user is told.
TEST_F(ReplaceFault, ASecondNameThatCannotBeRemovedAfterwardsIsNamed) {
    Write("bad.img", BadChecksumImage());
    Write("bad.img.bak", kOlder);
    const Outcome run = Reset(Removal);
    EXPECT_EQ(run.status, permatool::kDone);
    EXPECT_NE(run.out.find("image reset to factory values"), std::string::npos) << run.out;
    const std::string kept = Extra({"bad.img", "bad.img.bak"});
    EXPECT_EQ(run.err, Message("warning: the older backup could not be removed (Input/output "
                               "error) and is still kept as " +
                               PathOf(kept).u8string()));
    EXPECT_EQ(Read("bad.img"), FactoryImage());
    EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
    EXPECT_EQ(Read(kept), kOlder);
}

}  // namespace
}  // namespace permatool_test
