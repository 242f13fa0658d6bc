// Host-only cases, end to end: other users, links and a full disk as the messages name them,
// limits, odd names, an unwritable standard output, and file systems that refuse part of the
// replace. What the file layer does with each kind of file is its own table.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "permatool_run.h"

namespace permatool_test {
namespace {

namespace fs = std::filesystem;

const std::string kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ErrLine(const std::string& text) {
    return "permatool: " + text + "\n";
}

using PosixRewrite = PermatoolDir;

// The report names the backup actually written, beside the file the links end at.
TEST_F(PosixRewrite, ThroughSymbolicLinksNamesTheRealBackup) {
    fs::create_directories(dir() / "dumps" / "old");
    Write("dumps/old/bad.bin", Dump(BadChecksumImage()));
    fs::create_symlink("old/bad.bin", dir() / "dumps" / "hop.bin");
    fs::create_symlink("dumps/hop.bin", dir() / "link.bin");
    fs::create_symlink(dir() / "dumps" / "old" / "bad.bin", dir() / "absolute.bin");
    const RunResult fix = Permatool("fix link.bin");
    ASSERT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(fix.out,
              "link.bin: checksum set to 230 (was 231); original kept as "
              "dumps/old/bad.bin.bak\n");
    EXPECT_TRUE(fs::is_symlink(dir() / "link.bin"));
    EXPECT_TRUE(fs::is_symlink(dir() / "dumps" / "hop.bin"));
    EXPECT_EQ(Read("dumps/old/bad.bin.bak"), Dump(BadChecksumImage()));
    EXPECT_EQ(Permatool("check link.bin").status, 0);

    const RunResult reset = Permatool("reset absolute.bin");
    ASSERT_EQ(reset.status, 0) << reset.err;
    EXPECT_EQ(reset.out,
              "absolute.bin: image reset to factory values, 5 flights erased; original kept as " +
                  (dir() / "dumps" / "old" / "bad.bin.bak").string() + "\n");
    EXPECT_EQ(Read("dumps/old/bad.bin.bak"), Dump(FlightsImage()));
    EXPECT_EQ(Files(), (std::vector<std::string>{"absolute.bin", "dumps", "link.bin"}));
}

// A temporary file that cannot be written (the file size limit stands in for a full disk,
// since root ignores permissions) leaves both files alone and nothing beside them.
TEST_F(PosixRewrite, FailedWriteLeavesTheOriginalAsItWas) {
    for (const std::string command : {"fix", "reset"}) {
        SCOPED_TRACE(command);
        Write("bad.img", BadChecksumImage());
        Write("bad.img.bak", Bytes(5, 0xAA));
        RunOptions limited;
        // permatool ignores the signal that would kill it at the limit.
        limited.prefix = "ulimit -f 1;";
        const RunResult run = Permatool(command + " bad.img", limited);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::string start = "permatool: bad.img: cannot write ";
        const std::string end = ": File too large\n";
        ASSERT_GT(run.err.size(), start.size() + end.size());
        EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end) << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u);
        EXPECT_EQ(Read("bad.img"), BadChecksumImage());
        EXPECT_EQ(Read("bad.img.bak"), Bytes(5, 0xAA));
        EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
    }
}

// The longest name whose FILE.bak the file system takes: no temporary name may be longer.
TEST_F(PosixRewrite, AFileWhoseBackupNameFitsTheLimitCanBeFixed) {
    const long limit = ::pathconf(dir().c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 8);
    const std::string name =
        std::string(static_cast<std::size_t>(limit) - 8, 'n') + ".img";  // + ".bak" = limit
    Write(name, BadChecksumImage());
    Write(name + ".bak", Bytes(5, 0xAA));
    const RunResult run = Permatool("fix " + name);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read(name), FlightsImage());
    EXPECT_EQ(Read(name + ".bak"), BadChecksumImage());
    EXPECT_EQ(Files(), (std::vector<std::string>{name, name + ".bak"}));

    // Three bytes longer, FILE.bak is one byte over the limit: too long, whatever the size.
    const std::string longer = "n" + name;
    Write(longer, BadChecksumImage());
    const RunResult refused = Permatool("fix " + longer);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, ErrLine(longer + ": File name too long"));
    EXPECT_EQ(Read(longer), BadChecksumImage());
}

