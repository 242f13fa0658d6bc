// Failures only a POSIX host can stage.
#include <gtest/gtest.h>

#include <filesystem>

#include "hypso_run.h"

namespace {

class HypsoPosix : public hypso_test::HypsoDir {};

// A full disk: the writes fail once the buffer is flushed.
TEST_F(HypsoPosix, FullDiskIsAFailure) {
    std::filesystem::create_symlink("/dev/full", dir() / "hypso15.txt");
    const auto run = Hypso("");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Error writing output file hypso15.txt");
    EXPECT_TRUE(Files().empty());
}

}  // namespace
