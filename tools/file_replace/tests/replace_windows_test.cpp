// The layer on Windows, a rename made to meet another program holding the file for a
// moment (a reader beside a fix, another run): retried briefly, never a failure unless it
// lasts, and nothing left when it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "failure_table.h"
#include "file_replace.h"
#include "files.h"
#include "sys_calls.h"

namespace {

namespace fs = std::filesystem;
using file_replace::Access;
using file_replace::Error;
using file_replace::Step;
using file_replace::Target;
using program_test::ShortName;

int gBusyMoves = 0;  // renames still to meet a sharing violation
int gMoves = 0;

BOOL BusyMove(const wchar_t* from, const wchar_t* to, DWORD flags) {
    ++gMoves;
    if (gBusyMoves > 0) {
        --gBusyMoves;
        ::SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return file_replace::kSystemCalls.moveFile(from, to, flags);
}

void NoSleep(int) {}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> NamesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().u8string();
        if (name.compare(0, prefix.size(), prefix) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class WindowsLayer : public testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() / ("file_replace." + std::to_string(::GetCurrentProcessId()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        calls_ = file_replace::kSystemCalls;
        calls_.moveFile = BusyMove;
        calls_.sleepMs = NoSleep;
        file_replace::gSysCalls = &calls_;
        gMoves = 0;
    }
    void TearDown() override {
        file_replace::gSysCalls = &file_replace::kSystemCalls;
        fs::remove_all(dir_);
    }
    std::string P(const std::string& name) const { return (dir_ / name).u8string(); }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) const { return Bytes(dir_ / name); }
    std::vector<std::string> Names() const { return NamesStartingWith(dir_, ""); }

    Error Fix(const std::string& path = "", int waitMs = 0, std::string* reached = nullptr) {
        Target target;
        Error error =
            file_replace::OpenLocked((path.empty() ? P("a.img") : path).c_str(), waitMs, &target);
        if (reached != nullptr) {
            *reached = target.path();
        }
        if (!error.ok()) {
            return error;
        }
        std::string original(static_cast<std::size_t>(target.size()), '\0');
        std::size_t got = 0;
        error = file_replace::ReadUpTo(target, original.data(), original.size(), &got);
        return error.ok()
                   ? file_replace::ReplaceKeepingBackup(&target, original.data(), got, "updated", 7)
                   : error;
    }
    Error Output(const std::string& path = "") {
        Target target;
        const Error error = file_replace::Open((path.empty() ? P("a.img") : path).c_str(),
                                               Access::kOutput, &target);
        return error.ok() ? file_replace::Replace(&target, "new", 3) : error;
    }

    fs::path dir_;
    file_replace::SysCalls calls_{};
};

// A reader for a moment, or (300 tries, some 3 s) a hundred runs at once renaming over one
// name: 14 of 500 such runs failed when a rename gave up after a second.
TEST_F(WindowsLayer, AMomentarySharingViolationIsWaitedOut) {
    for (const int busy : {5, 300}) {
        for (const bool backup : {true, false}) {
            SCOPED_TRACE(busy);
            gMoves = 0;
            Put("a.img", "original");
            Put("a.img.bak", "older");
            gBusyMoves = busy;
            EXPECT_TRUE((backup ? Fix() : Output()).ok());
            EXPECT_EQ(Get("a.img"), backup ? "updated" : "new");
            EXPECT_GT(gMoves, busy);
            if (backup) {
                EXPECT_EQ(Get("a.img.bak"), "original");
            }
            EXPECT_EQ(Names(), (std::vector<std::string>{"a.img", "a.img.bak"}));
        }
    }
}

TEST_F(WindowsLayer, ALastingSharingViolationFailsWithNothingLeft) {
    for (const bool backup : {true, false}) {
        Put("a.img", "original");
        Put("a.img.bak", "older");
        gBusyMoves = 1 << 20;
        const Error error = backup ? Fix() : Output();
        EXPECT_EQ(error.step, backup ? Step::kInstallBackup : Step::kInstallNew);
        EXPECT_EQ(error.code, ERROR_SHARING_VIOLATION);
        gBusyMoves = 0;
        EXPECT_EQ(Get("a.img"), "original");
        EXPECT_EQ(Get("a.img.bak"), "older");
        EXPECT_EQ(Names(), (std::vector<std::string>{"a.img", "a.img.bak"}));
    }
}

// Every call the replace makes on the way, failed in turn, an original with an attribute no
// new file gets: afterwards FILE and FILE.bak are exactly as they were and nothing else is
// there, or the replace is complete and both files keep the attribute, or the error says
// FILE.bak holds the copy. A second failure, deleting what the run made, is named.
int gCalls = 0;
int gFailing = -1;
bool gFailed = false;
bool gTolerated = false;  // the failed call only looked at a name's identity
bool gDeletesFail = false;
HANDLE gLook = INVALID_HANDLE_VALUE;

bool Fails(bool look = false) {
    if (gCalls++ != gFailing) {
        return false;
    }
    gFailed = true;
    gTolerated = look;
    ::SetLastError(ERROR_WRITE_FAULT);
    return true;
}

HANDLE FailingCreate(const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags) {
    if (Fails(access == FILE_READ_ATTRIBUTES)) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE made =
        file_replace::kSystemCalls.createFile(name, access, share, disposition, flags);
    gLook = access == FILE_READ_ATTRIBUTES ? made : INVALID_HANDLE_VALUE;
    return made;
}
BOOL FailingWrite(HANDLE handle, const void* bytes, DWORD size, DWORD* done) {
    return !Fails() && file_replace::kSystemCalls.writeFile(handle, bytes, size, done);
}
BOOL FailingFlush(HANDLE handle) {
    return !Fails() && file_replace::kSystemCalls.flushFileBuffers(handle);
}
BOOL FailingInfo(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
    return !Fails(handle == gLook) && file_replace::kSystemCalls.getFileInformation(handle, info);
}
DWORD FailingFinalPath(HANDLE handle, wchar_t* path, DWORD size) {
    return Fails() ? 0 : file_replace::kSystemCalls.finalPath(handle, path, size);
}
BOOL FailingMove(const wchar_t* from, const wchar_t* to, DWORD flags) {
    return !Fails() && file_replace::kSystemCalls.moveFile(from, to, flags);
}
BOOL FailingDelete(const wchar_t* name) {
    if (gFailed && gDeletesFail) {
        ::SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return !Fails() && file_replace::kSystemCalls.deleteFile(name);
}

TEST_F(WindowsLayer, AFailureAtAnyCallLeavesNothingBehind) {
    calls_.createFile = FailingCreate;
    calls_.writeFile = FailingWrite;
    calls_.flushFileBuffers = FailingFlush;
    calls_.getFileInformation = FailingInfo;
    calls_.finalPath = FailingFinalPath;
    calls_.moveFile = FailingMove;
    calls_.deleteFile = FailingDelete;
    const DWORD hidden = FILE_ATTRIBUTE_HIDDEN;
    for (const file_replace_test::FailureCase& c : file_replace_test::kFailureCases) {
        for (gFailing = 0;; ++gFailing) {
            SCOPED_TRACE(std::string(c.what) + ", call " + std::to_string(gFailing) + " fails");
            for (const std::string& name : Names()) {
                ::SetFileAttributesW((dir_ / name).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
                fs::remove(dir_ / name);
            }
            if (c.backup || c.older) {
                Put("a.img", "original");
                ::SetFileAttributesW((dir_ / "a.img").wstring().c_str(), hidden);
            }
            if (c.backup && c.older) {
                Put("a.img.bak", "older");
            }
            const std::vector<std::string> before = Names();
            gCalls = 0;
            gFailed = false;
            gDeletesFail = c.removalFails;
            Error error;
            if (c.backup) {
                error = Fix();
            } else {
                Target target;
                error = file_replace::Open(P("a.img").c_str(), Access::kOutput, &target);
                if (error.ok()) {
                    error = file_replace::Replace(&target, "updated", 7);
                }
            }
            EXPECT_TRUE(!error.ok() || !gFailed || gTolerated) << "a failure ignored";
            const auto kept = [&](const std::string& name, bool like) {
                const DWORD got = ::GetFileAttributesW((dir_ / name).wstring().c_str()) & hidden;
                EXPECT_EQ(got, like ? hidden : 0u) << name;
            };
            const auto get = [&](const std::string& name) { return Get(name); };
            EXPECT_EQ(Names(), file_replace_test::ExpectedAfter(c, error, before,
                                                                ERROR_SHARING_VIOLATION, get, kept))
                << "step " << static_cast<int>(error.step);
            if (!gFailed) {
                EXPECT_TRUE(error.ok());
                break;
            }
            if (HasFailure()) {
                return;
            }
        }
    }
}

// Issue reproduction: a short name, another case, a trailing dot or space reached the same
// file under another lock. The locks follow the file's own path; names Windows would rewrite
// (and device names, and streams) are refused.
TEST_F(WindowsLayer, EveryNameOfAFileMeetsTheSameLock) {
    Put("a-long-image-name.img", "original");
    Target held;
    ASSERT_TRUE(file_replace::OpenLocked(P("a-long-image-name.img").c_str(), 0, &held).ok());
    wchar_t shortName[MAX_PATH];
    const DWORD n = ::GetShortPathNameW((dir_ / "a-long-image-name.img").wstring().c_str(),
                                        shortName, MAX_PATH);
    std::vector<std::string> aliases = {P("A-LONG-IMAGE-NAME.IMG"),
                                        (dir_ / "." / "a-long-image-name.img").u8string()};
    if (n > 0 && n < MAX_PATH) {
        aliases.push_back(fs::path(shortName).u8string());
    }
    for (const std::string& alias : aliases) {
        SCOPED_TRACE(alias);
        Target other;
        EXPECT_EQ(file_replace::OpenLocked(alias.c_str(), 0, &other).step, Step::kBusy);
    }
    // Windows drops the spaces before the dot of a device name: these open the device.
    for (const char* name :
         {"a-long-image-name.img.", "a-long-image-name.img ", "NUL", "con.img", "COM1",
          "a-long-image-name.img:stream", "COM1 .img", "AUX .x.y", "nul   .bak", "CON .txt"}) {
        SCOPED_TRACE(name);
        Target other;
        const Error error = file_replace::OpenLocked(P(name).c_str(), 0, &other);
        EXPECT_EQ(error.step, Step::kOpen);
        EXPECT_EQ(error.code, ERROR_INVALID_NAME);
        Target output;
        EXPECT_EQ(file_replace::Open(P(name).c_str(), Access::kOutput, &output).code,
                  ERROR_INVALID_NAME);
    }
    // Only a letter before a colon makes a drive: "1:a.img" names a stream of the file "1".
    Target stream;
    EXPECT_EQ(file_replace::Open("1:a.img", Access::kOutput, &stream).code, ERROR_INVALID_NAME);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"a-long-image-name.img", "a-long-image-name.img.bak.lck",
                                        "a-long-image-name.img.lck"}));
}

// Where each file made afresh really is. One made in the current directory and renamed beside
// the file from there ends where it should: only its creation shows it.
std::vector<std::string> gMade;

std::string FinalPath(HANDLE handle) {
    wchar_t path[MAX_PATH];
    const DWORD n = file_replace::kSystemCalls.finalPath(handle, path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? fs::path(path).u8string() : "";
}

HANDLE RecordingCreate(const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                       DWORD flags) {
    const HANDLE made =
        file_replace::kSystemCalls.createFile(name, access, share, disposition, flags);
    if (made != INVALID_HANDLE_VALUE && disposition == CREATE_NEW) {
        gMade.push_back(FinalPath(made));
    }
    return made;
}

std::string FinalPathOfDirectory(const fs::path& dir) {
    const HANDLE handle = ::CreateFileW(
        dir.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const std::string path = FinalPath(handle);
    ::CloseHandle(handle);
    return path;
}

// A path from the root of the current drive, with either separator, one from the drive's
// current directory (`C:..`), and a file at the root itself (`\backup.img`): every file the
// run makes is made beside the file, none in the current directory, another one on the same
// drive.
TEST_F(WindowsLayer, ARootRelativePathKeepsTheNewFilesBesideTheFile) {
    const fs::path elsewhere = dir_ / "cwd";
    fs::create_directory(elsewhere);
    calls_.createFile = RecordingCreate;
    const std::string drive = dir_.root_name().u8string();
    const std::string fromRoot = dir_.u8string().substr(drive.size());
    // Wine takes a path without a backslash for one of the host's own.
    std::string slashes = fromRoot;
    std::replace(slashes.begin() + 1, slashes.end(), '\\', '/');
    const std::string atRoot = dir_.filename().u8string() + ".img";
    struct Case {
        fs::path dir;
        std::string name;
        std::string path;
    };
    const Case cases[] = {
        {dir_, "a.img", fromRoot + "\\a.img"},
        {dir_, "a.img", slashes + "/a.img"},
        {dir_, "a.img", drive + "..\\a.img"},
        {dir_.root_path(), atRoot, "\\" + atRoot},  // the last: a root may take no file
    };
    const fs::path cwd = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path file = c.dir / c.name;
        if (!(std::ofstream(file, std::ios::binary) << "original")) {
            GTEST_SKIP() << "no file can be made in " << c.dir.u8string();
        }
        gMade.clear();
        fs::current_path(elsewhere);
        Error error;
        {
            Target target;
            error = file_replace::OpenLocked(c.path.c_str(), 0, &target);
            if (error.ok()) {
                error = file_replace::ReplaceKeepingBackup(&target, "original", 8, "updated", 7);
            }
        }
        fs::current_path(cwd);
        EXPECT_TRUE(error.ok()) << "step " << static_cast<int>(error.step) << ", code "
                                << error.code;
        EXPECT_EQ(Bytes(file), "updated");
        EXPECT_EQ(Bytes(c.dir / (c.name + ".bak")), "original");
        EXPECT_FALSE(gMade.empty());
        const std::string beside = FinalPathOfDirectory(c.dir);
        EXPECT_NE(beside, "");
        for (const std::string& made : gMade) {
            EXPECT_EQ(fs::u8path(made).parent_path().u8string(), beside) << made;
        }
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_EQ(NamesStartingWith(c.dir, c.name),
                  (std::vector<std::string>{c.name, c.name + ".bak"}));
        fs::remove(file);
        fs::remove(c.dir / (c.name + ".bak"));
    }
}

// FILE.bak as a second name of FILE is said at once, with no wait for another run.
TEST_F(WindowsLayer, ABackupThatIsAHardLinkOfTheFileIsNamedAtOnce) {
    Put("a.img", "original");
    ASSERT_TRUE(::CreateHardLinkW((dir_ / "a.img.bak").wstring().c_str(),
                                  (dir_ / "a.img").wstring().c_str(), nullptr));
    Target target;
    EXPECT_EQ(file_replace::OpenLocked(P("a.img").c_str(), 3000, &target).step,
              Step::kBackupIsFile);
}

// Issue reproduction: a user's own visible file where a lock goes is named as the one in the
// way: a planted FILE.bak.lck was called FILE.lck.
TEST_F(WindowsLayer, WhatIsInTheWayOfALockIsNamed) {
    Put("a.img", "original");
    Put("a.img.bak.lck", "mine");
    Target target;
    Error error = file_replace::OpenLocked(P("a.img").c_str(), 3000, &target);
    EXPECT_EQ(error.step, Step::kLock);
    EXPECT_EQ(error.code, 0);
    EXPECT_STREQ(error.name, "a.img.bak.lck");
    EXPECT_EQ(Get("a.img.bak.lck"), "mine");
}

// Issue reproduction: through a short name the backup was FLIG~VC5.IMG.bak beside
// flight.img.bak, through other case IMG.bak beside img.bak (where the system keeps case). The
// backup, the new file and the path reached follow the name the system holds.
TEST_F(WindowsLayer, TheBackupFollowsTheFilesOwnName) {
    Put("flight-log.img", "original");
    const std::string shortName = ShortName(dir_ / "flight-log.img");
    std::vector<std::string> aliases = {"FLIGHT-LOG.IMG", "Flight-Log.Img"};
    if (!shortName.empty()) {
        aliases.push_back(shortName);
    }
    for (const std::string& alias : aliases) {
        SCOPED_TRACE(alias);
        Put("flight-log.img", "original");
        Put("flight-log.img.bak", "older");
        std::string reached;
        const Error error = Fix(P(alias), 0, &reached);
        EXPECT_TRUE(error.ok()) << "step " << static_cast<int>(error.step);
        EXPECT_EQ(reached, P("flight-log.img"));
        EXPECT_EQ(Get("flight-log.img"), "updated");
        EXPECT_EQ(Get("flight-log.img.bak"), "original");
        EXPECT_TRUE(Output(P(alias)).ok());
        EXPECT_EQ(Get("flight-log.img"), "new");
        EXPECT_EQ(Names(), (std::vector<std::string>{"flight-log.img", "flight-log.img.bak"}));
    }
}

// Issue reproduction: with an image at FLIG~5T5, FILE.bak is FLIG~5T5.bak, the short name of
// the unrelated "flight log.bak", which became the backup. A name that reaches another file is
// refused, and nothing changes.
TEST_F(WindowsLayer, AShortNameOfAnotherFileIsNoBackup) {
    Put("flight log.bak", "unrelated");
    const std::string shortName = ShortName(dir_ / "flight log.bak");
    if (shortName.size() < 4) {
        GTEST_SKIP() << "no short names here";
    }
    const std::string image = shortName.substr(0, shortName.size() - 4);  // without ".BAK"
    Put(image, "original");
    const Error error = Fix(P(image));
    EXPECT_EQ(error.step, Step::kBackupOpen);
    EXPECT_EQ(error.code, ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Get(image), "original");
    EXPECT_EQ(Get("flight log.bak"), "unrelated");
    EXPECT_EQ(Names(), (std::vector<std::string>{image, "flight log.bak"}));
}

// Another program keeps FILE open, sharing it as any reader might: Windows renames over no
// open file. Found out before FILE.bak is replaced: the older backup is kept. One that lets
// go while the run waits is waited for.
HANDLE gHolder = INVALID_HANDLE_VALUE;
int gProbes = 0;
int gLetGoAfter = -1;  // probes of FILE before the holder closes it; -1: never

HANDLE LettingGoCreate(const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                       DWORD flags) {
    if (access == DELETE && share == 0 && fs::path(name).filename() == "a.img" &&
        ++gProbes == gLetGoAfter) {
        ::CloseHandle(gHolder);
        gHolder = INVALID_HANDLE_VALUE;
    }
    return file_replace::kSystemCalls.createFile(name, access, share, disposition, flags);
}

TEST_F(WindowsLayer, AFileHeldByAnotherProgramKeepsTheOlderBackup) {
    calls_.createFile = LettingGoCreate;
    for (const int letGo : {-1, 3}) {
        for (const DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                                  DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
            SCOPED_TRACE("shared " + std::to_string(share) + ", let go " + std::to_string(letGo));
            Put("a.img", "original");
            Put("a.img.bak", "older");
            gHolder = ::CreateFileW((dir_ / "a.img").wstring().c_str(), GENERIC_READ, share,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(gHolder, INVALID_HANDLE_VALUE);
            gProbes = 0;
            gLetGoAfter = letGo;
            const Error error = Fix();
            if (gHolder != INVALID_HANDLE_VALUE) {
                ::CloseHandle(gHolder);
                gHolder = INVALID_HANDLE_VALUE;
            }
            if (letGo < 0) {
                EXPECT_EQ(error.step, Step::kInstallNew);
                EXPECT_EQ(error.code, ERROR_SHARING_VIOLATION);
                EXPECT_FALSE(error.backupReplaced);
                EXPECT_EQ(Get("a.img"), "original");
                EXPECT_EQ(Get("a.img.bak"), "older");
            } else {
                EXPECT_TRUE(error.ok()) << "step " << static_cast<int>(error.step);
                EXPECT_EQ(Get("a.img"), "updated");
                EXPECT_EQ(Get("a.img.bak"), "original");
            }
            EXPECT_EQ(Names(), (std::vector<std::string>{"a.img", "a.img.bak"}));
        }
    }
}

// Issue reproduction: a read-only stray of a killed run made every run wait out the retries
// (13.4 s with one). It is told and left at once, and a stray of a relative path's file is
// found beside it.
int gSleeps = 0;
int gStrayDeletes = 0;
const char kStray[] = "a.img.0123456789abcdef.tmp";

void CountedSleep(int) {
    ++gSleeps;
}
BOOL CountedDelete(const wchar_t* name) {
    gStrayDeletes += fs::path(name).filename() == kStray ? 1 : 0;
    return file_replace::kSystemCalls.deleteFile(name);
}

TEST_F(WindowsLayer, AStrayIsRemovedOrToldAtOnce) {
    calls_.sleepMs = CountedSleep;
    calls_.deleteFile = CountedDelete;
    const std::wstring stray = (dir_ / kStray).wstring();
    const fs::path cwd = fs::current_path();
    struct Case {
        bool readOnly;
        bool relative;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.readOnly ? "read-only" : "writable") +
                     (c.relative ? ", relative" : ""));
        Put("a.img", "original");
        Put(kStray, "left by a killed run");
        ::SetFileAttributesW(stray.c_str(), c.readOnly ? FILE_ATTRIBUTE_READONLY : 0);
        gSleeps = 0;
        gStrayDeletes = 0;
        fs::current_path(dir_);
        const Error error = Fix(c.relative ? "a.img" : P("a.img"));
        fs::current_path(cwd);
        EXPECT_TRUE(error.ok()) << "step " << static_cast<int>(error.step);
        EXPECT_EQ(error.strays, c.readOnly ? 1 : 0);
        EXPECT_EQ(gStrayDeletes, 1);
        EXPECT_EQ(gSleeps, 0);
        EXPECT_EQ(Get("a.img"), "updated");
        EXPECT_EQ(Names(), (c.readOnly ? std::vector<std::string>{"a.img", kStray, "a.img.bak"}
                                       : std::vector<std::string>{"a.img", "a.img.bak"}));
        ::SetFileAttributesW(stray.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove(dir_ / kStray);
    }
}

// Windows takes a path of MAX_PATH characters or more only marked as long ("\\?\"), and gives
// it as the final path; a system that cannot give such a final path says the name is too long.
bool UnmarkedLong(const wchar_t* name) {
    return std::wcslen(name) >= MAX_PATH && std::wcsncmp(name, L"\\\\?\\", 4) != 0;
}
HANDLE LongCreate(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (UnmarkedLong(name)) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return file_replace::kSystemCalls.createFile(name, access, share, disposition, flags);
}
DWORD LongAttributes(const wchar_t* name) {
    if (UnmarkedLong(name)) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return file_replace::kSystemCalls.getFileAttributes(name);
}
BOOL LongMove(const wchar_t* from, const wchar_t* to, DWORD flags) {
    if (UnmarkedLong(from) || UnmarkedLong(to)) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return file_replace::kSystemCalls.moveFile(from, to, flags);
}
BOOL LongDelete(const wchar_t* name) {
    if (UnmarkedLong(name)) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return file_replace::kSystemCalls.deleteFile(name);
}
void LongList(const wchar_t* pattern, void (*visit)(const char* name, void* context),
              void* context) {
    if (!UnmarkedLong(pattern)) {
        file_replace::kSystemCalls.listDir(pattern, visit, context);
    }
}
// The final path as Windows gives it where the system does not: the drive and the path on it.
DWORD LongFinalPath(HANDLE handle, wchar_t* path, DWORD size) {
    if (const DWORD n = file_replace::kSystemCalls.finalPath(handle, path, size); n != 0) {
        return n;
    }
    alignas(FILE_NAME_INFO) char bytes[sizeof(FILE_NAME_INFO) + 8192];
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(bytes);
    if (!::GetFileInformationByHandleEx(handle, FileNameInfo, info, sizeof bytes)) {
        return 0;
    }
    const std::wstring full = fs::temp_directory_path().root_name().wstring() +
                              std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
    if (full.size() >= size) {
        return static_cast<DWORD>(full.size() + 1);
    }
    std::wmemcpy(path, full.c_str(), full.size() + 1);
    return static_cast<DWORD>(full.size());
}

// The names in `dir`, a path past MAX_PATH, which the standard library cannot list.
std::vector<std::string> LongNames(const fs::path& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((L"\\\\?\\" + dir.wstring() + L"\\*").c_str(), &found);
    for (bool more = search != INVALID_HANDLE_VALUE; more; more = ::FindNextFileW(search, &found)) {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(fs::path(name).u8string());
        }
    }
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WindowsLayer, APathPastMaxPathIsTakenOrSaidTooLong) {
    fs::path deep = dir_;
    for (const char letter : {'a', 'b', 'c'}) {
        deep /= std::string(100, letter);
    }
    fs::create_directories(deep);
    // The standard library cannot remove what is past MAX_PATH.
    struct Removed {
        fs::path top, deep;
        ~Removed() {
            for (const char* name : {"a.img", "a.img.bak"}) {
                ::DeleteFileW((L"\\\\?\\" + (deep / name).wstring()).c_str());
            }
            for (fs::path at = deep; at != top; at = at.parent_path()) {
                ::RemoveDirectoryW((L"\\\\?\\" + at.wstring()).c_str());
            }
        }
    } removed{dir_, deep};
    const std::string image = (deep / "a.img").u8string();
    ASSERT_GT(image.size(), std::size_t{MAX_PATH});
    calls_.createFile = LongCreate;
    calls_.getFileAttributes = LongAttributes;
    calls_.moveFile = LongMove;
    calls_.deleteFile = LongDelete;
    calls_.listDir = LongList;
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "final path given" : "final path as this system gives it");
        calls_.finalPath = windows ? LongFinalPath : file_replace::kSystemCalls.finalPath;
        std::ofstream(deep / "a.img", std::ios::binary) << "original";
        std::ofstream(deep / "a.img.bak", std::ios::binary) << "older";
        const Error error = Fix(image);
        if (windows || error.ok()) {
            EXPECT_TRUE(error.ok())
                << "step " << static_cast<int>(error.step) << ", code " << error.code;
            EXPECT_EQ(Bytes(deep / "a.img"), "updated");
            EXPECT_EQ(Bytes(deep / "a.img.bak"), "original");
        } else {
            EXPECT_EQ(error.step, Step::kLock);
            EXPECT_EQ(error.code, ERROR_FILENAME_EXCED_RANGE);
            EXPECT_EQ(Bytes(deep / "a.img"), "original");
            EXPECT_EQ(Bytes(deep / "a.img.bak"), "older");
        }
        EXPECT_TRUE(Output(image).ok());
        EXPECT_EQ(Bytes(deep / "a.img"), "new");
        EXPECT_EQ(LongNames(deep), (std::vector<std::string>{"a.img", "a.img.bak"}));
    }
}

