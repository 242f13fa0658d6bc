// The table file's whole text, made in memory so that it reaches the file in one write.
#pragma once

#include <cstddef>
#include <limits>

#include "altitude.h"

namespace hypso {

// The file's line end is chosen by the caller: the text is the file's bytes as they are.
enum class LineEnd { kLf, kCrLf };

// The fixed text around the numbers, each line ended by '\n', which the formatter
// replaces by the line end asked for. A block opens with
// kBlockOpenStart, the table index, kBlockOpenMiddle, its pRef, kBlockOpenEnd;
// each entry is the altitude and kEntryEnd.
inline constexpr char kTableHeader[] =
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
inline constexpr char kBlockOpenStart[] = "// ";
inline constexpr char kBlockOpenMiddle[] = "  : Pref = ";
inline constexpr char kBlockOpenEnd[] = " //\n{\n";
inline constexpr char kEntryEnd[] = ",\n";
inline constexpr char kBlockClose[] = "\n},\n";
inline constexpr char kArrayClose[] = "\n};\n";

// Widest int in decimal: a sign and every digit.
inline constexpr std::size_t kMaxDecimalBytes = std::numeric_limits<int>::digits10 + 2;
inline constexpr std::size_t kMaxLineEndBytes = 2;

// Bytes of fixed text with every line end at its longest.
constexpr std::size_t MaxTextBytes(const char* text) {
    std::size_t bytes = 0;
    for (; *text != '\0'; ++text) {
        bytes += *text == '\n' ? kMaxLineEndBytes : 1;
    }
    return bytes;
}

// Room for the text at any temperature and either line end, whatever the numbers.
inline constexpr std::size_t kTableTextCapacity =
    MaxTextBytes(kTableHeader) +
    kNumTables *
        (MaxTextBytes(kBlockOpenStart) + MaxTextBytes(kBlockOpenMiddle) +
         MaxTextBytes(kBlockOpenEnd) + 2 * kMaxDecimalBytes +
         kTableEntries * (kMaxDecimalBytes + MaxTextBytes(kEntryEnd)) + MaxTextBytes(kBlockClose)) +
    MaxTextBytes(kArrayClose);

struct TableText {
    char bytes[kTableTextCapacity];
    std::size_t size;
};

// The complete file for the sea-level temperature t0K: header, the forty blocks, closing.
void FormatTableText(float t0K, LineEnd lineEnd, TableText* text);

}  // namespace hypso
