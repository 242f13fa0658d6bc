// The layer on POSIX, driven through the tests' system-call table: links, the lock, the
// permission bits, every failure point, races at an exact step, and the order of the
// flushes. Cases that need another user run as root and act as nobody.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "failure_table.h"
#include "file_replace.h"
#include "platform.h"
#include "sys_hooks.h"
#include "temp_name.h"

namespace file_replace_test {
namespace {

namespace fs = std::filesystem;
using file_replace::Access;
using file_replace::Error;
using file_replace::Step;
using file_replace::Target;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

bool IsRoot() {
    return ::geteuid() == 0;
}

// As hypso replaces its output.
Error ReplaceOutput(const std::string& path, const std::string& bytes) {
    Target target;
    const Error error = file_replace::Open(path.c_str(), Access::kOutput, &target);
    return error.ok() ? file_replace::Replace(&target, bytes.data(), bytes.size()) : error;
}

// As permatool's fix does: locked, read, replaced keeping the original as FILE.bak.
Error ReplaceWithBackup(const std::string& path, const std::string& updated) {
    Target target;
    Error error = file_replace::OpenLocked(path.c_str(), 0, &target);
    if (!error.ok()) {
        return error;
    }
    std::string original(static_cast<std::size_t>(target.size()), '\0');
    std::size_t got = 0;
    error = file_replace::ReadUpTo(target, original.data(), original.size(), &got);
    if (!error.ok()) {
        return error;
    }
    return file_replace::ReplaceKeepingBackup(&target, original.data(), got, updated.data(),
                                              updated.size());
}

class Layer : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/file_replace.XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        root_ = dir;
        ASSERT_EQ(::chmod(dir, 0755), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::string P(const std::string& name) const { return (root_ / name).string(); }
    void Put(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
        fs::create_directories(fs::path(P(name)).parent_path());
        std::ofstream(P(name), std::ios::binary) << bytes;
        ASSERT_EQ(::chmod(P(name).c_str(), mode), 0);
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(P(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Names(const std::string& dir = "") const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_ / dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    struct stat Stat(const std::string& name) const {
        struct stat st {};
        EXPECT_EQ(::lstat(P(name).c_str(), &st), 0) << name;
        return st;
    }

    // Another user's file in the shared directory, planted or appearing during hypso's run.
    void ExpectNoOtherUsersFileTaken(mode_t shared) {
        fs::remove_all(root_ / "shared");
        fs::create_directory(root_ / "shared");
        ASSERT_EQ(::chmod(P("shared").c_str(), shared), 0);
        const auto plant = [&](const std::string& name, uid_t owner, mode_t mode) {
            Put("shared/" + name, "planted", 0600);
            EXPECT_EQ(::chown(P("shared/" + name).c_str(), owner, kNogroup), 0);
            EXPECT_EQ(::chmod(P("shared/" + name).c_str(), mode), 0);
        };
        plant("hypso15.txt", kNobody, 06777);
        Error error = ReplaceOutput(P("shared/hypso15.txt"), "tables");
        EXPECT_EQ(error.step, Step::kOpen);
        EXPECT_EQ(error.code, EACCES);
        EXPECT_EQ(Get("shared/hypso15.txt"), "planted");
        EXPECT_EQ(Stat("shared/hypso15.txt").st_mode & 07777, 06777u);
        EXPECT_EQ(Names("shared"), std::vector<std::string>{"hypso15.txt"});

        struct Case {
            uid_t owner;
            Step step;
        };
        for (const Case& c : {Case{kNobody, Step::kChanged}, Case{0, Step::kNone}}) {
            for (int step = 0;; ++step) {
                SCOPED_TRACE("owner " + std::to_string(c.owner) + ", created before call " +
                             std::to_string(step));
                fs::remove_all(root_ / "shared");
                fs::create_directory(root_ / "shared");
                ASSERT_EQ(::chmod(P("shared").c_str(), shared), 0);
                int calls = 0;
                bool planted = false;
                bool seen = false;
                {
                    Target target;
                    ASSERT_TRUE(file_replace::Open(P("shared/hypso15.txt").c_str(), Access::kOutput,
                                                   &target)
                                    .ok());
                    SysHooks hooks;
                    hooks.before = [&](const CallInfo& info) {
                        if (calls++ == step && !fs::exists(P("shared/hypso15.txt"))) {
                            plant("hypso15.txt", c.owner, 06777);
                            planted = true;
                            // Between the last look and the rename it is only replaced.
                            seen = info.call != Call::kRenameat;
                        }
                        return 0;
                    };
                    error = file_replace::Replace(&target, "tables", 6);
                }
                const struct stat st = Stat("shared/hypso15.txt");
                if (error.ok()) {
                    EXPECT_EQ(Get("shared/hypso15.txt"), "tables");
                    EXPECT_FALSE(seen && c.owner != 0);
                    EXPECT_EQ(st.st_mode & 07777, seen ? 0777u : 0644u);
                    EXPECT_EQ(st.st_uid, 0u);
                    EXPECT_EQ(st.st_gid, seen ? kNogroup : 0u);
                } else {
                    EXPECT_EQ(error.step, c.step);
                    EXPECT_EQ(Get("shared/hypso15.txt"), "planted");
                    EXPECT_EQ(st.st_mode & 07777, 06777u);
                }
                EXPECT_EQ(Names("shared"), std::vector<std::string>{"hypso15.txt"});
                if (!planted) {
                    break;
                }
            }
        }
    }

    fs::path root_;
};

bool Creates(const CallInfo& info) {
    return info.call == Call::kOpenat && (info.flags & O_CREAT) != 0;
}

// --- Links -----------------------------------------------------------------------------

// Each link of a chain is read from the directory that holds it, and the new file is made
// beside the file the chain ends at, where the rename can reach.
TEST_F(Layer, ALinkChainIsFollowedFromEachLinksOwnDirectory) {
    struct Link {
        const char* at;
        std::string to;  // "@" stands for the test's directory
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
        const char* ends;  // the file the chain reaches
    };
    const Case cases[] = {
        {"one relative", {{"out", "sub/f"}}, "sub/f"},
        {"relative, then relative from the second link's directory",
         {{"out", "sub/l1"}, {"sub/l1", "../other/l2"}, {"other/l2", "f"}},
         "other/f"},
        {"absolute, then relative", {{"out", "@/sub/l1"}, {"sub/l1", "f"}}, "sub/f"},
        {"relative, then absolute", {{"out", "sub/l1"}, {"sub/l1", "@/other/f"}}, "other/f"},
        {"dangling at the end", {{"out", "sub/l1"}, {"sub/l1", "../other/new"}}, "other/new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(root_ / "sub");
        fs::create_directories(root_ / "other");
        Put("sub/f", "old");
        Put("other/f", "old");
        for (const Link& link : c.links) {
            std::string to = link.to;
            if (to[0] == '@') {
                to = root_.string() + to.substr(1);
            }
            fs::create_symlink(to, root_ / link.at);
        }
        struct stat endDir {};
        ASSERT_EQ(::stat(fs::path(P(c.ends)).parent_path().c_str(), &endDir), 0);
        SysHooks hooks;
        bool createdBesideTheEnd = false;
        hooks.before = [&](const CallInfo& info) {
            struct stat at {};
            if (Creates(info) && ::fstat(info.fd, &at) == 0) {
                createdBesideTheEnd = at.st_ino == endDir.st_ino && at.st_dev == endDir.st_dev;
            }
            return 0;
        };
        const Error error = ReplaceOutput(P("out"), "new tables");
        ASSERT_TRUE(error.ok()) << static_cast<int>(error.step) << " " << error.code;
        EXPECT_TRUE(createdBesideTheEnd);
        EXPECT_EQ(Get(c.ends), "new tables");
        for (const Link& link : c.links) {
            EXPECT_TRUE(fs::is_symlink(root_ / link.at)) << link.at;
        }
        for (const char* dir : {"sub", "other"}) {
            for (const std::string& name : Names(dir)) {
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            }
        }
        fs::remove_all(root_ / "sub");
        fs::remove_all(root_ / "other");
        fs::remove(root_ / "out");
    }
}

// The kernel's protected-link rule, applied whatever the sysctl says, and where a group may
// write the directory too.
TEST(ProtectedLinks, OnlyTheCallerOrTheDirectoryOwnerMayPlantALinkInAStickySharedDirectory) {
    struct Case {
        mode_t dirMode;
        uid_t dirOwner;
        uid_t linkOwner;
        bool follows;
    };
    const uid_t me = 1000;
    const Case cases[] = {
        {01777, 0, 2000, false},                             // another user's link in /tmp
        {01777, 0, me, true},                                // the caller's own
        {01777, 0, 0, true},                                 // the directory owner's
        {01777, 2000, 2000, true},                           // the owner's own directory
        {01770, 0, 2000, false},   {01730, 0, 2000, false},  // writable by a group
        {01755, 0, 2000, true},                              // nobody else may write there
        {0777, 0, 2000, true},                               // not sticky
        {01757, 0, 2000, false},
    };
    for (const Case& c : cases) {
        struct stat dir {};
        struct stat link {};
        dir.st_mode = S_IFDIR | c.dirMode;
        dir.st_uid = c.dirOwner;
        link.st_mode = S_IFLNK | 0777;
        link.st_uid = c.linkOwner;
        EXPECT_EQ(file_replace::MayFollowLink(dir, link, me), c.follows)
            << std::oct << c.dirMode << std::dec << " dir " << c.dirOwner << " link "
            << c.linkOwner;
    }
}

// The kernel's own limit: a chain of 40 links is followed, 41 are a loop.
TEST_F(Layer, AChainOfMoreThan40LinksIsALoop) {
    Put("f", "old");
    for (const int links : {40, 41}) {
        SCOPED_TRACE(std::to_string(links) + " links");
        for (int k = 1; k <= links; ++k) {
            fs::create_symlink(k == links ? "f" : "l" + std::to_string(k + 1),
                               root_ / ("l" + std::to_string(k)));
        }
        const Error error = ReplaceOutput(P("l1"), "new");
        EXPECT_EQ(error.step, links == 40 ? Step::kNone : Step::kOpen);
        EXPECT_EQ(error.code, links == 40 ? 0 : ELOOP);
        EXPECT_EQ(Get("f"), links == 40 ? "new" : "old");
        for (int k = 1; k <= links; ++k) {
            fs::remove(root_ / ("l" + std::to_string(k)));
        }
        Put("f", "old");
    }
}

// A short path through links to a directory whose own path is longer than a path may be:
// refused as too long, for both ways of replacing, with nothing made.
TEST_F(Layer, ADirectoryPathOver4096BytesReachedThroughLinksIsTooLong) {
    const std::string part(200, 'd');
    // top/d1/.../d10 holds a link to d11/.../d21/f, relative: each link's text fits a path.
    const auto descend = [&](int fd, int levels, std::string* text) {
        for (int k = 0; k < levels; ++k) {
            EXPECT_EQ(::mkdirat(fd, part.c_str(), 0755), 0);
            const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
            *text += part + "/";
        }
        return fd;
    };
    fs::create_directory(root_ / "top");
    std::string first;
    std::string second;
    int fd = descend(::open(P("top").c_str(), O_RDONLY | O_DIRECTORY), 10, &first);
    fd = descend(fd, 11, &second);
    const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
    ::close(file);
    ::close(fd);
    ASSERT_EQ(::symlink((second + "f").c_str(), P("top/" + first + "hop").c_str()), 0);
    fs::create_symlink("top/" + first + "hop", root_ / "deep");
    for (const bool backup : {true, false}) {
        SysHooks hooks;
        const Error error =
            backup ? ReplaceWithBackup(P("deep"), "updated") : ReplaceOutput(P("deep"), "new");
        EXPECT_EQ(error.step, Step::kOpen);
        EXPECT_EQ(error.code, ENAMETOOLONG);
        EXPECT_TRUE(std::none_of(hooks.log.begin(), hooks.log.end(), Creates));
    }
    EXPECT_EQ(std::system(("rm -rf " + P("top")).c_str()), 0);
}

// Issue reproduction: another user plants hypso15.txt -> a root-only file in a sticky shared
// directory; root's run refuses it and the file stays as it was.
TEST_F(Layer, ALinkPlantedByAnotherUserInASharedDirectoryIsNotFollowed) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to act against another user";
    }
    Put("secret", "root only", 0600);
    fs::create_directory(root_ / "shared");
    ASSERT_EQ(::chmod(P("shared").c_str(), 01777), 0);
    fs::create_symlink(P("secret"), root_ / "shared" / "hypso15.txt");
    ASSERT_EQ(::lchown(P("shared/hypso15.txt").c_str(), kNobody, kNogroup), 0);
    const Error error = ReplaceOutput(P("shared/hypso15.txt"), "tables");
    EXPECT_EQ(error.step, Step::kOpen);
    EXPECT_EQ(error.code, EACCES);
    EXPECT_EQ(Get("secret"), "root only");
    EXPECT_EQ(Names("shared"), std::vector<std::string>{"hypso15.txt"});

    // The directory's owner may plant one: the link is followed.
    ASSERT_EQ(::chown(P("shared").c_str(), kNobody, kNogroup), 0);
    EXPECT_TRUE(ReplaceOutput(P("shared/hypso15.txt"), "tables").ok());
    EXPECT_EQ(Get("secret"), "tables");
}

// Issue reproduction: the other user's directory on the way to the file is, or becomes at
// any call of the run, a link to a root-only directory: at any depth it is refused like a
// link at the name, and the root-only directory gets neither the bytes nor a backup.
TEST_F(Layer, ALinkInTheDirectoryPartIsFollowedOnlyUnderTheLinkRule) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to act against another user";
    }
    const std::string image(909, 'i');
    // The link takes the place of shared/sub; the file is one or two directories below it.
    for (const std::string below : {"", "deeper/"}) {
        for (const bool backup : {true, false}) {
            for (int step = -1;; ++step) {
                SCOPED_TRACE("shared/sub/" + below + (backup ? "img, fix" : "img, output") +
                             (step < 0 ? ", planted" : ", swapped before call ") +
                             std::to_string(step));
                const std::string sub = "shared/sub";
                const std::string secret = "secret/" + below;
                fs::remove_all(root_ / "shared");
                fs::remove_all(root_ / "secret");
                Put(secret + "img", "root only", 0600);
                Put(sub + "/" + below + "img", image);
                ASSERT_EQ(::chmod(P("shared").c_str(), 01777), 0);
                ASSERT_EQ(::chown(P(sub).c_str(), kNobody, kNogroup), 0);
                // The other user's link, put in the place of its own directory.
                fs::create_symlink(P("secret"), root_ / "shared" / "link");
                ASSERT_EQ(::lchown(P("shared/link").c_str(), kNobody, kNogroup), 0);
                const auto swap = [&] {
                    fs::remove_all(P(sub));
                    return ::rename(P("shared/link").c_str(), P(sub).c_str()) == 0;
                };
                bool swapped = step < 0 && swap();
                int calls = 0;
                Error error;
                {
                    SysHooks hooks;
                    hooks.before = [&](const CallInfo&) {
                        if (calls++ == step) {
                            swapped = swap();
                        }
                        return 0;
                    };
                    const std::string path = P(sub + "/" + below + "img");
                    error = backup ? ReplaceWithBackup(path, std::string(909, 'n'))
                                   : ReplaceOutput(path, "tables");
                }
                EXPECT_EQ(Get(secret + "img"), "root only");
                EXPECT_EQ(Names(secret), std::vector<std::string>{"img"});
                if (step < 0) {
                    EXPECT_EQ(error.step, Step::kOpen);
                    EXPECT_EQ(error.code, EACCES);
                }
                if (!swapped) {
                    EXPECT_TRUE(error.ok());
                    break;
                }
            }
        }
    }
}

// Issue reproduction: in a sticky directory others can write, by all or by a group, root's
// hypso neither writes nor takes as a model another user's file, there at the start (a
// planted 6777 file) or appearing at any call of the run; one of its own that appears lends
// its owner and bits, but no set-ID bit.
TEST_F(Layer, HypsoTakesNoOtherUsersFileInASharedDirectory) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to act against another user";
    }
    for (const mode_t shared : {01777, 01770, 01775, 01730}) {
        SCOPED_TRACE("directory " + std::to_string(shared));
        ExpectNoOtherUsersFileTaken(shared);
    }
}