// What is no file on a disk (a pipe, reached by a name no device name check sees) is refused
// before anything is read or written.
TEST_F(WindowsLayer, WhatIsNoFileOnADiskIsRefused) {
    const std::wstring pipe =
        L"\\\\.\\pipe\\file_replace." + std::to_wstring(::GetCurrentProcessId());
    for (const Access access : {Access::kRead, Access::kChange, Access::kOutput}) {
        const HANDLE server = ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                                 PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
        Target target;
        const Error error = file_replace::Open(fs::path(pipe).u8string().c_str(), access, &target);
        ::CloseHandle(server);
        EXPECT_EQ(error.step, Step::kNotRegular);
        EXPECT_EQ(error.code, 0);
    }
}

// A second name of the file is counted (permatool warns that it keeps the old bytes).
TEST_F(WindowsLayer, TheFilesOtherNamesAreCounted) {
    Put("a.img", "original");
    ASSERT_TRUE(::CreateHardLinkW((dir_ / "other.img").wstring().c_str(),
                                  (dir_ / "a.img").wstring().c_str(), nullptr));
    Target target;
    ASSERT_TRUE(file_replace::Open(P("a.img").c_str(), Access::kRead, &target).ok());
    EXPECT_EQ(target.links(), 2u);
}

// Sizes and file indexes are two words each: a file of 4 GiB or more keeps its size, and two
// files whose indexes differ only in the high word are two files.
BOOL WideInfo(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
    if (!file_replace::kSystemCalls.getFileInformation(handle, info)) {
        return FALSE;
    }
    info->nFileSizeHigh = 1;
    info->nFileIndexHigh = info->nFileIndexLow;
    info->nFileIndexLow = 7;
    return TRUE;
}