// A device, a FIFO or a directory is never read as an image, and the message says why.
TEST_F(PosixRewrite, WhatIsNoRegularFileIsNamedAsSuch) {
    ASSERT_EQ(::mkfifo(PathOf("fifo.img").c_str(), 0644), 0);
    fs::create_directory(dir() / "dir.img");
    struct Case {
        std::string path;
        const char* why;
    };
    for (const Case& c :
         {Case{"/dev/null", "not a regular file"}, Case{"fifo.img", "not a regular file"},
          Case{"dir.img", "Is a directory"}}) {
        for (const std::string command : {"check ", "fix "}) {
            const RunResult run = Permatool(command + c.path);
            EXPECT_EQ(run.status, 2) << command << c.path;
            EXPECT_EQ(run.err, ErrLine(c.path + ": " + c.why)) << command << c.path;
        }
    }
}

TEST_F(PosixRewrite, APathWithALineBreakStaysOneLine) {
    Write("two\nlines.img", BadChecksumImage());
    const RunResult fix = Permatool("fix " + Arg("two\nlines.img"));
    EXPECT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(fix.out,
              "two\\nlines.img: checksum set to 230 (was 231); original kept as "
              "two\\nlines.img.bak\n");
    const RunResult missing = Permatool("check " + Arg("no\nsuch\r.img"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, ErrLine("no\\nsuch\\r.img: No such file or directory"));
    const RunResult command = Permatool(Arg("ch\neck") + " x");
    EXPECT_EQ(command.status, 2);
    EXPECT_EQ(Lines(command.err).size(), 2u) << command.err;  // the message and the hint
}

// Standard output that cannot be written: after a replace its own status and message,
// otherwise status 2 as for anything that wrote nothing.
TEST_F(PosixRewrite, AReportThatCannotBePrintedSaysWhetherTheFileWasReplaced) {
    RunOptions full;
    full.fullStdout = true;
    Write("bad.img", BadChecksumImage());
    const RunResult reset = Permatool("reset bad.img", full);
    EXPECT_EQ(reset.status, 3);
    EXPECT_EQ(reset.err, ErrLine("standard output: write error; bad.img was replaced all the "
                                 "same, original kept as bad.img.bak"));
    EXPECT_EQ(Read("bad.img"), FactoryImage());
    EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());

    Write("ok.img", FlightsImage());
    const RunResult set = Permatool("set ok.img table=3", full);
    EXPECT_EQ(set.status, 3);
    EXPECT_EQ(set.err, ErrLine("standard output: write error; ok.img was replaced all the "
                               "same, original kept as ok.img.bak"));
    EXPECT_EQ(Read("ok.img.bak"), FlightsImage());

    for (const std::string args :
         {"reset bad.img", "fix bad.img", "check bad.img", "log --csv bad.img",
          "set bad.img sink=250", "--help", "-h", "log --help", "--version"}) {
        const RunResult run = Permatool(args, full);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.err, ErrLine("standard output: write error")) << args;
    }
    EXPECT_EQ(Read("bad.img"), FactoryImage());
    EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
}

// Issue reproduction: a closed pipe on standard output. fix and reset report the replace's
// own status and message instead of dying unseen; show and log end quietly as filters do.
TEST_F(PosixRewrite, AClosedPipeIsAWriteErrorForFixAndQuietForShow) {
    struct Case {
        const char* command;
        int status;  // -1: ended by the signal
        std::string err;
    };
    const Case cases[] = {
        {"fix", 3,
         ErrLine("standard output: write error; bad.img was replaced all the same, original "
                 "kept as bad.img.bak")},
        {"show", -1, ""},
        {"log", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Write("bad.img", c.status == 3 ? BadChecksumImage() : FlightsImage());
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        ::close(pipeFds[0]);  // no reader from the start
        const std::string errPath = (root() / "closed-pipe-err.txt").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || ::dup2(pipeFds[1], 1) < 0 || ::dup2(err, 2) < 0 ||
                ::chdir(dir().c_str()) != 0) {
                ::_exit(126);
            }
            ::signal(SIGPIPE, SIG_DFL);
            ::execl(PERMATOOL_PROGRAM, PERMATOOL_PROGRAM, c.command, "bad.img", nullptr);
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        EXPECT_EQ(program_test::ExitStatus(raw), c.status);
        std::ifstream in(errPath);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  c.err);
        fs::remove(PathOf("bad.img.bak"));
    }
}