// Issue reproduction: runs at once without end, each putting its file in place just before
// this run looks again: this run still succeeds, with the owner and bits of the last one it
// saw, and leaves nothing beside the file.
TEST_F(Layer, HypsoRunsAtOnceNeverFailEachOther) {
    Target target;
    ASSERT_TRUE(file_replace::Open(P("hypso15.txt").c_str(), Access::kOutput, &target).ok());
    SysHooks hooks;
    int others = 0;
    hooks.before = [&](const CallInfo& info) {
        if (info.call == Call::kFstatat && info.name == "hypso15.txt") {
            ++others;
            Put("other", "another run's", others % 2 == 0 ? 0640 : 0604);
            fs::rename(P("other"), P("hypso15.txt"));
        }
        return 0;
    };
    const Error error = file_replace::Replace(&target, "tables", 6);
    EXPECT_TRUE(error.ok()) << static_cast<int>(error.step);
    EXPECT_EQ(Get("hypso15.txt"), "tables");
    EXPECT_EQ(Stat("hypso15.txt").st_mode & 07777, others % 2 == 0 ? 0640u : 0604u);
    EXPECT_EQ(Names(), std::vector<std::string>{"hypso15.txt"});
}

// In a sticky directory of a third user's, root may replace another user's file and backup,
// as the kernel lets it rename over them.
TEST_F(Layer, RootReplacesAnotherUsersFileInAnyStickyDirectory) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to act for another user";
    }
    fs::create_directory(root_ / "shared");
    ASSERT_EQ(::chown(P("shared").c_str(), 1234, 1234), 0);
    ASSERT_EQ(::chmod(P("shared").c_str(), 01777), 0);
    for (const char* name : {"shared/a.img", "shared/a.img.bak"}) {
        Put(name, "original");
        ASSERT_EQ(::chown(P(name).c_str(), kNobody, kNogroup), 0);
    }
    const Error error = ReplaceWithBackup(P("shared/a.img"), "updated");
    EXPECT_TRUE(error.ok()) << static_cast<int>(error.step);
    EXPECT_EQ(Get("shared/a.img"), "updated");
    EXPECT_EQ(Stat("shared/a.img").st_uid, kNobody);
}

