// One table of what the layer does with the files it is handed, for both ways the tools
// replace a file: hypso's output, and permatool's fix and reset keeping FILE.bak. A full disk,
// links, what is no regular file, and the permission bits kept. Each tool's own tests only
// check how it words these outcomes.
#include "file_cases.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "file_replace.h"

namespace {

namespace fs = std::filesystem;
using file_replace::Error;
using file_replace::Step;
using file_replace::Target;

constexpr gid_t kNogroup = 65534;
constexpr gid_t kAnyGroup = static_cast<gid_t>(-1);

using file_replace_test::kBackup;
using file_replace_test::kBoth;
using file_replace_test::kOutput;
using file_replace_test::Op;

// A name under the case's directory, as set up before the call or found after it.
struct Entry {
    enum Kind { kFile, kNew, kLink, kFifo, kDir };
    std::string name;
    Kind kind;
    std::string text;  // a file's bytes; a link's target ("@" at the start: the directory)
    mode_t mode;       // a file's permission bits
    gid_t group;
};

Entry File(const std::string& name, const std::string& text, mode_t mode = 0644,
           gid_t group = kAnyGroup) {
    return {name, Entry::kFile, text, mode, group};
}
// After the call: the file holds the new bytes.
Entry New(const std::string& name, mode_t mode = 0644, gid_t group = kAnyGroup) {
    return {name, Entry::kNew, "", mode, group};
}
Entry Link(const std::string& name, const std::string& to) {
    return {name, Entry::kLink, to, 0, kAnyGroup};
}
Entry Fifo(const std::string& name) {
    return {name, Entry::kFifo, "", 0, kAnyGroup};
}
Entry Dir(const std::string& name) {
    return {name, Entry::kDir, "", 0, kAnyGroup};
}

struct Case {
    std::string what;
    unsigned ops;
    std::vector<Entry> before;
    const char* path;          // handed to the layer, relative to the case's directory
    std::size_t newBytes;      // of the new contents
    Step step;                 // kNone: replaced
    int code;                  // of a failure
    std::vector<Entry> after;  // every name there afterwards; FILE.bak only for kBackup
    const char* reached;       // the target's path on success ("@" as above), nullptr: the path
    mode_t umask = 022;
    rlim_t fileLimit = RLIM_INFINITY;  // writes past it fail, as on a full disk
    int smallFsKb = 0;                 // a tmpfs of this size at "small", set up first (root only)
};

const std::string kOriginal = "original";

std::string Octal(mode_t bits) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(bits));
    return text;
}

// The bits kept by a replace, on both files when the backup is kept.
Case KeepsBits(unsigned op, mode_t mode, gid_t group = kAnyGroup) {
    Case c{"keeps " + Octal(mode) + (group == kAnyGroup ? "" : " and the group"),
           op,
           {File("f", kOriginal, mode, group)},
           "f",
           16,
           Step::kNone,
           0,
           {New("f", mode, group)},
           nullptr};
    if (op == kBackup) {
        c.after.push_back(File("f.bak", kOriginal, mode, group));
    }
    c.umask = 077;  // not what the kept bits come from
    return c;
}

