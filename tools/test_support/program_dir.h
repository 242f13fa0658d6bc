// Fixture for running a built program: every test gets a fresh directory of its own to run
// it in and to read back what it left there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "lines.h"
#include "run_program.h"

namespace program_test {

class ProgramDir : public testing::Test {
  protected:
    // `program` is the built program's path as the runner must name it.
    explicit ProgramDir(std::string program) : program_(std::move(program)) {}

    void SetUp() override;
    void TearDown() override;

    // Runs the program with `args` (quoted with Arg where needed) inside dir(). Safe to call
    // from several threads at once.
    RunResult Run(const std::string& args, const RunOptions& options = {}) const;

    // The test's private directory, and dir() inside it, where the program runs: only what
    // the program and the test put there is in dir().
    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& dir() const { return dir_; }

    // Names are UTF-8, relative to dir().
    std::filesystem::path PathOf(const std::string& name) const;
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& bytes) const;
    bool Exists(const std::string& name) const;  // links not followed
    std::vector<std::string> Files() const;      // names in dir(), sorted

  private:
    std::string program_;
    std::filesystem::path root_;
    std::filesystem::path dir_;
};

}  // namespace program_test
