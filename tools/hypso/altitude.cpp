#include "altitude.h"

#include <cmath>

namespace hypso {

namespace {
constexpr double kKelvinOffset = 273.15;
constexpr double kExponent = 0.190275;
constexpr double kCmPerM = 100.0;
constexpr double kLapseRateKPerM = 0.0065;
constexpr double kRoundHalf = 0.5;
}  // namespace

float SeaLevelKelvin(int tempC) {
    return static_cast<float>(tempC + kKelvinOffset);
}

// Every step is a separate double operation; the two float roundings and the
// truncation toward zero are part of the published tables.
int AltitudeCm(int pRefPa, int entry, float t0K) {
    const double r = static_cast<double>(EntryPa(entry)) / static_cast<double>(pRefPa);
    const double q = std::pow(r, kExponent);
    const double x = ((1.0 - q) * kCmPerM * static_cast<double>(t0K)) / kLapseRateKPerM;
    const float y = static_cast<float>(x);
    return static_cast<int>(static_cast<double>(y) + kRoundHalf);
}

}  // namespace hypso