// --- Replacing exactly what was read ---------------------------------------------------

// Issue reproduction: in a shared directory another user swaps m.img (or hypso's output),
// between reading and replacing, for a link to a root-only file. Whatever step the swap comes
// before, that file never gets the bytes, nor the other user's owner and mode.
TEST_F(Layer, AFileSwappedForALinkAtAnyStepIsNeverWrittenThrough) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to act against another user";
    }
    Put("victim", "root only", 0600);
    const std::string image(909, 'i');
    for (const bool backup : {true, false}) {
        for (int step = 0;; ++step) {
            SCOPED_TRACE(std::string(backup ? "fix" : "output") + ", swap before call " +
                         std::to_string(step));
            fs::remove_all(root_ / "shared");
            fs::create_directory(root_ / "shared");
            ASSERT_EQ(::chmod(P("shared").c_str(), 01777), 0);
            // hypso writes no other user's file there; root's fix changes the user's image.
            Put("shared/m.img", image, 04755);
            if (backup) {
                ASSERT_EQ(::chown(P("shared/m.img").c_str(), kNobody, kNogroup), 0);
                ASSERT_EQ(::chmod(P("shared/m.img").c_str(), 04755), 0);
            }
            fs::create_symlink(P("victim"), root_ / "shared" / "b");
            ASSERT_EQ(::lchown(P("shared/b").c_str(), kNobody, kNogroup), 0);
            int calls = 0;
            bool swapped = false;
            Error error;
            {
                SysHooks hooks;
                hooks.before = [&](const CallInfo&) {
                    if (calls++ == step) {
                        swapped = ::rename(P("shared/b").c_str(), P("shared/m.img").c_str()) == 0;
                    }
                    return 0;
                };
                error = backup ? ReplaceWithBackup(P("shared/m.img"), std::string(909, 'n'))
                               : ReplaceOutput(P("shared/m.img"), "tables");
            }
            const struct stat victim = Stat("victim");
            EXPECT_EQ(Get("victim"), "root only");
            EXPECT_EQ(victim.st_uid, 0u);
            EXPECT_EQ(victim.st_mode & 07777, 0600u);
            for (const std::string& name : Names("shared")) {
                EXPECT_TRUE(name == "m.img" || name == "m.img.bak" || name == "b") << name;
            }
            if (!swapped) {
                EXPECT_TRUE(error.ok());
                break;
            }
        }
    }
}