TEST_F(WindowsLayer, SizesAndIdentitiesKeepTheirHighWords) {
    calls_.getFileInformation = WideInfo;
    Put("a.img", "original");
    Put("a.img.bak", "older");
    Target target;
    ASSERT_TRUE(file_replace::Open(P("a.img").c_str(), Access::kRead, &target).ok());
    EXPECT_EQ(target.size(), (std::uint64_t{1} << 32) + 8);
    Target locked;
    const Error error = file_replace::OpenLocked(P("a.img").c_str(), 0, &locked);
    EXPECT_TRUE(error.ok()) << "step " << static_cast<int>(error.step);
}

// A reason outside the known list reads as the system words it, without its closing ".\r\n".
TEST(WindowsReasons, AreTheSystemsTextWithoutItsEnd) {
    for (const DWORD code :
         {DWORD{ERROR_INVALID_NAME}, DWORD{ERROR_MORE_DATA}, DWORD{ERROR_WRITE_FAULT}}) {
        SCOPED_TRACE(code);
        char system[512] = {};
        const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                         nullptr, code, 0, system, sizeof system, nullptr);
        ASSERT_GT(n, 0u);
        std::string expected(system, n);
        while (!expected.empty() && std::strchr("\r\n .", expected.back()) != nullptr) {
            expected.pop_back();
        }
        char text[256];
        std::fill(std::begin(text), std::end(text), 'x');
        file_replace::DescribeCode(static_cast<int>(code), text, sizeof text);
        EXPECT_EQ(std::string(text), expected);
    }
}

