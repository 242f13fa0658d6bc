/*
 * Gives each test a new root directory with a work directory inside, runs the program there and
 * removes both afterwards; SetUp must come before the other methods, which rely on its paths.
 */
#include "program_dir.h"

#include <random>

namespace fs = std::filesystem;

namespace program_test {

void ProgramDir::SetUp() {
    // A directory nobody else has: leftovers would pass for the program's output.
    const std::string prefix = fs::u8path(program_).stem().u8string() + "-test-";
    std::random_device seed;
    do {
        // create_directory returns false for a directory that already exists, so another number is
        // drawn.
        root_ = fs::temp_directory_path() / (prefix + std::to_string(seed()));
    } while (!fs::create_directory(root_));
    // The captured output files go to root_, which keeps them out of Files().
    dir_ = root_ / "work";
    fs::create_directory(dir_);
}

void ProgramDir::TearDown() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

RunResult ProgramDir::Run(const std::string& args, const RunOptions& options) const {
    return RunProgram(program_, dir_, args, root_, options);
}

fs::path ProgramDir::PathOf(const std::string& name) const {
    return dir_ / fs::u8path(name);
}

std::string ProgramDir::Read(const std::string& name) const {
    return ReadFile(PathOf(name));
}

void ProgramDir::Write(const std::string& name, const std::string& bytes) const {
    WriteFile(PathOf(name), bytes);
}

bool ProgramDir::Exists(const std::string& name) const {
    std::error_code ignored;
    // symlink_status looks at the link itself, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(PathOf(name), ignored));
}

std::vector<std::string> ProgramDir::Files() const {
    return FileNames(dir_);
}

}  // namespace program_test
