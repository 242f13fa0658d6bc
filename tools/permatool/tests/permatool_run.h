// Runs the permatool program in a fresh directory of its own, on image files made with the
// store itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace permatool_test {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kImageSize = 909;
constexpr std::size_t kDumpImageAt = 0x4004;

// Images written through CPerma in this process's backup memory.
Bytes FactoryImage();
Bytes FlightsImage();      // a few flights logged, see the .cpp
Bytes BadChecksumImage();  // FlightsImage with its checksum byte off by one
Bytes OutOfRangeImage();   // settings stored outside their read ranges
// `size` random bytes with `image` at 0x4004.
Bytes Dump(const Bytes& image, std::size_t size = 0x10000);

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class PermatoolDir : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs permatool with `args` (quoted where needed) inside dir(); `prefix` is shell text
    // run first in the same shell, such as a lowered limit.
    RunResult Permatool(const std::string& args, const std::string& prefix = "");

    const std::filesystem::path& dir() const { return dir_; }
    void Write(const std::string& name, const Bytes& bytes) const;
    Bytes Read(const std::string& name) const;
    std::vector<std::string> Files() const;  // names in dir(), sorted

  private:
    std::filesystem::path root_;
    std::filesystem::path dir_;
};

// Splits text into lines ended by `eol`; fails the test if the last line has none.
std::vector<std::string> Lines(const std::string& text, const std::string& eol = "\n");

}  // namespace permatool_test
