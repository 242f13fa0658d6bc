// The table text for one temperature on standard output, which semihosting carries to
// the host: built against the device's C library, it shows what that library's maths
// makes of the tables. No file is written here; the host's hypso writes those.
#include <cstdio>

#include "altitude.h"
#include "table_text.h"
#include "temperature.h"

int main(int argc, char* argv[]) {
    int tempC = hypso::kTempDefaultC;
    if (argc > 1 && !hypso::ParseTemperatureC(argv[1], &tempC)) {
        return 1;
    }
    hypso::TableText text;
    hypso::FormatTableText(hypso::SeaLevelKelvin(tempC), hypso::LineEnd::kLf, &text);
    const bool written = std::fwrite(text.bytes, 1, text.size, stdout) == text.size;
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
