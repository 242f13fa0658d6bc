#include "temperature.h"

#include <cstdlib>

#include "altitude.h"

namespace hypso {

bool ParseTemperatureC(const char* text, int* tempC) {
    // strtol saturates on overflow, so digits that do not fit land out of range
    // instead of wrapping back into it.
    const long value = std::strtol(text, nullptr, 10);
    if (value < kTempMinC || value > kTempMaxC) {
        return false;
    }
    *tempC = static_cast<int>(value);
    return true;
}

}  // namespace hypso
