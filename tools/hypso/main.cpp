// hypso: writes the firmware's pressure-to-altitude tables for one sea-level
// temperature to hypsoNN.txt in the current directory.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "altitude.h"
#include "table_file.h"
#include "table_text.h"
#include "temperature.h"

namespace {

const char kUsage[] =
    "Usage: hypso [temperature]\n"
    "Writes hypsoNN.txt in the current directory: the firmware's forty pressure-to-altitude\n"
    "tables for the sea-level temperature NN in whole degrees Celsius, 0 to 40 (default 15).\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n";

const char kVersion[] = "hypso " HYPSO_VERSION "\n";

// The line end text mode gives a file on each platform.
#ifdef _WIN32
constexpr auto kLineEnd = hypso::LineEnd::kCrLf;
#else
constexpr auto kLineEnd = hypso::LineEnd::kLf;
#endif

// Help and version go to standard output; no file is written.
int PrintInfo(const char* text) {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file size limit is a write that fails, reported as any other, not a kill that leaves
    // the temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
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

    hypso::TableText text;
    hypso::FormatTableText(t0K, kLineEnd, &text);

    char szFname[15];
    std::snprintf(szFname, sizeof szFname, "hypso%02d.txt", tempC);
    // The tables reach szFname only when complete; a full disk must not pass for a finished
    // table file.
    const hypso::TableFileOutcome outcome = hypso::WriteTableFile(szFname, text.bytes, text.size);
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
