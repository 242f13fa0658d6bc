/*
 * Reads and writes whole files in binary mode and lists a directory, so that tests can compare
 * exact bytes and names.
 */
#include "files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace program_test {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE returns from the function on failure, which is why it must return void.
    ASSERT_TRUE(file.good()) << path.u8string();
}

std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().u8string());
    }
    // Directory iteration has no specified order, so unsorted names could not be compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace program_test
