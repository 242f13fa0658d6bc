// Runs the hypso program in a fresh directory of its own and checks the table files it leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program_dir.h"

namespace hypso_test {

using program_test::kEol;
using program_test::RunResult;

class HypsoDir : public program_test::ProgramDir {
  protected:
    HypsoDir() : ProgramDir(HYPSO_PROGRAM) {}

    // Runs hypso with `args` (already quoted where needed) inside dir().
    RunResult Hypso(const std::string& args) { return Run(args); }

    // The lines of file `name` in dir(); false unless every line ends in kEol.
    bool ReadLines(const std::string& name, std::vector<std::string>* lines) const {
        return program_test::SplitLines(Read(name), kEol, lines);
    }

    static std::string TableName(int tempC);  // "hypsoNN.txt"
};

// 64-bit FNV-1a of the lines joined with "\n", whatever the platform's line end.
std::uint64_t LinesDigest(const std::vector<std::string>& lines);

// The header every table file starts with, one entry per line.
extern const std::vector<std::string> kHeaderLines;

// Checks every line of a table file for `tempC` against the format, with the
// entries as the numeric core computes them.
void ExpectTableFile(const std::vector<std::string>& lines, int tempC);

}  // namespace hypso_test
