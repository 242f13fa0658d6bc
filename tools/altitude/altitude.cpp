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

double PressurePower(int pRefPa, int entry) {
    const double r = static_cast<double>(EntryPa(entry)) / static_cast<double>(pRefPa);
    return std::pow(r, kExponent);
}

// Every step is a separate double operation; the two float roundings and the
// truncation toward zero are part of the published tables.
int AltitudeFromPowerCm(double power, float t0K) {
    const double x = ((1.0 - power) * kCmPerM * static_cast<double>(t0K)) / kLapseRateKPerM;
    const float y = static_cast<float>(x);
    return static_cast<int>(static_cast<double>(y) + kRoundHalf);
}

int AltitudeCm(int pRefPa, int entry, float t0K) {
    return AltitudeFromPowerCm(PressurePower(pRefPa, entry), t0K);
}

}  // namespace hypso