// The file read was replaced by another program, which takes no lock, just before the renames:
// FILE is left to it and the original is under FILE.bak, as the error says.
TEST_F(Layer, AFileReplacedSinceItWasReadIsRefused) {
    Put("a.img", "original");
    Put("a.img.bak", "older");
    Put("other", "someone else's");
    SysHooks hooks;
    bool swapped = false;
    hooks.before = [&](const CallInfo& info) {
        if (!swapped && info.call == Call::kRenameat) {
            swapped = true;
            ::rename(P("other").c_str(), P("a.img").c_str());
        }
        return 0;
    };
    const Error error = ReplaceWithBackup(P("a.img"), "updated");
    EXPECT_EQ(error.step, Step::kChanged);
    EXPECT_TRUE(error.backupReplaced);
    EXPECT_EQ(Get("a.img"), "someone else's");
    EXPECT_EQ(Get("a.img.bak"), "original");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.img", "a.img.bak"}));
}

// A regular file swapped for a FIFO between the look and the open: the open must not block.
TEST_F(Layer, AFileSwappedForAFifoIsRefusedWithoutWaiting) {
    for (const Access access : {Access::kRead, Access::kChange, Access::kOutput}) {
        Put("a.img", "original");
        SysHooks hooks;
        hooks.before = [&](const CallInfo& info) {
            if (info.call == Call::kOpenat && info.name == "a.img" && !fs::is_fifo(P("a.img"))) {
                fs::remove(P("a.img"));
                ::mkfifo(P("a.img").c_str(), 0666);
            }
            return 0;
        };
        Target target;
        const Error error = file_replace::Open(P("a.img").c_str(), access, &target);
        EXPECT_FALSE(error.ok());
        fs::remove(P("a.img"));
    }
}

TEST_F(Layer, OnlyARegularFileIsOpened) {
    ::mkfifo(P("fifo").c_str(), 0666);
    fs::create_directory(root_ / "dir");
    fs::create_symlink("/dev/null", root_ / "device");
    struct Case {
        const char* name;
        int code;
    };
    for (const Case& c : {Case{"fifo", 0}, Case{"dir", EISDIR}, Case{"device", 0},
                          Case{"dir/", EISDIR}, Case{".", EISDIR}}) {
        for (const Access access : {Access::kRead, Access::kChange, Access::kOutput}) {
            Target target;
            const Error error = file_replace::Open(P(c.name).c_str(), access, &target);
            EXPECT_EQ(error.step, Step::kNotRegular) << c.name;
            EXPECT_EQ(error.code, c.code) << c.name;
        }
    }
}

// --- The lock --------------------------------------------------------------------------

// Issue reproduction: runs on FILE and on FILE.bak at once lost the original. One lock covers
// a file and its backup, including the backup this run is putting in place.
TEST_F(Layer, AFileAndItsBackupShareOneLock) {
    Put("a.img", "original");
    Put("a.img.bak", "older");
    {
        Target file;
        ASSERT_TRUE(file_replace::OpenLocked(P("a.img").c_str(), 0, &file).ok());
        Target backup;
        EXPECT_EQ(file_replace::OpenLocked(P("a.img.bak").c_str(), 0, &backup).step, Step::kBusy);
    }
    {
        Target backup;
        ASSERT_TRUE(file_replace::OpenLocked(P("a.img.bak").c_str(), 0, &backup).ok());
        Target file;
        EXPECT_EQ(file_replace::OpenLocked(P("a.img").c_str(), 0, &file).step, Step::kBusy);
    }
    Target file;
    ASSERT_TRUE(file_replace::OpenLocked(P("a.img").c_str(), 0, &file).ok());
    ASSERT_TRUE(file_replace::ReplaceKeepingBackup(&file, "original", 8, "updated", 7).ok());
    Target backup;
    EXPECT_EQ(file_replace::OpenLocked(P("a.img.bak").c_str(), 0, &backup).step, Step::kBusy)
        << "the new FILE.bak is free while the run that made it goes on";
    file = Target();
    EXPECT_TRUE(file_replace::OpenLocked(P("a.img.bak").c_str(), 0, &backup).ok());
}

// Another run putting its new file in place between the look at the name and the open: nothing
// has been read yet, so the name is looked at again and the new file is the one taken.
TEST_F(Layer, AFileReplacedBeforeItIsOpenedIsLookedAtAgain) {
    for (const Access access : {Access::kRead, Access::kChange, Access::kOutput}) {
        SCOPED_TRACE(static_cast<int>(access));
        Put("a.img", "first");
        Put("other", "second");
        SysHooks hooks;
        bool swapped = false;
        hooks.before = [&](const CallInfo& info) {
            if (!swapped && info.call == Call::kOpenat && info.name == "a.img") {
                swapped = true;
                ::rename(P("other").c_str(), P("a.img").c_str());
            }
            return 0;
        };
        Target target;
        const Error error = access == Access::kChange
                                ? file_replace::OpenLocked(P("a.img").c_str(), 0, &target)
                                : file_replace::Open(P("a.img").c_str(), access, &target);
        ASSERT_TRUE(swapped);
        ASSERT_TRUE(error.ok()) << static_cast<int>(error.step);
        char got[16] = {};
        std::size_t size = 0;
        if (access != Access::kOutput) {
            ASSERT_TRUE(file_replace::ReadUpTo(target, got, sizeof got, &size).ok());
            EXPECT_EQ(std::string(got, size), "second");
        }
        EXPECT_EQ(target.size(), 6u);
    }
}

// Reasons that reach the user as they are: a path too long for the system, a directory
// that refuses the search, a directory whose name limit leaves no room for a temporary
// name, a read error.
TEST_F(Layer, EachRefusalKeepsTheSystemsReason) {
    fs::create_directory(root_ / "sub");
    Put("sub/a.img", "original");
    std::string deep = root_.string();
    while (deep.size() < file_replace::kMaxPath + 8) {
        deep += "/.";
    }
    struct Case {
        const char* what;
        std::string path;
        Call failing;  // made to fail with EACCES, on "sub"
        long nameMax;
        Step step;
        int code;
    };
    const Case cases[] = {
        {"a path of 4,096 bytes or more", deep + "/a.img", Call::kSleep, -1, Step::kOpen,
         ENAMETOOLONG},
        {"a directory on the way refuses the search", P("sub/a.img"), Call::kFstatat, -1,
         Step::kOpen, EACCES},
        {"no room for a temporary name", P("sub/a.img"), Call::kSleep, 12, Step::kCreate,
         ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        for (const bool backup : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (backup ? ", fix" : ", output"));
            SysHooks hooks;
            hooks.nameMaxToReport = c.nameMax;
            hooks.before = [&](const CallInfo& info) {
                return info.call == c.failing && info.name == "sub" ? EACCES : 0;
            };
            const Error error =
                backup ? ReplaceWithBackup(c.path, "updated") : ReplaceOutput(c.path, "new");
            EXPECT_EQ(error.step, c.step);
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(Get("sub/a.img"), "original");
            EXPECT_EQ(Names("sub"), std::vector<std::string>{"a.img"});
        }
    }
    SysHooks hooks;
    hooks.before = [](const CallInfo& info) { return info.call == Call::kRead ? EIO : 0; };
    const Error error = ReplaceWithBackup(P("sub/a.img"), "updated");
    EXPECT_EQ(error.step, Step::kRead);
    EXPECT_EQ(error.code, EIO);
}

