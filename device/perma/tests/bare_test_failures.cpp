// The bare-metal runner must report a failing case: this program fails on purpose, and its
// tests expect a non-zero exit status and the failures counted in the closing line.
#include "bare_test.h"

namespace {
bool gPastFailedAssert = false;
}  // namespace

TEST(Runner, FailingExpect) {
    EXPECT_EQ(1 + 1, 3);
}

TEST(Runner, PassingCase) {
    EXPECT_EQ(2, 2);
}

TEST(Runner, FailingAssertEndsTheCase) {
    ASSERT_TRUE(1 > 2);
    gPastFailedAssert = true;
}

TEST(Runner, NothingRanPastTheFailedAssert) {
    EXPECT_TRUE(!gPastFailedAssert);
}

int main() {
    return bare_test::RunAll() == 0 ? 0 : 1;
}