// A new file gets what any created file gets: 0666 under the umask.
Case NewFileUnder(mode_t mask) {
    Case c{"new file under umask " + Octal(mask),
           kOutput,
           {},
           "f",
           16,
           Step::kNone,
           0,
           {New("f", 0666 & ~mask)},
           nullptr};
    c.umask = mask;
    return c;
}

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        // A full disk: whatever was there stays, and nothing is left beside it.
        {"full disk, no file yet",
         kOutput,
         {},
         "f",
         64,
         Step::kWriteNew,
         EFBIG,
         {},
         nullptr,
         022,
         16},
        {"full disk, over a file",
         kOutput,
         {File("f", "old")},
         "f",
         64,
         Step::kWriteNew,
         EFBIG,
         {File("f", "old")},
         nullptr,
         022,
         16},
        {"full disk before the copy",
         kBackup,
         {File("f", std::string(32, 'o')), File("f.bak", "older")},
         "f",
         8,
         Step::kWriteBackup,
         EFBIG,
         {File("f", std::string(32, 'o')), File("f.bak", "older")},
         nullptr,
         022,
         16},
        {"full disk before the new file",
         kBackup,
         {File("f", kOriginal), File("f.bak", "older")},
         "f",
         64,
         Step::kWriteNew,
         EFBIG,
         {File("f", kOriginal), File("f.bak", "older")},
         nullptr,
         022,
         16},
        // The new file is made beside the link's target: made here, its write would succeed
        // and only the rename across file systems fail.
        {"link to a full file system",
         kOutput,
         {Link("out", "small/t"), File("small/t", "old")},
         "out",
         64 * 1024,
         Step::kWriteNew,
         ENOSPC,
         {Link("out", "small/t"), Dir("small"), File("small/t", "old")},
         nullptr,
         022,
         RLIM_INFINITY,
         16},
        // Pages of 4 KiB: the file, its older backup and the copy fit, the new file does not.
        {"a file system with room for the copy only",
         kBackup,
         {File("small/a", std::string(4096, 'a')), File("small/a.bak", "older")},
         "small/a",
         8192,
         Step::kWriteNew,
         ENOSPC,
         {Dir("small"), File("small/a", std::string(4096, 'a')), File("small/a.bak", "older")},
         nullptr,
         022,
         RLIM_INFINITY,
         16},

        // Links are followed, each from the directory that holds it; the target changes, the
        // links stay.
        {"relative link",
         kOutput,
         {Link("out", "sub/t"), File("sub/t", "old", 0600)},
         "out",
         16,
         Step::kNone,
         0,
         {Link("out", "sub/t"), Dir("sub"), New("sub/t", 0600)},
         "sub/t"},
        {"relative link, dangling",
         kOutput,
         {Link("out", "sub/t"), Dir("sub")},
         "out",
         16,
         Step::kNone,
         0,
         {Link("out", "sub/t"), Dir("sub"), New("sub/t")},
         "sub/t"},
        {"absolute link",
         kOutput,
         {Link("out", "@/sub/t"), File("sub/t", "old")},
         "out",
         16,
         Step::kNone,
         0,
         {Link("out", "@/sub/t"), Dir("sub"), New("sub/t")},
         "@/sub/t"},
        {"absolute link, dangling",
         kOutput,
         {Link("out", "@/sub/t"), Dir("sub")},
         "out",
         16,
         Step::kNone,
         0,
         {Link("out", "@/sub/t"), Dir("sub"), New("sub/t")},
         "@/sub/t"},
        {"chain of relative links",
         kBackup,
         {Link("link", "dumps/hop"), Link("dumps/hop", "old/f"), File("dumps/old/f", kOriginal)},
         "link",
         16,
         Step::kNone,
         0,
         {Link("link", "dumps/hop"), Dir("dumps"), Link("dumps/hop", "old/f"), Dir("dumps/old"),
          New("dumps/old/f"), File("dumps/old/f.bak", kOriginal)},
         "dumps/old/f"},
        {"absolute link",
         kBackup,
         {Link("abs", "@/dumps/old/f"), File("dumps/old/f", kOriginal)},
         "abs",
         16,
         Step::kNone,
         0,
         {Link("abs", "@/dumps/old/f"), Dir("dumps"), Dir("dumps/old"), New("dumps/old/f"),
          File("dumps/old/f.bak", kOriginal)},
         "@/dumps/old/f"},

        // FILE.bak is replaced by name: a link there is not followed, its target is kept.
        {"FILE.bak a link",
         kBackup,
         {File("f", kOriginal), Link("f.bak", "other"), File("other", "someone's")},
         "f",
         16,
         Step::kNone,
         0,
         {New("f"), File("f.bak", kOriginal), File("other", "someone's")},
         nullptr},
        {"FILE.bak a FIFO",
         kBackup,
         {File("f", kOriginal), Fifo("f.bak")},
         "f",
         16,
         Step::kBackupOpen,
         0,
         {File("f", kOriginal), Fifo("f.bak")},
         nullptr},

        // What is no regular file is refused before anything is made; a FIFO must not block.
        {"FIFO", kBoth, {Fifo("f")}, "f", 16, Step::kNotRegular, 0, {Fifo("f")}, nullptr},
        {"link to a FIFO",
         kBoth,
         {Link("f", "fifo"), Fifo("fifo")},
         "f",
         16,
         Step::kNotRegular,
         0,
         {Link("f", "fifo"), Fifo("fifo")},
         nullptr},
        {"link to a device",
         kBoth,
         {Link("f", "/dev/full")},
         "f",
         16,
         Step::kNotRegular,
         0,
         {Link("f", "/dev/full")},
         nullptr},
        {"directory", kBoth, {Dir("f")}, "f", 16, Step::kNotRegular, EISDIR, {Dir("f")}, nullptr},
        {"link to a directory",
         kBoth,
         {Link("f", "/")},
         "f",
         16,
         Step::kNotRegular,
         EISDIR,
         {Link("f", "/")},
         nullptr},
        {"link loop",
         kBoth,
         {Link("f", "f")},
         "f",
         16,
         Step::kOpen,
         ELOOP,
         {Link("f", "f")},
         nullptr},
    };
    for (const mode_t mask : {022, 027, 0, 077}) {
        cases.push_back(NewFileUnder(mask));
    }
    for (const unsigned op : {kOutput, kBackup}) {
        for (const mode_t mode : {0600, 0640, 0644, 0664, 0777, 04755, 02750, 06711, 01644}) {
            cases.push_back(KeepsBits(op, mode));
        }
        cases.push_back(KeepsBits(op, 04755, kNogroup));  // a change of group clears set-ID bits
    }
    return cases;
}