// FILE removed while the new files were written: refused, and not made again.
TEST_F(Layer, AFileRemovedSinceItWasReadIsNotMadeAgain) {
    Put("a.img", "original");
    SysHooks hooks;
    hooks.before = [&](const CallInfo& info) {
        if (info.call == Call::kFsync) {
            fs::remove(P("a.img"));
        }
        return 0;
    };
    const Error error = ReplaceWithBackup(P("a.img"), "updated");
    EXPECT_EQ(error.step, Step::kChanged);
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

// FILE.bak replaced by another file just before its lock is taken: the lock held at the end
// is on the file FILE.bak is then, not on the one it was.
TEST_F(Layer, TheBackupsLockIsOnTheFileThatIsThere) {
    Put("a.img", "original");
    Put("a.img.bak", "older");
    Put("other", "another backup");
    const ino_t other = Stat("other").st_ino;
    SysHooks hooks;
    bool swapped = false;
    int backupFd = -1;
    hooks.before = [&](const CallInfo& info) {
        if (info.call == Call::kOpenat && info.name == "a.img.bak") {
            backupFd = -2;
        } else if (info.call == Call::kFlock && backupFd == -2 && !swapped) {
            swapped = ::rename(P("other").c_str(), P("a.img.bak").c_str()) == 0;
        }
        return 0;
    };
    Target target;
    ASSERT_TRUE(file_replace::OpenLocked(P("a.img").c_str(), 1000, &target).ok());
    ASSERT_TRUE(swapped);
    struct stat locked {};
    ASSERT_EQ(::fstat(static_cast<int>(file_replace::Inside::Of(target).backupLock.get()), &locked),
              0);
    EXPECT_EQ(locked.st_ino, other);
}

// Issue reproduction: a FILE.bak that is a FIFO or a device is looked at, never opened (a
// device may act on an open), and refused as no regular file.
TEST_F(Layer, ABackupThatIsNoRegularFileIsNeverOpened) {
    Put("a.img", "original");
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "FIFO");
        if (device && !IsRoot()) {
            continue;  // making a device needs root
        }
        ASSERT_EQ(device ? ::mknod(P("a.img.bak").c_str(), S_IFCHR | 0666, makedev(1, 3))
                         : ::mkfifo(P("a.img.bak").c_str(), 0666),
                  0);
        SysHooks hooks;
        const Error error = ReplaceWithBackup(P("a.img"), "updated");
        EXPECT_EQ(error.step, Step::kBackupOpen);
        EXPECT_EQ(error.code, 0);
        EXPECT_TRUE(std::none_of(hooks.log.begin(), hooks.log.end(), [](const CallInfo& info) {
            return info.call == Call::kOpenat && info.name == "a.img.bak";
        }));
        EXPECT_EQ(Get("a.img"), "original");
        fs::remove(P("a.img.bak"));
    }
}

// --- Permission bits and owner ---------------------------------------------------------

// Data, then owner, then bits, then a look at them, then the flush, then the rename: a
// write after the bits would clear set-ID bits, and so would a change of owner.
TEST_F(Layer, EachFileGetsItsDataOwnerAndBitsInThatOrderBeforeItIsPublished) {
    Put("a.img", "original", 04755);
    Put("a.img.bak", "older");
    SysHooks hooks;
    ASSERT_TRUE(ReplaceWithBackup(P("a.img"), "updated").ok());
    EXPECT_EQ(Stat("a.img").st_mode & 07777, 04755u);
    EXPECT_EQ(Stat("a.img.bak").st_mode & 07777, 04755u);
    std::map<long, std::string> nameOf;  // descriptor of each created file
    std::map<std::string, std::string> order;
    const std::map<Call, char> letters = {{Call::kWrite, 'w'},  {Call::kFchown, 'o'},
                                          {Call::kFchmod, 'm'}, {Call::kFstat, 's'},
                                          {Call::kFsync, 'f'},  {Call::kRenameat, 'r'}};
    for (const CallInfo& info : hooks.log) {
        if (Creates(info)) {
            nameOf[info.result] = info.name;
        } else if (info.call == Call::kRenameat) {
            order[info.name] += 'r';
        } else if (letters.count(info.call) != 0 && nameOf.count(info.fd) != 0) {
            std::string& steps = order[nameOf[info.fd]];
            const char letter = letters.at(info.call);
            if (steps.empty() || steps.back() != letter) {
                steps += letter;
            }
        }
    }
    ASSERT_EQ(order.size(), 2u);
    for (const auto& [name, steps] : order) {
        EXPECT_EQ(steps, "wosmsfr") << name;
    }
}

// A bit the system will not keep (set-group-ID of a group the user is not in) is a refusal,
// and the file written for it goes.
TEST_F(Layer, BitsTheSystemDropsAreARefusal) {
    for (const bool backup : {true, false}) {
        Put("a.img", "original", 02755);
        SysHooks hooks;
        hooks.modeMask = static_cast<mode_t>(07777 & ~S_ISGID);
        const Error error =
            backup ? ReplaceWithBackup(P("a.img"), "updated") : ReplaceOutput(P("a.img"), "new");
        EXPECT_EQ(error.step, Step::kModeNotKept);
        EXPECT_EQ(Get("a.img"), "original");
        EXPECT_EQ(Names(), std::vector<std::string>{"a.img"});
    }
}

// A new output gets what a created file gets; one replaced keeps its bits, whatever the umask.
TEST_F(Layer, AReplacedOutputKeepsItsBitsAndANewOneFollowsTheUmask) {
    const mode_t mask = ::umask(027);
    EXPECT_TRUE(ReplaceOutput(P("new.txt"), "x").ok());
    EXPECT_EQ(Stat("new.txt").st_mode & 07777, 0640u);
    for (const mode_t mode : {0600, 0664, 04755, 01644}) {
        Put("old.txt", "old", mode);
        EXPECT_TRUE(ReplaceOutput(P("old.txt"), "new").ok());
        EXPECT_EQ(Stat("old.txt").st_mode & 07777, mode);
        EXPECT_EQ(Get("old.txt"), "new");
    }
    ::umask(mask);
}

// As root a read-only file opens for writing, so it may be replaced; the refusal for other
// users is the open's own.
TEST_F(Layer, AReadOnlyFileIsRefusedExactlyWhereOpeningItForWritingIs) {
    Put("a.img", "original", 0444);
    Target target;
    const Error error = file_replace::Open(P("a.img").c_str(), Access::kChange, &target);
    if (IsRoot()) {
        EXPECT_TRUE(error.ok());
    } else {
        EXPECT_EQ(error.code, EACCES);
    }
    Target reading;
    EXPECT_TRUE(file_replace::Open(P("a.img").c_str(), Access::kRead, &reading).ok());
}

// A copy of the file and its new bytes are the caller's alone until they have the file's
// owner and bits: created 0600, whatever the umask.
TEST_F(Layer, AFileToGetAnotherFilesBitsIsPrivateUntilItHasThem) {
    const mode_t mask = ::umask(0);
    for (const bool backup : {true, false}) {
        Put("a.img", "original", 0644);
        SysHooks hooks;
        int seen = 0;
        hooks.before = [&](const CallInfo& info) {
            struct stat st {};
            if ((info.call == Call::kWrite || info.call == Call::kFchown) &&
                ::fstat(info.fd, &st) == 0) {
                ++seen;
                EXPECT_EQ(st.st_mode & 07777, 0600u);
            }
            return 0;
        };
        EXPECT_TRUE(
            (backup ? ReplaceWithBackup(P("a.img"), "updated") : ReplaceOutput(P("a.img"), "new"))
                .ok());
        EXPECT_EQ(seen, backup ? 4 : 2);
        EXPECT_EQ(Stat("a.img").st_mode & 07777, 0644u);
    }
    ::umask(mask);
}