// The final path: a failure to give it is reported as itself; one too long for the lock's
// names is refused at once, without waiting for the lock.
DWORD gFinalPathLength = 0;  // 0: the call fails
DWORD GivenFinalPath(HANDLE, wchar_t* path, DWORD size) {
    if (gFinalPathLength == 0) {
        ::SetLastError(ERROR_WRITE_FAULT);
        return 0;
    }
    if (gFinalPathLength >= size) {
        std::wmemcpy(path, L"C:\\a", 5);  // what the buffer held: no path given
        return gFinalPathLength + 1;
    }
    std::wstring text = L"C:\\" + std::wstring(gFinalPathLength - 3, L'a');
    std::wmemcpy(path, text.c_str(), text.size() + 1);
    return gFinalPathLength;
}

TEST_F(WindowsLayer, AFinalPathThatCannotBeHadIsSaidAtOnce) {
    calls_.finalPath = GivenFinalPath;
    calls_.sleepMs = CountedSleep;
    Put("a.img", "original");
    struct Case {
        DWORD length;
        int code;
    };
    const int tooLong = ERROR_FILENAME_EXCED_RANGE;
    for (const Case c : {Case{0, ERROR_WRITE_FAULT}, Case{4093, tooLong}, Case{4096, tooLong},
                         Case{5000, tooLong}}) {
        SCOPED_TRACE(c.length);
        gFinalPathLength = c.length;
        gSleeps = 0;
        const Error error = Fix("", 3000);
        EXPECT_EQ(error.step, Step::kLock);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(gSleeps, 0);
        EXPECT_EQ(Names(), std::vector<std::string>{"a.img"});
    }
}