class FileCases : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/file_cases.XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        top_ = dir;
        ASSERT_EQ(::chmod(dir, 0755), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(top_, ignored);
    }

    std::string Expand(const std::string& text) const {
        return !text.empty() && text[0] == '@' ? root_.string() + text.substr(1) : text;
    }

    void Make(const Entry& entry) const {
        const fs::path at = root_ / entry.name;
        fs::create_directories(at.parent_path());
        switch (entry.kind) {
            case Entry::kFile:
            case Entry::kNew:
                std::ofstream(at, std::ios::binary) << entry.text;
                if (entry.group != kAnyGroup) {
                    ASSERT_EQ(::chown(at.c_str(), 0, entry.group), 0);
                }
                ASSERT_EQ(::chmod(at.c_str(), entry.mode), 0);
                break;
            case Entry::kLink:
                fs::create_symlink(Expand(entry.text), at);
                break;
            case Entry::kFifo:
                ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
                break;
            case Entry::kDir:
                fs::create_directories(at);
                break;
        }
    }

    void Expect(const Entry& entry, const std::string& newText) const {
        SCOPED_TRACE(entry.name);
        const fs::path at = root_ / entry.name;
        struct stat st {};
        ASSERT_EQ(::lstat(at.c_str(), &st), 0);
        switch (entry.kind) {
            case Entry::kFile:
            case Entry::kNew: {
                ASSERT_TRUE(S_ISREG(st.st_mode));
                std::ifstream in(at, std::ios::binary);
                const std::string text{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
                EXPECT_TRUE(text == (entry.kind == Entry::kNew ? newText : entry.text))
                    << text.size() << " bytes";
                EXPECT_EQ(st.st_mode & 07777, entry.mode);
                if (entry.group != kAnyGroup) {
                    EXPECT_EQ(st.st_gid, entry.group);
                }
                break;
            }
            case Entry::kLink:
                ASSERT_TRUE(S_ISLNK(st.st_mode));
                EXPECT_EQ(fs::read_symlink(at).string(), Expand(entry.text));
                break;
            case Entry::kFifo:
                EXPECT_TRUE(S_ISFIFO(st.st_mode));
                break;
            case Entry::kDir:
                EXPECT_TRUE(S_ISDIR(st.st_mode));
                break;
        }
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            names.push_back(entry.path().lexically_relative(root_).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void Run(const Case& c, Op op);

    fs::path top_;
    fs::path root_;
    int runs_ = 0;
};

void FileCases::Run(const Case& c, Op op) {
    root_ = top_ / std::to_string(++runs_);
    fs::create_directory(root_);
    const bool regroups = std::any_of(c.before.begin(), c.before.end(),
                                      [](const Entry& e) { return e.group != kAnyGroup; });
    if (regroups && ::geteuid() != 0) {
        std::cout << "skipped: giving a file another group needs root\n";
        return;
    }
    bool mounted = false;
    if (c.smallFsKb != 0) {
        fs::create_directory(root_ / "small");
        const std::string size = "size=" + std::to_string(c.smallFsKb) + "k";
        mounted = ::mount("tmpfs", (root_ / "small").c_str(), "tmpfs", 0, size.c_str()) == 0;
        if (!mounted) {
            std::cout << "skipped: mounting a tmpfs needs root\n";
            return;
        }
    }
    for (const Entry& entry : c.before) {
        Make(entry);
    }
    const std::string updated(c.newBytes, 'n');
    const fs::path cwd = fs::current_path();
    fs::current_path(root_);
    const mode_t mask = ::umask(c.umask);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit lowered{c.fileLimit, limit.rlim_max};
    const auto xfsz = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &lowered);
    Error error;
    std::string reached;
    {
        Target target;
        error = file_replace_test::Call(op, c.path, updated, &target);
        reached = target.path();
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, xfsz);
    ::umask(mask);
    fs::current_path(cwd);

    EXPECT_EQ(static_cast<int>(error.step), static_cast<int>(c.step)) << "code " << error.code;
    EXPECT_EQ(error.code, c.code);
    if (c.step == Step::kNone) {
        EXPECT_EQ(reached, Expand(c.reached != nullptr ? c.reached : c.path));
    }
    std::vector<std::string> expected;
    for (const Entry& entry : c.after) {
        expected.push_back(entry.name);
        Expect(entry, updated);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    if (mounted) {
        EXPECT_EQ(::umount((root_ / "small").c_str()), 0);
    }
}

TEST_F(FileCases, EachCaseEndsWithTheFilesItShould) {
    file_replace_test::RunEachWay(Cases(), [this](const Case& c, Op op) { Run(c, op); });
}

}  // namespace