// A user who may not give the file away owns the new one, unless a set-ID bit would then
// mean that user (or the user's group): another user's set-UID file is refused, so is a
// set-GID file whose group cannot be kept.
TEST_F(Layer, ASetIdBitIsNeverKeptForAnOwnerOrGroupThatCouldNotBeKept) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to give the file to another user";
    }
    struct Case {
        mode_t mode;
        int refused;  // calls to fchown refused with EPERM, per file: the owner, then the group
        Step step;
    };
    for (const Case& c : {Case{04755, 1, Step::kModeNotKept}, Case{02755, 2, Step::kModeNotKept},
                          Case{06755, 1, Step::kModeNotKept}, Case{0755, 1, Step::kNone},
                          Case{04755, 0, Step::kNone}}) {
        for (const bool backup : {true, false}) {
            SCOPED_TRACE(std::to_string(c.mode) + ", " + std::to_string(c.refused) +
                         (backup ? " refused, fix" : " refused, output"));
            Put("a.img", "original");
            ASSERT_EQ(::chown(P("a.img").c_str(), kNobody, kNogroup), 0);
            ASSERT_EQ(::chmod(P("a.img").c_str(), c.mode), 0);
            SysHooks hooks;
            std::map<int, int> calls;  // fchown calls per descriptor
            hooks.before = [&](const CallInfo& info) {
                return info.call == Call::kFchown && ++calls[info.fd] <= c.refused ? EPERM : 0;
            };
            const Error error = backup ? ReplaceWithBackup(P("a.img"), "updated")
                                       : ReplaceOutput(P("a.img"), "new");
            EXPECT_EQ(error.step, c.step);
            const struct stat st = Stat("a.img");
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(st.st_uid, c.step == Step::kNone && c.refused > 0 ? 0u : kNobody);
            fs::remove(P("a.img.bak"));
        }
    }
}

// --- Nothing left behind ---------------------------------------------------------------

// Every system call the replace makes, failed in turn, the originals owned by another user
// and group with bits no new file gets: afterwards FILE and FILE.bak are exactly as they were
// and nothing else is there, or the replace is complete with the originals' owner and bits,
// or the error says FILE.bak holds the copy. A second failure, removing what the run made,
// is named.
// The failures a replace goes on after: the directory's attributes, name limit or listing
// not to be had, a directory that cannot be flushed, and looks at FILE.bak that only decide
// whether there is a lock to take or a hard link to name.
bool Tolerated(const CallInfo& info) {
    struct stat st {};
    switch (info.call) {
        case Call::kGetFlags:
        case Call::kNameMax:
        case Call::kListDir:
            return true;
        case Call::kFsync:
            return ::fstat(info.fd, &st) == 0 && S_ISDIR(st.st_mode);
        case Call::kOpenat:
            return info.name == "a.img.bak" && (info.flags & O_ACCMODE) == O_RDONLY;
        case Call::kFstatat:
            return info.name == "a.img.bak";
        default:
            return false;
    }
}

TEST_F(Layer, AFailureAtAnyCallLeavesNothingBehind) {
    const bool root = IsRoot();
    const uid_t owner = root ? kNobody : ::geteuid();
    const gid_t group = root ? kNogroup : ::getegid();
    for (const FailureCase& c : kFailureCases) {
        for (int failing = 0;; ++failing) {
            SCOPED_TRACE(std::string(c.what) + ", call " + std::to_string(failing) + " fails");
            for (const std::string& name : Names()) {
                fs::remove(root_ / name);
            }
            if (c.backup || c.older) {
                Put("a.img", "original", 0751);
                ASSERT_EQ(::chown(P("a.img").c_str(), owner, group), 0);
                ASSERT_EQ(::chmod(P("a.img").c_str(), 0751), 0);
            }
            if (c.backup && c.older) {
                Put("a.img.bak", "older", 0640);
            }
            const std::vector<std::string> before = Names();
            int calls = 0;
            bool failed = false;
            bool tolerated = false;  // a failure the replace may go on after
            Error error;
            {
                SysHooks hooks;
                hooks.before = [&](const CallInfo& info) {
                    const bool mayFail = info.call != Call::kClose && info.call != Call::kGeteuid &&
                                         info.call != Call::kSleep;
                    if (mayFail && calls++ == failing) {
                        failed = true;
                        tolerated = Tolerated(info);
                        return EIO;
                    }
                    return failed && c.removalFails && info.call == Call::kUnlinkat ? EBUSY : 0;
                };
                error = c.backup ? ReplaceWithBackup(P("a.img"), "updated")
                                 : ReplaceOutput(P("a.img"), "updated");
            }
            EXPECT_TRUE(!error.ok() || !failed || tolerated) << "a failure ignored";
            const auto kept = [&](const std::string& name, bool like) {
                const struct stat st = Stat(name);
                EXPECT_EQ(st.st_mode & 07777, like ? 0751u : 0644u) << name;
                EXPECT_EQ(st.st_uid, like ? owner : ::geteuid()) << name;
                EXPECT_EQ(st.st_gid, like ? group : ::getegid()) << name;
            };
            const auto get = [&](const std::string& name) { return Get(name); };
            EXPECT_EQ(Names(), ExpectedAfter(c, error, before, EBUSY, get, kept))
                << "step " << static_cast<int>(error.step);
            if (!failed) {
                EXPECT_TRUE(error.ok());
                break;
            }
            if (HasFailure()) {
                return;
            }
        }
    }
}

// Short reads, as a pipe or a network file system gives them, fill the buffer up to its
// limit and never past it.
TEST_F(Layer, ShortReadsFillUpToTheLimitAndNoFurther) {
    Put("a.img", "0123456789abcdefghij");
    Target target;
    ASSERT_TRUE(file_replace::Open(P("a.img").c_str(), Access::kRead, &target).ok());
    SysHooks hooks;
    hooks.readCap = 3;
    char bytes[16];
    std::memset(bytes, '-', sizeof bytes);
    std::size_t got = 0;
    ASSERT_TRUE(file_replace::ReadUpTo(target, bytes, 10, &got).ok());
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "0123456789------");
    std::size_t asked = 0;
    for (const CallInfo& info : hooks.log) {
        if (info.call == Call::kRead) {
            EXPECT_LE(static_cast<std::size_t>(info.flags), 10 - asked);
            asked += std::min<std::size_t>(3, static_cast<std::size_t>(info.flags));
        }
    }
}

