// What the user is told when the replace fails part way, the failures injected through the
// file layer's system-call table: status 2 when FILE and FILE.bak are as they were, 4 when
// FILE.bak holds the copy already, and the names a failed run could not remove.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "permatool_run.h"
#include "sys_hooks.h"

namespace permatool_test {
namespace {

namespace fs = std::filesystem;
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

    // Runs `command` on `file` in this process, on whatever system-call table is in place.
    Outcome InProcess(const std::string& command, const std::string& file = "bad.img") {
        const permatool::CommandLine line =
            permatool::ParseCommandLine({command, PathOf(file).u8string()});
        std::ostringstream out;
        std::ostringstream err;
        const int status = permatool::RunOnFile(line, out, err);
        return {status, out.str(), err.str()};
    }

    // Runs reset in this process with the calls `fails` picks failing with EIO.
    Outcome Reset(bool (*fails)(const CallInfo&), const std::string& file = "bad.img") {
        SysHooks hooks;
        hooks.before = [fails](const CallInfo& info) { return fails(info) ? EIO : 0; };
        return InProcess("reset", file);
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

    std::string Message(const std::string& text, const std::string& file = "bad.img") {
        return "permatool: " + PathOf(file).u8string() + ": " + text + "\n";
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
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, Message(c.message));
        EXPECT_EQ(Read("bad.img"), BadChecksumImage());
        EXPECT_EQ(Read("bad.img.bak"), kOlder);
        EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
    }
}

// The new file cannot be renamed once FILE.bak holds the copy: FILE is as it was, the
// original is under both names, and the older backup is gone, as the message says.
TEST_F(ReplaceFault, AFailedRenameAfterTheBackupIsStatus4) {
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "over an older backup" : "no older backup");
        Write("bad.img", BadChecksumImage());
        if (older) {
            Write("bad.img.bak", kOlder);
        }
        const Outcome run = Reset([](const CallInfo& info) { return RenameTo(info, "bad.img"); });
        EXPECT_EQ(run.status, 4);  // as documented: FILE.bak holds the copy
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, Message("cannot rename the new file into place: Input/output error; " +
                                   PathOf("bad.img.bak").u8string() +
                                   " now holds a copy of it, the older backup is gone"));
        EXPECT_EQ(Read("bad.img"), BadChecksumImage());
        EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
        EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
    }
}

// A failure, then a second one removing what the run made: both files are named beside the
// file (a backslash in its name is no separator), and FILE and FILE.bak are as they were.
TEST_F(ReplaceFault, FilesThatCannotBeRemovedAfterAFailureAreNamed) {
    for (const std::string file : {"bad.img", "back\\slash.img"}) {
        SCOPED_TRACE(file);
        for (const std::string& name : Files()) {
            fs::remove(PathOf(name));
        }
        Write(file, BadChecksumImage());
        Write(file + ".bak", kOlder);
        const std::string backup = file + ".bak";
        const Outcome run = Reset(
            [](const CallInfo& info) {
                return (info.call == Call::kRenameat && info.name2.size() > 4 &&
                        info.name2.compare(info.name2.size() - 4, 4, ".bak") == 0) ||
                       Removal(info);
            },
            file);
        EXPECT_EQ(run.status, 2);
        std::vector<std::string> left;
        for (const std::string& name : Files()) {
            if (name != file && name != backup) {
                left.push_back(name);
            }
        }
        ASSERT_EQ(left.size(), 2u);
        const std::string both = PathOf(left[0]).u8string() + " and " + PathOf(left[1]).u8string();
        const std::string swapped =
            PathOf(left[1]).u8string() + " and " + PathOf(left[0]).u8string();
        const std::string head = "cannot rename the backup copy into place: Input/output error; ";
        const std::string tail = " could not be removed (Input/output error)";
        EXPECT_TRUE(run.err == Message(head + both + tail, file) ||
                    run.err == Message(head + swapped + tail, file))
            << run.err;
        EXPECT_EQ(Read(file), BadChecksumImage());
        EXPECT_EQ(Read(backup), kOlder);
    }
}

// A file with a second hard link elsewhere: replaced, and the user told that the other name
// keeps the old bytes.
TEST_F(ReplaceFault, AnotherHardLinkOfTheFileIsToldOnStderr) {
    Write("bad.img", BadChecksumImage());
    fs::create_hard_link(PathOf("bad.img"), PathOf("elsewhere.img"));
    const Outcome run = InProcess("fix");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, Message("warning: it had 1 other hard link(s), which still hold the old "
                               "bytes"));
    EXPECT_EQ(Read("elsewhere.img"), BadChecksumImage());
}

