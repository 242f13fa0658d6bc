// One table of what the layer does with the files it is handed on Windows, for both ways the
// tools replace a file: hypso's output, and permatool's fix and reset keeping FILE.bak. A full
// disk, what is no regular file, read-only files, and the attributes a replaced file keeps.
// (Links are left out: wine makes none.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file_cases.h"
#include "file_replace.h"
#include "files.h"
#include "sys_calls.h"

namespace {

namespace fs = std::filesystem;
using file_replace::Error;
using file_replace::Step;
using file_replace::Target;

using file_replace_test::kBackup;
using file_replace_test::kBoth;
using file_replace_test::kOutput;
using file_replace_test::Op;

constexpr DWORD kPlain = FILE_ATTRIBUTE_ARCHIVE;  // what a file made afresh has

// A name in the case's directory, as set up before the call or found after it.
struct Entry {
    enum Kind { kFile, kNew, kDir };
    std::string name;
    Kind kind;
    std::string text;  // a file's bytes
    DWORD attributes;  // a file's
};

Entry File(const std::string& name, const std::string& text, DWORD attributes = kPlain) {
    return {name, Entry::kFile, text, attributes};
}
// After the call: the file holds the new bytes.
Entry New(const std::string& name, DWORD attributes = kPlain) {
    return {name, Entry::kNew, "", attributes};
}
Entry Dir(const std::string& name) {
    return {name, Entry::kDir, "", FILE_ATTRIBUTE_DIRECTORY};
}

struct Case {
    std::string what;
    unsigned ops;
    std::vector<Entry> before;
    std::size_t newBytes;       // of the new contents
    Step step;                  // kNone: replaced
    DWORD code;                 // of a failure
    std::vector<Entry> after;   // every name there afterwards; f.bak only for kBackup
    std::size_t diskBytes = 0;  // room for this many bytes written, as on a full disk; 0: any
};

const std::string kOriginal = "original";

// The attributes a replace keeps, on both files when the backup is kept.
Case Keeps(unsigned op, DWORD attributes) {
    Case c{"keeps attributes " + std::to_string(attributes),
           op,
           {File("f", kOriginal, attributes)},
           16,
           Step::kNone,
           0,
           {New("f", attributes)}};
    if (op == kBackup) {
        c.after.push_back(File("f.bak", kOriginal, attributes));
    }
    return c;
}

std::vector<Case> Cases() {
    const DWORD denied = ERROR_ACCESS_DENIED;
    const DWORD full = ERROR_DISK_FULL;
    const DWORD readOnly = FILE_ATTRIBUTE_READONLY | kPlain;
    std::vector<Case> cases = {
        // A full disk: whatever was there stays, and nothing is left beside it.
        {"full disk, no file yet", kOutput, {}, 64, Step::kWriteNew, full, {}, 16},
        {"full disk, over a file",
         kOutput,
         {File("f", "old")},
         64,
         Step::kWriteNew,
         full,
         {File("f", "old")},
         16},
        {"full disk before the copy",
         kBackup,
         {File("f", std::string(32, 'o')), File("f.bak", "older")},
         8,
         Step::kWriteBackup,
         full,
         {File("f", std::string(32, 'o')), File("f.bak", "older")},
         16},
        {"full disk before the new file",
         kBackup,
         {File("f", kOriginal), File("f.bak", "older")},
         64,
         Step::kWriteNew,
         full,
         {File("f", kOriginal), File("f.bak", "older")},
         16},
        // What cannot be replaced is refused before anything is made.
        {"directory", kBoth, {Dir("f")}, 16, Step::kNotRegular, ERROR_DIRECTORY, {Dir("f")}},
        {"FILE.bak a directory",
         kBackup,
         {File("f", kOriginal), Dir("f.bak")},
         16,
         Step::kBackupOpen,
         ERROR_DIRECTORY,
         {File("f", kOriginal), Dir("f.bak")}},
        {"read-only file",
         kBoth,
         {File("f", kOriginal, readOnly)},
         16,
         Step::kOpen,
         denied,
         {File("f", kOriginal, readOnly)}},
        {"read-only FILE.bak",
         kBackup,
         {File("f", kOriginal), File("f.bak", "older", readOnly)},
         16,
         Step::kBackupOpen,
         denied,
         {File("f", kOriginal), File("f.bak", "older", readOnly)}},
        {"new file", kOutput, {}, 16, Step::kNone, 0, {New("f")}},
    };
    for (const unsigned op : {kOutput, kBackup}) {
        // Wine keeps the archive attribute on every file.
        for (const DWORD attributes :
             {DWORD{0}, DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
              DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
            cases.push_back(Keeps(op, attributes | kPlain));
        }
    }
    return cases;
}

// Room left on the disk the writes are made to; SIZE_MAX for any.
std::size_t gRoom = SIZE_MAX;

BOOL WriteWithin(HANDLE handle, const void* bytes, DWORD size, DWORD* done) {
    if (size > gRoom) {
        ::SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    gRoom -= size;
    return file_replace::kSystemCalls.writeFile(handle, bytes, size, done);
}

class WindowsFileCases : public testing::Test {
  protected:
    void SetUp() override {
        top_ =
            fs::temp_directory_path() / ("file_cases." + std::to_string(::GetCurrentProcessId()));
        Clear(top_);
        fs::create_directories(top_);
        calls_ = file_replace::kSystemCalls;
        calls_.writeFile = WriteWithin;
        calls_.sleepMs = [](int) {};
        file_replace::gSysCalls = &calls_;
    }
    void TearDown() override {
        file_replace::gSysCalls = &file_replace::kSystemCalls;
        Clear(top_);
    }
    // Read-only files stop the standard library's removal.
    static void Clear(const fs::path& dir) {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(dir, ignored)) {
            ::SetFileAttributesW(entry.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(dir, ignored);
    }

    void Make(const Entry& entry) const {
        const fs::path at = root_ / entry.name;
        if (entry.kind == Entry::kDir) {
            fs::create_directories(at);
            return;
        }
        program_test::WriteFile(at, entry.text);
        ASSERT_TRUE(::SetFileAttributesW(at.wstring().c_str(), entry.attributes));
    }

    void Expect(const Entry& entry, const std::string& newText) const {
        SCOPED_TRACE(entry.name);
        const fs::path at = root_ / entry.name;
        EXPECT_EQ(::GetFileAttributesW(at.wstring().c_str()), entry.attributes);
        if (entry.kind != Entry::kDir) {
            const std::string text = program_test::ReadFile(at);
            EXPECT_TRUE(text == (entry.kind == Entry::kNew ? newText : entry.text))
                << text.size() << " bytes";
        }
    }

    void Run(const Case& c, Op op);

    file_replace::SysCalls calls_{};
    fs::path top_;
    fs::path root_;
    int runs_ = 0;
};

void WindowsFileCases::Run(const Case& c, Op op) {
    root_ = top_ / std::to_string(++runs_);
    fs::create_directory(root_);
    for (const Entry& entry : c.before) {
        Make(entry);
    }
    const std::string updated(c.newBytes, 'n');
    gRoom = c.diskBytes != 0 ? c.diskBytes : SIZE_MAX;
    Error error;
    {
        Target target;
        error = file_replace_test::Call(op, (root_ / "f").u8string().c_str(), updated, &target);
    }
    gRoom = SIZE_MAX;
    EXPECT_EQ(static_cast<int>(error.step), static_cast<int>(c.step)) << "code " << error.code;
    EXPECT_EQ(static_cast<DWORD>(error.code), c.code);
    std::vector<std::string> expected;
    for (const Entry& entry : c.after) {
        expected.push_back(entry.name);
        Expect(entry, updated);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(program_test::FileNames(root_), expected);
}

TEST_F(WindowsFileCases, EachCaseEndsWithTheFilesItShould) {
    file_replace_test::RunEachWay(Cases(), [this](const Case& c, Op op) { Run(c, op); });
}

}  // namespace