// A name whose FILE.bak would be longer than a name may be is refused as too long before
// anything is read or made; one byte shorter it is replaced.
TEST_F(Layer, AFileWhoseBackupNameIsTooLongIsRefusedAsSuch) {
    for (const std::size_t length : {251, 252, 253, 254, 255}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const std::string name(length, 'n');
        Put(name, "original");
        const Error error = ReplaceWithBackup(P(name), "updated");
        EXPECT_EQ(error.step, length == 251 ? Step::kNone : Step::kOpen);
        EXPECT_EQ(error.code, length == 251 ? 0 : ENAMETOOLONG);
        EXPECT_EQ(Get(name), length == 251 ? "updated" : "original");
        for (const std::string& left : Names()) {
            fs::remove(root_ / left);
        }
    }
}

// With standard input closed, the first descriptors the layer gets are 0 and 1: they are
// descriptors like any other.
TEST_F(Layer, AClosedStandardInputIsNoFailure) {
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    for (const bool backup : {true, false}) {
        Put("a.img", "original");
        ::close(0);
        const Error error =
            backup ? ReplaceWithBackup(P("a.img"), "updated") : ReplaceOutput(P("a.img"), "new");
        ::dup2(saved, 0);
        EXPECT_TRUE(error.ok()) << static_cast<int>(error.step) << " " << error.code;
        EXPECT_EQ(Get("a.img"), backup ? "updated" : "new");
        EXPECT_EQ(Names(), (backup ? std::vector<std::string>{"a.img", "a.img.bak"}
                                   : std::vector<std::string>{"a.img"}));
        fs::remove(P("a.img.bak"));
    }
    ::close(saved);
}

// Issue reproduction: in one's own directory of mode 0300 (write and search, no listing)
// hypso, check and fix all work; strays are not looked for there. Run as a normal user,
// since root may list any directory.
TEST_F(Layer, ADirectoryThatCannotBeListedStillTakesItsFiles) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    constexpr uid_t kUser = 1234;
    fs::create_directory(root_ / "mine");
    Put("mine/a.img", "original");
    char stray[file_replace::kMaxName];
    const std::vector<unsigned char> random(file_replace::kTempRandomChars, 1);
    ASSERT_TRUE(file_replace::TempName("a.img", random.data(), 255, stray));
    Put(std::string("mine/") + stray, "a killed run's");
    for (const std::string& name : {std::string(), std::string("a.img"), std::string(stray)}) {
        ASSERT_EQ(::chown(P("mine/" + name).c_str(), kUser, kUser), 0);
    }
    ASSERT_EQ(::chmod(P("mine").c_str(), 0300), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0) {
            ::_exit(99);
        }
        Target reading;
        char bytes[16];
        std::size_t got = 0;
        const Error steps[] = {
            ReplaceOutput(P("mine/hypso15.txt"), "tables"),
            file_replace::Open(P("mine/a.img").c_str(), Access::kRead, &reading),
            file_replace::ReadUpTo(reading, bytes, sizeof bytes, &got),
            ReplaceWithBackup(P("mine/a.img"), "updated"),
        };
        for (std::size_t k = 0; k < std::size(steps); ++k) {
            if (!steps[k].ok() || steps[k].strays != 0) {
                ::_exit(static_cast<int>(10 * (k + 1) + static_cast<int>(steps[k].step)));
            }
        }
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 x the step (hypso, open, read, fix) + the error";
    ASSERT_EQ(::chmod(P("mine").c_str(), 0700), 0);
    EXPECT_EQ(Get("mine/hypso15.txt"), "tables");
    EXPECT_EQ(Get("mine/a.img"), "updated");
    EXPECT_EQ(Get("mine/a.img.bak"), "original");
    EXPECT_EQ(Get(std::string("mine/") + stray), "a killed run's");
}

// Issue reproduction: another user's FILE.bak, a huge sparse file with as many hard links as
// the system allows, is replaced by name: never copied.
TEST_F(Layer, AHugeOlderBackupIsReplacedWithoutBeingCopied) {
    Put("a.img", "original");
    Put("a.img.bak", "");
    ASSERT_EQ(::truncate(P("a.img.bak").c_str(), off_t{4} << 30), 0);
    SysHooks hooks;
    long written = 0;
    hooks.before = [&](const CallInfo& info) {
        if (info.call == Call::kWrite) {
            written += info.flags;
        }
        return 0;
    };
    ASSERT_TRUE(ReplaceWithBackup(P("a.img"), "updated").ok());
    EXPECT_EQ(written, 15);
    EXPECT_EQ(Get("a.img.bak"), "original");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.img", "a.img.bak"}));
}

// Issue reproduction: in an append-only directory nothing made could be removed again, so
// nothing is made.
TEST_F(Layer, AnAppendOnlyDirectoryIsRefusedBeforeAnythingIsMade) {
    Put("a.img", "original");
    for (const bool backup : {true, false}) {
        SysHooks hooks;
        hooks.flagsToReport = FS_APPEND_FL;
        const Error error =
            backup ? ReplaceWithBackup(P("a.img"), "updated") : ReplaceOutput(P("a.img"), "new");
        EXPECT_EQ(error.step, Step::kOpen);
        EXPECT_EQ(error.code, EPERM);
        EXPECT_TRUE(std::none_of(hooks.log.begin(), hooks.log.end(), Creates));
    }
    // And on a real one, where the file system has the attribute.
    const std::string set = "chattr +a " + root_.string() + " 2>/dev/null";
    if (std::system(set.c_str()) != 0) {
        GTEST_SKIP() << "this file system has no append-only attribute";
    }
    const Error error = ReplaceWithBackup(P("a.img"), "updated");
    const std::vector<std::string> names = Names();
    const std::string clear = "chattr -a " + root_.string();
    ASSERT_EQ(std::system(clear.c_str()), 0);
    EXPECT_EQ(error.code, EPERM);
    EXPECT_EQ(names, std::vector<std::string>{"a.img"});
}

// --- Temporary names -------------------------------------------------------------------

// Issue reproduction: a name taken already, as a killed run would leave it, or another user
// would plant it, is passed over; permatool's replace, under the lock, removes it first.
TEST_F(Layer, ATakenTemporaryNameIsPassedOver) {
    const std::vector<unsigned char> taken(file_replace::kTempRandomChars, 7);
    char name[file_replace::kMaxName];
    ASSERT_TRUE(file_replace::TempName("a.img", taken.data(), 255, name));
    for (const bool backup : {true, false}) {
        Put("a.img", "original");
        Put(name, "planted");
        SysHooks hooks;
        hooks.randoms = {taken, taken, taken};
        const Error error =
            backup ? ReplaceWithBackup(P("a.img"), "updated") : ReplaceOutput(P("a.img"), "new");
        EXPECT_TRUE(error.ok());
        EXPECT_EQ(fs::exists(P(name)), !backup);
        fs::remove(P(name));
        fs::remove(P("a.img.bak"));
    }
}

// A name found taken is another's file: when the next draw fails, it is left alone.
TEST_F(Layer, ATakenNameIsLeftWhenTheNextDrawFails) {
    const std::vector<unsigned char> taken(file_replace::kTempRandomChars, 7);
    char name[file_replace::kMaxName];
    ASSERT_TRUE(file_replace::TempName("a.img", taken.data(), 255, name));
    Put("a.img", "original");
    Put(name, "planted");
    SysHooks hooks;
    hooks.randoms = {taken};
    int draws = 0;
    hooks.before = [&](const CallInfo& info) {
        return info.call == Call::kRandom && ++draws == 2 ? EIO : 0;
    };
    const Error error = ReplaceOutput(P("a.img"), "new");
    EXPECT_EQ(error.step, Step::kCreate);
    EXPECT_EQ(error.code, EIO);
    EXPECT_EQ(error.leftCode, 0);
    EXPECT_EQ(Get(name), "planted");
    EXPECT_EQ(Get("a.img"), "original");
}

