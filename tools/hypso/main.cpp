// hypso: writes the firmware's pressure-to-altitude tables for one sea-level
// temperature to hypsoNN.txt in the current directory.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "altitude.h"
#include "table_file.h"
#include "temperature.h"

namespace {

const char kHeader[] =
    "// 40 look up tables implicitly converting pressure to altitude in cm.\n"
    "// Each LUT entry is the altitude in cm corresponding to an implicit\n"
    "// pressure value, calculated as [PA_INIT - 1024*index] in Pa.\n"
    "// Each of the 40 tables is calculated for a specific reference sea-level\n"
    "// pressure pRef, which changes depending on local weather conditions.\n"
    "// The user can correct the barometric altitude reading at a known altitude\n"
    "// location by selecting the table that gives the most accurate altitude\n"
    "// reading. The difference between one table and the next is approximately 5m,\n"
    "// Lut 20 has the nominal reference sea level pressure, so the range of\n"
    "// correction possible is about +/-100m.\n"
    "\n"
    "#define NUM_PZLUTS      40\n"
    "#define PZLUT_ENTRIES   75\n"
    "#define PA_INIT         102860\n"
    "#define PA_DELTA        1024\n"
    "\n"
    "const  int gHypso[NUM_PZLUTS][PZLUT_ENTRIES] = {\n";

const char kUsage[] =
    "Usage: hypso [temperature]\n"
    "Writes hypsoNN.txt in the current directory: the firmware's forty pressure-to-altitude\n"
    "tables for the sea-level temperature NN in whole degrees Celsius, 0 to 40 (default 15).\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n";

const char kVersion[] = "hypso " HYPSO_VERSION "\n";

// Room for the whole table file: about 28 KiB of text, line ends included.
constexpr std::size_t kTextBytes = 64 * 1024;

// The table file's text, built in memory and written at once, with the line ends a
// text-mode file has on the platform.
struct Text {
    char bytes[kTextBytes];
    std::size_t size = 0;
    bool overflow = false;

    void Append(const char* format, ...) {
        char piece[4096];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(piece, sizeof piece, format, args);
        va_end(args);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof piece) {
            overflow = true;
            return;
        }
        for (int k = 0; k < n; ++k) {
#ifdef _WIN32
            if (piece[k] == '\n') {
                Put('\r');
            }
#endif
            Put(piece[k]);
        }
    }
    void Put(char c) {
        if (size == kTextBytes) {
            overflow = true;
            return;
        }
        bytes[size++] = c;
    }
};

Text gText;  // too large for the stack of every platform

// Help and version go to standard output; no file is written.
int PrintInfo(const char* text) {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return PrintInfo(kUsage);
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        return PrintInfo(kVersion);
    }
    int tempC = hypso::kTempDefaultC;
    if (argc > 1 && !hypso::ParseTemperatureC(argv[1], &tempC)) {
        std::printf("Specified temperature must be between 0 and 40 degrees Celsius\n");
        return 1;
    }
    const float t0K = hypso::SeaLevelKelvin(tempC);

    char szFname[15];
    std::snprintf(szFname, sizeof szFname, "hypso%02d.txt", tempC);

    gText.Append("%s", kHeader);
    for (int i = 0; i < hypso::kNumTables; ++i) {
        const int pRefPa = hypso::PRefPa(i);
        gText.Append("// %d  : Pref = %d //\n{\n", i, pRefPa);
        for (int j = 0; j < hypso::kTableEntries; ++j) {
            gText.Append("%d,\n", hypso::AltitudeCm(pRefPa, j, t0K));
        }
        gText.Append("\n},\n");
    }
    gText.Append("\n};\n");

    // The tables reach szFname only when complete; a full disk must not pass for a finished
    // table file.
    const hypso::TableFileOutcome outcome =
        gText.overflow ? hypso::TableFileOutcome::kCannotWrite
                       : hypso::WriteTableFile(szFname, gText.bytes, gText.size);
    if (outcome == hypso::TableFileOutcome::kCannotOpen) {
        std::printf("Error opening output file %s", szFname);
        return 1;
    }
    if (outcome == hypso::TableFileOutcome::kCannotWrite) {
        std::printf("Error writing output file %s", szFname);
        return 1;
    }
    return 0;
}
