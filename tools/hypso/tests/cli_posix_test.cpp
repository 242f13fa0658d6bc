// Failures only a POSIX host can stage, end to end: a full disk, other users, kills.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "hypso_run.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using program_test::ReadFile;
using program_test::WriteFile;

// What a run left behind when it was stopped early or had to be waited for.
struct ChildResult {
    bool exited = false;
    int status = -1;      // exit status when exited
    bool killed = false;  // stopped by the deadline or by the caller's SIGKILL
    std::string out;
};

class HypsoPosix : public hypso_test::HypsoDir {
  protected:
    // Starts hypso in dir() with `args`; `prepare` runs in the child before the exec.
    pid_t Start(const std::vector<std::string>& args, const std::function<void()>& prepare = {}) {
        const fs::path outPath = dir().parent_path() / "child-stdout.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0 || chdir(dir().c_str()) != 0) {
                _exit(126);
            }
            if (prepare) {
                prepare();
            }
            std::vector<char*> argv{const_cast<char*>(program_.c_str())};
            for (const auto& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(program_.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }

    // Waits for `pid`, killing it once `limit` has passed.
    ChildResult Wait(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = Clock::now() + limit;
        int raw = 0;
        while (waitpid(pid, &raw, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ChildResult result;
        result.exited = WIFEXITED(raw);
        result.status = program_test::ExitStatus(raw);
        result.killed = WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL;
        result.out = ReadFile(dir().parent_path() / "child-stdout.txt");
        return result;
    }

    ChildResult Run(const std::vector<std::string>& args,
                    const std::function<void()>& prepare = {}) {
        return Wait(Start(args, prepare));
    }

    // Runs a copy of hypso beside dir(), so that another user can start it even where the
    // build tree is private (a checkout under /root).
    void RunACopyOfTheProgram() {
        const fs::path copy = dir().parent_path() / "hypso";
        fs::copy_file(HYPSO_PROGRAM, copy);
        fs::permissions(copy, fs::perms(0755));
        fs::permissions(dir().parent_path(), fs::perms(0755));
        program_ = copy.string();
    }

    // The complete hypso15.txt, as a run that nothing disturbs writes it.
    std::string CompleteFile() {
        const fs::path elsewhere = dir().parent_path() / "reference";
        fs::create_directory(elsewhere);
        EXPECT_EQ(Hypso("").status, 0);
        fs::rename(dir() / "hypso15.txt", elsewhere / "hypso15.txt");
        return ReadFile(elsewhere / "hypso15.txt");
    }

  private:
    std::string program_ = HYPSO_PROGRAM;
};

const std::string kOld = "old tables\n";
constexpr rlim_t kFullAfterBytes = 16 * 1024;

// The file size limit stands in for a full disk: writes past it fail with EFBIG (the
// program itself ignores the signal that would otherwise kill it).
void LimitFileSize() {
    const rlimit limit{kFullAfterBytes, kFullAfterBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

bool IsRoot() {
    return geteuid() == 0;
}

void BecomeNobody() {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
        setuid(nobody->pw_uid) != 0) {
        _exit(125);
    }
}

TEST_F(HypsoPosix, HelpThatCannotBeWrittenIsAFailure) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const auto run = Run({option}, [] {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, 1);
        });
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Files().empty());
    }
}

// A write that fails part way is hypso's writing error, and what was there stays. (Every
// other case of a full disk, links, kinds of file and permission bits is the file layer's.)
TEST_F(HypsoPosix, FullDiskKeepsWhatWasThere) {
    WriteFile(dir() / "hypso15.txt", kOld);
    const auto run = Run({}, LimitFileSize);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Error writing output file hypso15.txt");
    EXPECT_EQ(Files(), std::vector<std::string>{"hypso15.txt"});
    EXPECT_EQ(Read("hypso15.txt"), kOld);
}

// Run as another user: a file it may not replace, or a directory it may not
// write, is refused up front ("cannot be opened") and left exactly as it was.
TEST_F(HypsoPosix, OutputAnotherUserMayNotReplace) {
    if (!IsRoot()) {
        GTEST_SKIP() << "running as another user needs root";
    }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    RunACopyOfTheProgram();
    struct Case {
        const char* what;
        mode_t dirMode;
        bool dirOwnedByNobody;
        mode_t fileMode;
    };
    const Case cases[] = {
        {"directory not writable, file writable", 0755, false, 0666},
        {"directory writable, file read-only", 0755, true, 0444},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir() / "hypso15.txt";
        WriteFile(out, kOld);
        ASSERT_EQ(chmod(out.c_str(), c.fileMode), 0);
        ASSERT_EQ(chown(dir().c_str(), c.dirOwnedByNobody ? nobody->pw_uid : 0, 0), 0);
        ASSERT_EQ(chmod(dir().c_str(), c.dirMode), 0);
        // The limit makes a write in place fail too, as it did with the old
        // truncate-and-rewrite, whose removal then failed unnoticed.
        const auto run = Run({}, [] {
            LimitFileSize();
            BecomeNobody();
        });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "Error opening output file hypso15.txt");
        EXPECT_EQ(Files(), std::vector<std::string>{"hypso15.txt"});
        EXPECT_EQ(Read("hypso15.txt"), kOld);
        ASSERT_EQ(chown(dir().c_str(), 0, 0), 0);
        fs::remove(out);
    }
}

