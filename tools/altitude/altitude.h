// Pressure-to-altitude grid and the barometric formula behind every table entry.
#pragma once

namespace hypso {

inline constexpr int kNumTables = 40;     // NUM_PZLUTS
inline constexpr int kTableEntries = 75;  // PZLUT_ENTRIES
inline constexpr int kPaInit = 102860;    // PA_INIT: pressure of entry 0
inline constexpr int kPaDelta = 1024;     // PA_DELTA: pressure step between entries
inline constexpr int kPRefFirstPa = 100325;
inline constexpr int kPRefStepPa = 50;

inline constexpr int kTempMinC = 0;
inline constexpr int kTempMaxC = 40;
inline constexpr int kTempDefaultC = 15;

// Sea-level reference pressure of table `table`.
constexpr int PRefPa(int table) {
    return kPRefFirstPa + kPRefStepPa * table;
}

// Pressure of entry `entry` of any table.
constexpr int EntryPa(int entry) {
    return kPaInit - kPaDelta * entry;
}

// Sea-level temperature in kelvin, held as a float like the firmware's tables assume.
float SeaLevelKelvin(int tempC);

// (p / pRef) ^ 0.190275 for entry `entry` under reference pressure pRefPa.
double PressurePower(int pRefPa, int entry);

// Altitude in centimetres from that power.
int AltitudeFromPowerCm(double power, float t0K);

// Altitude in centimetres of entry `entry` under reference pressure pRefPa.
int AltitudeCm(int pRefPa, int entry, float t0K);

}  // namespace hypso
