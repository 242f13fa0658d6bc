// The command-line temperature argument.
#pragma once

namespace hypso {

// Reads `text` as a decimal integer (leading blanks, optional sign, digits up
// to the first non-digit; no digits reads as 0). Returns false when the value
// lies outside 0..40, overflow included; *tempC is then unspecified.
bool ParseTemperatureC(const char* text, int* tempC);

}  // namespace hypso