// Users and file systems that refuse part of the replace: the older FILE.bak survives.
class PosixRefusal : public PermatoolDir {
  protected:
    void SetUp() override {
        PermatoolDir::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        Write("bad.img", BadChecksumImage());
        Write("bad.img.bak", kOlder);
    }

    // Both files hold what they held and are the same files; nothing else is in dir().
    void ExpectUntouched(const struct stat& file, const struct stat& backup) {
        EXPECT_EQ(Read("bad.img"), BadChecksumImage());
        EXPECT_EQ(Read("bad.img.bak"), kOlder);
        EXPECT_TRUE(SameFile(StatOf(PathOf("bad.img")), file));
        EXPECT_TRUE(SameFile(StatOf(PathOf("bad.img.bak")), backup));
        EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
    }

    RunResult AsNobody(const std::string& args) const {
        RunOptions asNobody;
        asNobody.launcher = kAsNobody;
        return Permatool(args, asNobody);
    }

    const Bytes kOlder = Bytes(7, 0x55);
};

TEST_F(PosixRefusal, AReadOnlyFileOrBackupIsRefused) {
    ASSERT_EQ(::chown(dir().c_str(), kNobody, kNogroup), 0);
    struct Case {
        mode_t file;
        mode_t backup;
        const char* message;
    };
    const Case cases[] = {
        {0444, 0644, "bad.img: Permission denied"},
        {0644, 0444, "bad.img: bad.img.bak: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const char* name : {"bad.img", "bad.img.bak"}) {
            ASSERT_EQ(::chown(PathOf(name).c_str(), kNobody, kNogroup), 0);
        }
        ASSERT_EQ(::chmod(PathOf("bad.img").c_str(), c.file), 0);
        ASSERT_EQ(::chmod(PathOf("bad.img.bak").c_str(), c.backup), 0);
        const struct stat file = StatOf(PathOf("bad.img"));
        const struct stat backup = StatOf(PathOf("bad.img.bak"));
        for (const std::string command : {"fix", "reset"}) {
            RunOptions asNobody;
            asNobody.launcher = kAsNobody;
            const RunResult run = Permatool(command + " bad.img", asNobody);
            EXPECT_EQ(run.status, 2) << command;
            EXPECT_EQ(run.out, "") << command;
            EXPECT_EQ(run.err, ErrLine(c.message)) << command;
            ExpectUntouched(file, backup);
        }
    }
}

// Issue reproduction: a sticky shared directory, where the user may write a file of another
// user's but not rename over it: refused before anything is written, naming which file is
// another user's.
TEST_F(PosixRefusal, AFileTheUserCannotReplaceKeepsTheOlderBackup) {
    ASSERT_EQ(::chmod(dir().c_str(), 01777), 0);
    const std::string why =
        " is another user's, and in a sticky directory only its owner, the directory's owner or "
        "root may replace it; nothing was written";
    struct Case {
        const char* othersFile;  // the one of root's; the other is the user's
        std::string message;
    };
    const Case cases[] = {
        {"bad.img", "bad.img: it" + why},
        {"bad.img.bak", "bad.img: bad.img.bak" + why},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.othersFile);
        for (const char* name : {"bad.img", "bad.img.bak"}) {
            const bool others = std::string(name) == c.othersFile;
            ASSERT_EQ(::chown(PathOf(name).c_str(), others ? 0 : kNobody, others ? 0 : kNogroup),
                      0);
            ASSERT_EQ(::chmod(PathOf(name).c_str(), 0666), 0);
        }
        const struct stat file = StatOf(PathOf("bad.img"));
        const struct stat backup = StatOf(PathOf("bad.img.bak"));
        const RunResult run = AsNobody("fix bad.img");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, ErrLine(c.message));
        ExpectUntouched(file, backup);
    }
}