// FILE.bak that is FILE itself under a second name is said at once, not waited on as busy.
TEST_F(ReplaceFault, ABackupThatIsAHardLinkOfTheFileIsNamedAtOnce) {
    Write("bad.img", BadChecksumImage());
    fs::create_hard_link(PathOf("bad.img"), PathOf("bad.img.bak"));
    SysHooks hooks;
    const Outcome run = InProcess("fix");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, Message(PathOf("bad.img.bak").u8string() +
                               " is a second name (hard link) of it, not a backup; remove it "
                               "first"));
    EXPECT_TRUE(std::none_of(hooks.log.begin(), hooks.log.end(),
                             [](const CallInfo& info) { return info.call == Call::kSleep; }));
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
}

// Issue reproduction: a run killed mid-replace leaves its temporary file. The next run, holding
// the lock every maker of such a name holds, removes it; one it cannot remove, or another
// user's (root's run, as here, beside a normal user's), is left and told as what it may be,
// and names of other shapes are left alone.
TEST_F(ReplaceFault, TemporaryFilesOfAKilledRunAreRemovedUnderTheLock) {
    Write("bad.img", BadChecksumImage());
    const std::vector<std::string> kept = {"bad.img.0123456789abcdef.tmp.x",
                                           "bad.img.bak.0123456789abcdef.tmp",
                                           "bad.img.0123456789ABCDEF.tmp", "bad.img.short.tmp"};
    for (const std::string& name : kept) {
        Write(name, kOlder);
    }
    Write("bad.img.0123456789abcdef.tmp", kOlder);
    Write("bad.img.zzzzzzzzzzzzzzzz.tmp", kOlder);
    const bool root = ::geteuid() == 0;
    Write("bad.img.yyyyyyyyyyyyyyyy.tmp", kOlder);
    if (root) {
        ASSERT_EQ(::chown(PathOf("bad.img.yyyyyyyyyyyyyyyy.tmp").c_str(), 65534, 65534), 0);
    }
    const Outcome run = Reset([](const CallInfo& info) {
        return Removal(info) && info.name == "bad.img.zzzzzzzzzzzzzzzz.tmp";
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, Message("warning: left " + std::to_string(root ? 2 : 1) +
                               " file(s) beside it named as its temporary files: another user's, "
                               "or ones that could not be removed; they may be a killed run's"));
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"bad.img", "bad.img.bak", "bad.img.zzzzzzzzzzzzzzzz.tmp"});
    if (root) {
        expected.push_back("bad.img.yyyyyyyyyyyyyyyy.tmp");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
}

// A file whose length changes between the look at its size and its read is not the file
// looked at: refused, and nothing written (a truncated dump is never written back).
TEST_F(ReplaceFault, AFileWhoseLengthChangesWhileItIsReadIsRefused) {
    for (const std::size_t length : {std::size_t{909}, std::size_t{64 * 1024 + 1}}) {
        for (const std::string command : {"check", "fix"}) {
            SCOPED_TRACE(command + ", to " + std::to_string(length) + " bytes");
            Write("bad.img", Dump(BadChecksumImage()));
            const Outcome run = [&] {
                SysHooks hooks;
                bool changed = false;
                hooks.before = [&](const CallInfo& info) {
                    if (info.call == Call::kRead && !changed) {
                        changed = true;
                        fs::resize_file(PathOf("bad.img"), length);
                    }
                    return 0;
                };
                return InProcess(command);
            }();
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, Message("changed while it was read"));
            EXPECT_EQ(Files(), std::vector<std::string>{"bad.img"});
        }
    }
}

// A read error is the system's reason, not a file that changed while it was read.
TEST_F(ReplaceFault, AReadErrorIsNamedAsSuch) {
    Write("bad.img", BadChecksumImage());
    for (const std::string command : {"check", "fix"}) {
        const Outcome run = [&] {
            SysHooks hooks;
            hooks.before = [](const CallInfo& info) { return info.call == Call::kRead ? EIO : 0; };
            return InProcess(command);
        }();
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.err, Message("Input/output error")) << command;
    }
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
}

}  // namespace
}  // namespace permatool_test
