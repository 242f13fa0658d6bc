// Runs the permatool program in a fresh directory of its own, on image files made with the
// store itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program_dir.h"
#include "test_images.h"

namespace permatool_test {

using program_test::Arg;
using program_test::kEol;
using program_test::Lines;
using program_test::RunOptions;
using program_test::RunResult;

class PermatoolDir : public program_test::ProgramDir {
  protected:
    PermatoolDir() : ProgramDir(PERMATOOL_PROGRAM) {}

    // Runs permatool with `args` (quoted with Arg where needed) inside dir(). Safe to call
    // from several threads at once.
    RunResult Permatool(const std::string& args, const RunOptions& options = {}) const {
        return Run(args, options);
    }

    // Images are bytes; names are UTF-8, relative to dir().
    void Write(const std::string& name, const Bytes& bytes) const {
        ProgramDir::Write(name, std::string(bytes.begin(), bytes.end()));
    }
    Bytes Read(const std::string& name) const {
        const std::string bytes = ProgramDir::Read(name);
        return Bytes(bytes.begin(), bytes.end());
    }
};

}  // namespace permatool_test