// Issue reproduction: the user's own directory of mode 0300, written and searched but not
// listed: check and fix work there.
TEST_F(PosixRefusal, ADirectoryThatCannotBeListedIsNoRefusal) {
    ASSERT_EQ(::chown(dir().c_str(), kNobody, kNogroup), 0);
    for (const char* name : {"bad.img", "bad.img.bak"}) {
        ASSERT_EQ(::chown(PathOf(name).c_str(), kNobody, kNogroup), 0);
    }
    ASSERT_EQ(::chmod(dir().c_str(), 0300), 0);
    const RunResult check = AsNobody("check bad.img");
    const RunResult fix = AsNobody("fix bad.img");
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(fix.err, "");
    EXPECT_EQ(Read("bad.img"), FlightsImage());
    EXPECT_EQ(Read("bad.img.bak"), BadChecksumImage());
}

// Issue reproduction: as its non-root owner, every bit is kept, set-ID bits included (a
// write after the bits would have cleared them).
TEST_F(PosixRefusal, TheOwnerKeepsSetIdBits) {
    ASSERT_EQ(::chown(dir().c_str(), kNobody, kNogroup), 0);
    for (const mode_t mode : {04755, 02755, 06755, 04700}) {
        SCOPED_TRACE(std::to_string(mode));
        for (const char* name : {"bad.img", "bad.img.bak"}) {
            Write(name, BadChecksumImage());
            ASSERT_EQ(::chown(PathOf(name).c_str(), kNobody, kNogroup), 0);
            ASSERT_EQ(::chmod(PathOf(name).c_str(), mode), 0);
        }
        const RunResult run = AsNobody("fix bad.img");
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* name : {"bad.img", "bad.img.bak"}) {
            const struct stat st = StatOf(PathOf(name));
            EXPECT_EQ(st.st_mode & 07777, mode) << name;
            EXPECT_EQ(st.st_uid, kNobody) << name;
        }
        EXPECT_EQ(Files(), (std::vector<std::string>{"bad.img", "bad.img.bak"}));
    }
}

// In a set-group-ID directory of a group the user is not in, a new file gets that group but
// the user cannot set its set-group-ID bit: a refusal, with nothing left beside the file.
TEST_F(PosixRefusal, BitsTheUserCannotSetAreARefusalWithNothingLeft) {
    ASSERT_EQ(::chmod(dir().c_str(), 02777), 0);
    for (const char* name : {"bad.img", "bad.img.bak"}) {
        ASSERT_EQ(::chown(PathOf(name).c_str(), kNobody, 0), 0);
        ASSERT_EQ(::chmod(PathOf(name).c_str(), 02755), 0);
    }
    const struct stat file = StatOf(PathOf("bad.img"));
    const struct stat backup = StatOf(PathOf("bad.img.bak"));
    const RunResult run = AsNobody("fix bad.img");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, ErrLine("bad.img: cannot keep its permission bits"));
    ExpectUntouched(file, backup);
}

// An append-only file can be read but not replaced: opening it for a change is refused, as
// any writer's open is.
TEST_F(PosixRefusal, AnAppendOnlyFileKeepsTheOlderBackup) {
    const std::string attribute = "chattr +a " + Arg(PathOf("bad.img").string()) + " 2>/dev/null";
    if (std::system(attribute.c_str()) != 0) {
        GTEST_SKIP() << "this file system has no append-only attribute";
    }
    const struct stat file = StatOf(PathOf("bad.img"));
    const struct stat backup = StatOf(PathOf("bad.img.bak"));
    const RunResult run = Permatool("reset bad.img");
    const std::string clear = "chattr -a " + Arg(PathOf("bad.img").string());
    ASSERT_EQ(std::system(clear.c_str()), 0);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, ErrLine("bad.img: Operation not permitted"));
    ExpectUntouched(file, backup);
}

}  // namespace
}  // namespace permatool_test