// Another run's lock met while it is made or released: its mark not yet on it, there to
// create and gone to open, or being deleted by its last holder. Each is waited for, never
// called a file in the way.
struct LockMoment {
    const char* what;
    int unmarkedLooks;  // looks at the lock that find it without its mark
    DWORD create;       // the failure of one attempt to create it, 0 for none
    DWORD open;         // then the failure of one attempt to open it, 0 for none
    bool locked;        // one attempt to lock it finds another run's lock
};
const LockMoment* gMoment = nullptr;
int gUnmarked = 0;
bool gCreateFailed = false, gOpenFailed = false, gLockFailed = false;

bool IsLock(const wchar_t* name) {
    return fs::path(name).extension() == ".lck";
}
DWORD MomentAttributes(const wchar_t* name) {
    if (IsLock(name) && gUnmarked < gMoment->unmarkedLooks) {
        ++gUnmarked;
        return FILE_ATTRIBUTE_ARCHIVE;
    }
    return file_replace::kSystemCalls.getFileAttributes(name);
}
HANDLE MomentCreate(const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags) {
    if (IsLock(name) && disposition == CREATE_NEW && gMoment->create != 0 && !gCreateFailed) {
        gCreateFailed = true;
        ::SetLastError(gMoment->create);
        return INVALID_HANDLE_VALUE;
    }
    if (IsLock(name) && disposition == OPEN_EXISTING && gMoment->open != 0 && !gOpenFailed) {
        gOpenFailed = true;
        ::SetLastError(gMoment->open);
        return INVALID_HANDLE_VALUE;
    }
    return file_replace::kSystemCalls.createFile(name, access, share, disposition, flags);
}
BOOL MomentLock(HANDLE handle) {
    if (gMoment->locked && !gLockFailed) {
        gLockFailed = true;
        ::SetLastError(ERROR_LOCK_VIOLATION);
        return FALSE;
    }
    return file_replace::kSystemCalls.lockFile(handle);
}

