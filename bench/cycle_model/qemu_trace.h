// Reads the log of `qemu-arm -singlestep -d exec,cpu,nochain`: one entry per executed
// instruction, with the registers as they were before it ran.
#pragma once

#include <array>
#include <cstdint>
#include <istream>

namespace cycle_model {

struct Step {
    std::uint32_t pc = 0;
    std::array<std::uint32_t, 16> r{};  // r[13] sp, r[14] lr, r[15] pc
    bool thumb = false;
};

class TraceReader {
  public:
    explicit TraceReader(std::istream& in) : in_(in) {}
    // The next instruction executed; false at the end of the log.
    bool Next(Step& step);

  private:
    std::istream& in_;
};

}  // namespace cycle_model