// Issue reproduction: strays are names only this file's runs make, whatever its length. A
// run on the first 234 bytes of a 237-byte name leaves the longer name's temporary files
// alone; the longer name's own run removes what its killed runs left.
TEST_F(Layer, OnlyThisFilesOwnStraysAreRemoved) {
    const std::string longer = std::string(236, 'b') + "1";
    const std::string start = longer.substr(0, 234);
    const std::vector<unsigned char> random(file_replace::kTempRandomChars, 3);
    char stray[file_replace::kMaxName];
    ASSERT_TRUE(file_replace::TempName(longer.c_str(), random.data(), 255, stray));
    Put(start, "original");
    Put(longer, "original");
    Put(stray, "the longer name's");
    Error error = ReplaceWithBackup(P(start), "updated");
    EXPECT_TRUE(error.ok());
    EXPECT_EQ(error.strays, 0);
    EXPECT_EQ(Get(stray), "the longer name's");
    error = ReplaceWithBackup(P(longer), "updated");
    EXPECT_TRUE(error.ok());
    EXPECT_EQ(error.strays, 0);
    EXPECT_FALSE(fs::exists(P(stray)));
}

// Issue reproduction: root's run beside a normal user's file of a temporary name's shape
// leaves it and counts it; its own (root's) are removed.
TEST_F(Layer, AStrayOfAnotherUserIsCountedNeverRemoved) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    Put("a.img", "original");
    const std::vector<std::vector<unsigned char>> randoms = {
        std::vector<unsigned char>(file_replace::kTempRandomChars, 4),
        std::vector<unsigned char>(file_replace::kTempRandomChars, 5)};
    std::vector<std::string> strays;
    for (const auto& random : randoms) {
        char name[file_replace::kMaxName];
        ASSERT_TRUE(file_replace::TempName("a.img", random.data(), 255, name));
        strays.push_back(name);
        Put(name, "left");
    }
    ASSERT_EQ(::chown(P(strays[0]).c_str(), kNobody, kNogroup), 0);
    const Error error = ReplaceWithBackup(P("a.img"), "updated");
    EXPECT_TRUE(error.ok());
    EXPECT_EQ(error.strays, 1);
    EXPECT_EQ(Get(strays[0]), "left");
    EXPECT_FALSE(fs::exists(P(strays[1])));
}

// A random source that gives nothing makes no name of unfilled bytes; one interrupted, or
// giving its bytes in parts, makes the name of all of them.
TEST_F(Layer, TemporaryNamesAreMadeOfRandomBytesOnly) {
    Put("a.img", "original");
    {
        SysHooks hooks;
        hooks.before = [](const CallInfo& info) { return info.call == Call::kRandom ? EAGAIN : 0; };
        const Error error = ReplaceOutput(P("a.img"), "new");
        EXPECT_EQ(error.step, Step::kCreate);
        EXPECT_EQ(error.code, EIO);
        EXPECT_TRUE(std::none_of(hooks.log.begin(), hooks.log.end(), Creates));
    }
    const std::vector<unsigned char> all(file_replace::kTempRandomChars, 9);
    char expected[file_replace::kMaxName];
    ASSERT_TRUE(file_replace::TempName("a.img", all.data(), 255, expected));
    SysHooks hooks;
    hooks.randoms = {std::vector<unsigned char>(5, 9), std::vector<unsigned char>(11, 9)};
    bool interrupted = false;
    hooks.before = [&](const CallInfo& info) {
        if (info.call == Call::kRandom && !interrupted) {
            interrupted = true;
            return EINTR;
        }
        return 0;
    };
    ASSERT_TRUE(ReplaceOutput(P("a.img"), "new").ok());
    const auto created = std::find_if(hooks.log.begin(), hooks.log.end(), Creates);
    ASSERT_NE(created, hooks.log.end());
    EXPECT_EQ(created->name, expected);
}

// --- Durability ------------------------------------------------------------------------

// Each file is flushed after its last write and before the rename that publishes it; the
// directory after each rename, before the next (FILE.bak holds the original on disk before
// FILE is replaced) and before the run reports success. A new output, which keeps no bits,
// is flushed too.
TEST_F(Layer, EachFileAndItsDirectoryAreFlushedBeforeTheyCount) {
    const mode_t mask = ::umask(022);
    enum Kind { kBackup, kOutput, kOutputOverAnotherRunsFile, kNewOutput };
    for (const Kind kind : {kBackup, kOutput, kOutputOverAnotherRunsFile, kNewOutput}) {
        const bool backup = kind == kBackup;
        SCOPED_TRACE(std::to_string(kind));
        Put("a.img", "original");
        Put("a.img.bak", "older");
        if (kind == kNewOutput) {
            fs::remove(P("a.img"));
        }
        SysHooks hooks;
        // Another run's file put in place before the first flush: its owner and bits, taken
        // after that flush, are on disk before the rename too.
        bool planted = kind != kOutputOverAnotherRunsFile;
        hooks.before = [&](const CallInfo& info) {
            if (info.call == Call::kFsync && !planted) {
                planted = true;
                Put("other", "another run's", 0640);
                fs::rename(P("other"), P("a.img"));
            }
            return 0;
        };
        ASSERT_TRUE(backup ? ReplaceWithBackup(P("a.img"), "updated").ok()
                           : ReplaceOutput(P("a.img"), "new").ok());
        std::map<std::string, long> fdOf;
        std::map<long, bool> flushed;
        int dirFd = -1;
        int renames = 0;
        bool dirFlushedAfterLast = false;
        for (const CallInfo& info : hooks.log) {
            if (Creates(info)) {
                fdOf[info.name] = info.result;
                dirFd = info.fd;
            } else if (info.call == Call::kWrite || info.call == Call::kFchown ||
                       info.call == Call::kFchmod) {
                flushed[info.fd] = false;
            } else if (info.call == Call::kFsync) {
                flushed[info.fd] = true;
                dirFlushedAfterLast = info.fd == dirFd && renames > 0;
            } else if (info.call == Call::kRenameat) {
                EXPECT_TRUE(renames == 0 || dirFlushedAfterLast)
                    << info.name << " renamed before the directory was flushed";
                ++renames;
                dirFlushedAfterLast = false;
                ASSERT_EQ(fdOf.count(info.name), 1u) << info.name;
                EXPECT_TRUE(flushed[fdOf[info.name]]) << info.name << " renamed unflushed";
            }
        }
        EXPECT_EQ(renames, backup ? 2 : 1);
        EXPECT_TRUE(dirFlushedAfterLast);
        EXPECT_TRUE(planted);
        EXPECT_EQ(fs::status(P("a.img")).permissions(),
                  kind == kOutputOverAnotherRunsFile ? fs::perms(0640) : fs::perms(0644));
    }
    ::umask(mask);
}

}  // namespace
}  // namespace file_replace_test
