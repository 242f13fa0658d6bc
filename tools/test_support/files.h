// Whole files read and written as bytes, with no line-end translation.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace program_test {

// The bytes of the file at `path`; empty if it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Makes the file at `path` hold exactly `bytes`; fails the test if it cannot.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The names (UTF-8) in directory `dir`, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& dir);

#ifdef _WIN32
// The short (8.3) name Windows gives the file at `path`, or "" when it gives none.
std::string ShortName(const std::filesystem::path& path);
#endif

}  // namespace program_test
