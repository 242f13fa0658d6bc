// The layer on Windows, a rename made to meet another program holding the file for a
// moment (a reader beside a fix, another run): retried briefly, never a failure unless it
// lasts, and nothing left when it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_replace.h"
#include "sys_calls.h"

namespace {

namespace fs = std::filesystem;
using file_replace::Access;
using file_replace::Error;
using file_replace::Step;
using file_replace::Target;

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

void NoSleep(DWORD) {}

class WindowsLayer : public testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() / ("file_replace." + std::to_string(::GetCurrentProcessId()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        calls_ = file_replace::kSystemCalls;
        calls_.moveFile = BusyMove;
        calls_.sleep = NoSleep;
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
    std::string Get(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().u8string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    Error Fix() {
        Target target;
        Error error = file_replace::OpenLocked(P("a.img").c_str(), 0, &target);
        if (!error.ok()) {
            return error;
        }
        std::string original(static_cast<std::size_t>(target.size), '\0');
        std::size_t got = 0;
        error = file_replace::ReadUpTo(target, original.data(), original.size(), &got);
        return error.ok()
                   ? file_replace::ReplaceKeepingBackup(&target, original.data(), got, "updated", 7)
                   : error;
    }
    Error Output() {
        Target target;
        const Error error = file_replace::Open(P("a.img").c_str(), Access::kOutput, &target);
        return error.ok() ? file_replace::Replace(&target, "new", 3) : error;
    }

    fs::path dir_;
    file_replace::SysCalls calls_{};
};

TEST_F(WindowsLayer, AMomentarySharingViolationIsWaitedOut) {
    for (const bool backup : {true, false}) {
        Put("a.img", "original");
        Put("a.img.bak", "older");
        gBusyMoves = 5;
        EXPECT_TRUE((backup ? Fix() : Output()).ok());
        EXPECT_EQ(Get("a.img"), backup ? "updated" : "new");
        EXPECT_GT(gMoves, 5);
        if (backup) {
            EXPECT_EQ(Get("a.img.bak"), "original");
        }
        EXPECT_EQ(Names(), (std::vector<std::string>{"a.img", "a.img.bak"}));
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

}  // namespace
