// Runs the hypso program in a fresh directory of its own and collects what it left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hypso_test {

// Text-mode line end of the platform the program was built for.
#ifdef _WIN32
inline const std::string kEol = "\r\n";
#else
inline const std::string kEol = "\n";
#endif

struct RunResult {
    int status = -1;
    std::string out;  // standard output
};

class HypsoDir : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs hypso with `args` (already quoted where needed) inside dir().
    RunResult Hypso(const std::string& args);

    const std::filesystem::path& dir() const { return dir_; }
    std::vector<std::string> Files() const;  // names in dir(), sorted
    std::string Read(const std::string& name) const;
    // The lines of file `name` in dir(); false unless every line ends in kEol.
    bool ReadLines(const std::string& name, std::vector<std::string>* lines) const;

    static std::string TableName(int tempC);  // "hypsoNN.txt"

  private:
    std::filesystem::path root_;
    std::filesystem::path dir_;
};

// Splits text into lines, requiring kEol after every line, the last included.
// Returns false if the text does not end in kEol.
bool SplitLines(const std::string& text, std::vector<std::string>* lines);

// 64-bit FNV-1a of the lines joined with "\n", whatever the platform's line end.
std::uint64_t LinesDigest(const std::vector<std::string>& lines);

// The header every table file starts with, one entry per line.
extern const std::vector<std::string> kHeaderLines;

// Checks every line of a table file for `tempC` against the format, with the
// entries as the numeric core computes them.
void ExpectTableFile(const std::vector<std::string>& lines, int tempC);

}  // namespace hypso_test
