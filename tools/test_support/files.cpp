/*
 * Small file helpers for tests. Failures surface differently: an unreadable file reads as empty, a
 * failed write fails the test, and a directory that cannot be opened makes the iterator throw.
 */
#include "files.h"

#ifdef _WIN32
#include <windows.h>
#endif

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
    // ASSERT_TRUE needs a void function and returns from this one alone, so the caller runs on
    // after a failure.
    ASSERT_TRUE(file.good()) << path.u8string();
}

std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().u8string());
    }
    // Directory order is unspecified; sorting by bytes makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef _WIN32
std::string ShortName(const fs::path& path) {
    wchar_t shortPath[MAX_PATH];
    const DWORD n = ::GetShortPathNameW(path.wstring().c_str(), shortPath, MAX_PATH);
    const std::string name =
        n > 0 && n < MAX_PATH ? fs::path(shortPath).filename().u8string() : std::string();
    // Windows repeats the long name where no short one exists, so an equal name means none.
    return name == path.filename().u8string() ? "" : name;
}
#endif

}  // namespace program_test
