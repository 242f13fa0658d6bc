// How far the selected altitude table moves the altitude the instrument shows, worked out
// from the tables hypso writes. The image stores no temperature, so the shift is given for
// the temperature hypso makes its tables for by default.
#pragma once

namespace permatool {

// The table of the nominal sea-level pressure, against which a choice is measured.
constexpr int kNominalTable = 20;
int NominalPressurePa();
int ShiftTemperatureC();

// Sea-level reference pressure of table `table`.
int ReferencePressurePa(int table);

// Altitude under table `table` minus that under kNominalTable, at NominalPressurePa() and
// ShiftTemperatureC(), each read from the table entries as the firmware reads them (linearly
// between the two entries around the pressure).
double AltitudeShiftCm(int table);

}  // namespace permatool
