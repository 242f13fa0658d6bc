// Writing a fuzzer's seed directory: each seed a file of its own, named for what it holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace perma_fuzz {

using Bytes = std::vector<std::uint8_t>;

struct Seed {
    std::string name;
    Bytes bytes;
};

// Writes every seed into `dir`; false, with the reason on stderr, when one cannot be written.
inline bool WriteSeeds(const std::string& dir, const std::vector<Seed>& seeds) {
    for (const Seed& seed : seeds) {
        const std::string path = dir + "/" + seed.name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) {
            std::perror(path.c_str());
            return false;
        }
        const bool written =
            std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), f) == seed.bytes.size();
        if (std::fclose(f) != 0 || !written) {
            std::fprintf(stderr, "%s: write failed\n", path.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace perma_fuzz
