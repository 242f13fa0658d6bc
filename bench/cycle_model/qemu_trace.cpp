/*
 * Turns the text log into one Step per call of Next. A Trace line starts an entry and gives its
 * pc, the register lines fill it through ReadRegisters, and the PSR line completes it and ends the
 * call. Other lines are passed over, so the next call carries on right after a finished entry.
 */
#include "qemu_trace.h"

#include <cstdlib>
#include <string>

namespace cycle_model {

namespace {

// "R00=00000000 R01=40800977 R02=00000000 R03=00000000": four registers a line.
void ReadRegisters(const std::string& line, Step& step) {
    for (std::size_t at = line.find('R'); at != std::string::npos; at = line.find('R', at + 1)) {
        // A register takes 12 characters: R, two digits, = and eight hex digits. The length test
        // comes first, so line[at + 3] stays inside the line.
        if (at + 12 > line.size() || line[at + 3] != '=') {
            continue;
        }
        const int index = std::atoi(line.substr(at + 1, 2).c_str());
        if (index >= 0 && index < 16) {
            step.r[index] = static_cast<std::uint32_t>(
                std::strtoul(line.substr(at + 4, 8).c_str(), nullptr, 16));
        }
    }
}

}  // namespace

bool TraceReader::Next(Step& step) {
    constexpr std::uint32_t kThumbBit = 1u << 5;  // CPSR.T
    std::string line;
    bool inEntry = false;
    while (std::getline(in_, line)) {
        if (line.compare(0, 6, "Trace ") == 0) {
            // "Trace 0: 0x7f10ddc000c0 [00000480/00008234/00000000/00000201] symbol"
            const auto open = line.find('[');
            const auto slash = line.find('/', open);
            if (open == std::string::npos || slash == std::string::npos) {
                continue;
            }
            step = Step{};
            step.pc = static_cast<std::uint32_t>(
                std::strtoul(line.substr(slash + 1, 8).c_str(), nullptr, 16));
            inEntry = true;
        } else if (inEntry && line.compare(0, 1, "R") == 0) {
            ReadRegisters(line, step);
        } else if (inEntry && line.compare(0, 4, "PSR=") == 0) {
            const auto psr = std::strtoul(line.substr(4, 8).c_str(), nullptr, 16);
            step.thumb = (psr & kThumbBit) != 0;
            step.r[15] = step.pc;
            return true;
        }
    }
    // An entry cut off before its PSR line is not returned, though step may already hold part of
    // it.
    return false;
}

}  // namespace cycle_model