TEST_F(WindowsLayer, AnotherRunsLockMadeOrReleasedIsWaitedFor) {
    calls_.getFileAttributes = MomentAttributes;
    calls_.createFile = MomentCreate;
    calls_.lockFile = MomentLock;
    const LockMoment moments[] = {
        {"its mark shown late", 5, 0, 0, false},
        {"deleted by its last holder", 0, ERROR_ACCESS_DENIED, 0, false},
        {"there, then being deleted", 0, ERROR_FILE_EXISTS, ERROR_ACCESS_DENIED, false},
        {"there, then gone", 0, ERROR_FILE_EXISTS, ERROR_FILE_NOT_FOUND, false},
        {"held by another run", 0, 0, 0, true},
    };
    for (const LockMoment& moment : moments) {
        SCOPED_TRACE(moment.what);
        gMoment = &moment;
        gUnmarked = 0;
        gCreateFailed = gOpenFailed = gLockFailed = false;
        Put("a.img", "original");
        const Error error = Fix("", 3000);
        EXPECT_TRUE(error.ok()) << "step " << static_cast<int>(error.step) << ", code "
                                << error.code << ", " << error.name;
        EXPECT_EQ(Get("a.img"), "updated");
        EXPECT_EQ(Names(), (std::vector<std::string>{"a.img", "a.img.bak"}));
        fs::remove(dir_ / "a.img.bak");
    }
}

}  // namespace
