// The tables hypso writes for one temperature, made by hypso's own code, and the barometric
// formula they sample, in double precision with the tables' float T0.
#pragma once

#include <cmath>

#include "altitude.h"
#include "hypso_tables.h"

namespace hypso_altitude_test {

inline constexpr int kTempMinC = hypso::kTempMinC;
inline constexpr int kTempMaxC = hypso::kTempMaxC;
inline constexpr int kLastPa = hypso::EntryPa(PZLUT_ENTRIES - 1);  // 27084

struct Tables {
    int rows[NUM_PZLUTS][PZLUT_ENTRIES];
};

inline void MakeTables(int tempC, Tables* tables) {
    const float t0K = hypso::SeaLevelKelvin(tempC);
    for (int sel = 0; sel < NUM_PZLUTS; ++sel) {
        for (int entry = 0; entry < PZLUT_ENTRIES; ++entry) {
            tables->rows[sel][entry] = hypso::AltitudeCm(hypso::PRefPa(sel), entry, t0K);
        }
    }
}

// Altitude in cm at pressurePa under table sel's reference pressure, unrounded.
inline double BarometricCm(int pressurePa, int sel, float t0K) {
    constexpr double kExponent = 0.190275;
    constexpr double kCmPerM = 100.0;
    constexpr double kLapseRateKPerM = 0.0065;
    const double power = std::pow(static_cast<double>(pressurePa) / hypso::PRefPa(sel), kExponent);
    return ((1.0 - power) * kCmPerM * static_cast<double>(t0K)) / kLapseRateKPerM;
}

}  // namespace hypso_altitude_test
