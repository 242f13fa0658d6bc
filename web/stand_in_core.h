// Temporary stand-in for permatool's core until it lands: the call on a file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stand_in {

struct Reply {
    int status = 0;
    std::string out;
    std::string err;
    std::vector<std::uint8_t> bytes;  // the new file, empty when unchanged
};

Reply Call(const std::vector<std::uint8_t>& file, const std::vector<std::string>& args);

}  // namespace stand_in
