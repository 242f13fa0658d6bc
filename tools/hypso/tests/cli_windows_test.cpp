// Failures only Windows can stage: a file another program holds open. (A read-only
// file cannot be staged under wine run as root, which opens it for writing anyway.)
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "hypso_run.h"

namespace {

class HypsoWindows : public hypso_test::HypsoDir {
  protected:
    void WriteOld() { Write("hypso15.txt", kOld); }
    HANDLE Hold(DWORD share) {
        return CreateFileW((dir() / "hypso15.txt").wstring().c_str(), GENERIC_READ, share, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    const std::string kOld = "old tables\r\n";
};

// Held open by another program: refused up front when it shares nothing; when
// it shares writing but not deletion, the replace fails and the old file stays whole.
TEST_F(HypsoWindows, FileHeldOpenIsKept) {
    struct Case {
        const char* what;
        DWORD share;
        const char* out;
    };
    const Case cases[] = {
        {"no sharing", 0, "Error opening output file hypso15.txt"},
        {"read and write shared", FILE_SHARE_READ | FILE_SHARE_WRITE,
         "Error writing output file hypso15.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteOld();
        const HANDLE held = Hold(c.share);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const auto run = Hypso("");
        CloseHandle(held);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(Files(), std::vector<std::string>{"hypso15.txt"});
        EXPECT_EQ(Read("hypso15.txt"), kOld);
    }
}

}  // namespace
