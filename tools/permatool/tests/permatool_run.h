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

// Text-mode line end of the platform the program was built for.
#ifdef _WIN32
inline const std::string kEol = "\r\n";
#else
inline const std::string kEol = "\n";
#endif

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

// How to start the program; all but the default are POSIX shell only.
struct RunOptions {
    std::string prefix;       // shell text run first, such as a lowered limit
    std::string launcher;     // command that starts the program, such as setpriv
    bool fullStdout = false;  // standard output is /dev/full
};

class PermatoolDir : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs permatool with `args` (quoted with Arg where needed) inside dir(). Safe to call
    // from several threads at once.
    RunResult Permatool(const std::string& args, const RunOptions& options = {});

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& dir() const { return dir_; }
    // Names are UTF-8, relative to dir().
    std::filesystem::path PathOf(const std::string& name) const;
    void Write(const std::string& name, const Bytes& bytes) const;
    Bytes Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    std::vector<std::string> Files() const;  // names in dir(), sorted

  private:
    std::filesystem::path root_;
    std::filesystem::path dir_;
};

// One argument, quoted for the shell the runner uses.
std::string Arg(const std::string& text);

// Splits text into lines ended by `eol`; fails the test if the last line has none.
std::vector<std::string> Lines(const std::string& text, const std::string& eol = kEol);

}  // namespace permatool_test