// Issue reproduction: another user plants hypso15.txt -> a root-only file in a sticky shared
// directory. Root's run refuses the link, as the kernel's protected-link rule would, however
// the system is set, and the file stays as it was.
TEST_F(HypsoPosix, ALinkAnotherUserPlantedInASharedDirectoryIsNotFollowed) {
    if (!IsRoot()) {
        GTEST_SKIP() << "acting against another user needs root";
    }
    const fs::path victim = dir().parent_path() / "root-only";
    WriteFile(victim, kOld);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir().c_str(), 01777), 0);
    const fs::path out = dir() / "hypso15.txt";
    fs::create_symlink(victim, out);
    ASSERT_EQ(lchown(out.c_str(), 65534, 65534), 0);
    const auto run = Run({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Error opening output file hypso15.txt");
    EXPECT_EQ(ReadFile(victim), kOld);
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(Files(), std::vector<std::string>{"hypso15.txt"});
}

// Issue reproduction: another user's hypso15.txt, mode 6777, planted in a sticky directory
// others can write, by all or by a group only. Root's run neither writes it nor gives its
// tables that user or those bits.
TEST_F(HypsoPosix, AnotherUsersFilePlantedInASharedDirectoryIsRefused) {
    if (!IsRoot()) {
        GTEST_SKIP() << "acting against another user needs root";
    }
    for (const mode_t shared : {01777, 01770, 01775}) {
        SCOPED_TRACE(std::to_string(shared));
        ASSERT_EQ(chmod(dir().c_str(), shared), 0);
        const fs::path out = dir() / "hypso15.txt";
        WriteFile(out, kOld);
        ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(out.c_str(), 06777), 0);
        const auto run = Run({});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "Error opening output file hypso15.txt");
        struct stat st {};
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 06777u);
        EXPECT_EQ(ReadFile(out), kOld);
        EXPECT_EQ(Files(), std::vector<std::string>{"hypso15.txt"});
        fs::remove(out);
    }
}

// Issue reproduction: one's own directory of mode 0300, written and searched but not
// listed: the tables are written there all the same.
TEST_F(HypsoPosix, ADirectoryThatCannotBeListedTakesTheTables) {
    if (!IsRoot()) {
        GTEST_SKIP() << "running as another user needs root";
    }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    RunACopyOfTheProgram();
    ASSERT_EQ(chown(dir().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chmod(dir().c_str(), 0300), 0);
    const auto run = Run({}, [] { BecomeNobody(); });
    ASSERT_EQ(chmod(dir().c_str(), 0700), 0);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Files(), std::vector<std::string>{"hypso15.txt"});
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadLines("hypso15.txt", &lines));
    hypso_test::ExpectTableFile(lines, 15);
}

// A sticky shared directory where another user's file may be written but not renamed over:
// the failed rename is an error, and the temporary file goes.
TEST_F(HypsoPosix, AFailedFinalRenameIsAnErrorAndLeavesNothing) {
    if (!IsRoot()) {
        GTEST_SKIP() << "running as another user needs root";
    }
    RunACopyOfTheProgram();
    ASSERT_EQ(chmod(dir().c_str(), 01777), 0);
    const fs::path out = dir() / "hypso15.txt";
    WriteFile(out, kOld);
    ASSERT_EQ(chmod(out.c_str(), 0666), 0);
    const auto run = Run({}, BecomeNobody);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Error writing output file hypso15.txt");
    EXPECT_EQ(Read("hypso15.txt"), kOld);
    EXPECT_EQ(Files(), std::vector<std::string>{"hypso15.txt"});
}

// A killed run's temporary file: hypso15.txt.<16 random characters>.tmp. (Plain string
// checks: std::regex draws false maybe-uninitialized warnings from GCC 12 under ASan.)
bool IsLeftoverTemp(const std::string& name) {
    const std::string prefix = "hypso15.txt.", suffix = ".tmp";
    if (name.size() != prefix.size() + 16 + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string id = name.substr(prefix.size(), 16);
    return id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") == std::string::npos;
}

// Killed at any moment, a run leaves the complete old file or the complete
// new one, never a truncated one; only its temporary file may stay behind.
TEST_F(HypsoPosix, KilledRunNeverLeavesAPartialFile) {
    const std::string complete = CompleteFile();
    const auto start = Clock::now();
    for (int n = 0; n < 5; ++n) {
        ASSERT_EQ(Run({}).status, 0);
    }
    const auto runTime = (Clock::now() - start) / 5;
    fs::remove(dir() / "hypso15.txt");

    constexpr int kKills = 300;
    std::mt19937 random(12345);
    std::uniform_int_distribution<long long> delayNs(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(runTime).count() * 3 / 2);
    int killedEarly = 0;
    for (int n = 0; n < kKills; ++n) {
        const pid_t pid = Start({});
        std::this_thread::sleep_for(std::chrono::nanoseconds(delayNs(random)));
        kill(pid, SIGKILL);
        const auto run = Wait(pid);
        killedEarly += run.killed ? 1 : 0;
        for (const auto& name : Files()) {
            if (name == "hypso15.txt") {
                const std::string text = Read(name);
                ASSERT_TRUE(text == complete) << "after kill " << n << ": " << text.size() << " of "
                                              << complete.size() << " bytes";
            } else {
                ASSERT_TRUE(IsLeftoverTemp(name)) << name;
            }
        }
    }
    RecordProperty("killed_early", killedEarly);
    EXPECT_GT(killedEarly, 0) << "no kill landed while hypso ran";
}

}  // namespace
