/*
 * Prints the store image held in memory as a settings table, a padded log table or CSV. The
 * printers read through a CPerma, and PrintSettings also looks at the raw bytes from MemoryImage;
 * nothing here loads an image, so it must be in place beforehand. Tables of function pointers
 * drive the output: kFields turns a record into a Flight, and kColumns turns a Flight into cells,
 * while the CSV prints the Flight directly.
 */
#include "report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "perma.h"

namespace permatool {
namespace {

// Plain functions rather than member pointers: calls through those draw a false
// -Warray-bounds from GCC 12 on a class this small.
struct Setting {
    const char* name;
    // Index of the setting's byte in MemoryImage; read gets the same setting through CPerma, so
    // the two can be compared.
    int offset;
    int (*read)(CPerma&);
};

constexpr Setting kSettings[] = {
    {"altitude table", CPerma::kHypsoSel, [](CPerma& p) { return p.ReadHypsoSel(); }},
    {"sink threshold (cm/s)", CPerma::kSinkThresholdCm,
     [](CPerma& p) { return p.ReadSinkThresholdCm(); }},
    {"time window (s)", CPerma::kWindowSecs, [](CPerma& p) { return p.ReadWindowSecs(); }},
    {"current record", CPerma::kCurInx, [](CPerma& p) { return p.ReadCurInx(); }},
    {"low-pass filter constant", CPerma::kKLPFC, [](CPerma& p) { return p.ReadKLPFC(); }},
};

// Record fields in their image order, with the values the factory reset gives them.
enum Field {
    // These values index kFields and Flight, so a new field goes at the same position in the enum
    // and in kFields.
    kYear,
    kMon,
    kDom,
    kFHrs,
    kFMin,
    kFSec,
    kLHr,
    kLMin,
    kLaunch,
    kMax,
    kLZ,
    kClimb,
    kSink,
    kFieldCount
};

struct FieldInfo {
    const char* csvHeading;
    int (*read)(CPerma&, int i);
    // Compared by Unused with the value read; a wrong one here would make blank records show as
    // used.
    int factory;
};

constexpr FieldInfo kFields[kFieldCount] = {
    {"year", [](CPerma& p, int i) { return p.ReadYear(i); }, 0},
    {"month", [](CPerma& p, int i) { return p.ReadMon(i); }, 1},
    {"day", [](CPerma& p, int i) { return p.ReadDom(i); }, 1},
    {"duration hours", [](CPerma& p, int i) { return p.ReadFHrs(i); }, 0},
    {"duration minutes", [](CPerma& p, int i) { return p.ReadFMin(i); }, 0},
    {"duration seconds", [](CPerma& p, int i) { return p.ReadFSec(i); }, 0},
    {"logged hour", [](CPerma& p, int i) { return p.ReadLHr(i); }, 0},
    {"logged minute", [](CPerma& p, int i) { return p.ReadLMin(i); }, 0},
    {"launch altitude (m)", [](CPerma& p, int i) { return p.ReadLaunchAltM(i); }, 0},
    {"maximum altitude (m)", [](CPerma& p, int i) { return p.ReadMaxAltM(i); }, 0},
    {"landing-zone altitude (m)", [](CPerma& p, int i) { return p.ReadLZAltM(i); }, 0},
    {"maximum climb (cm/s)", [](CPerma& p, int i) { return p.ReadMaxCRCm(i); }, 0},
    {"maximum sink (cm/s)", [](CPerma& p, int i) { return p.ReadMaxSRCm(i); }, 0},
};

using Flight = std::array<int, kFieldCount>;

Flight ReadFlight(CPerma& perma, int i) {
    Flight flight;
    for (int f = 0; f < kFieldCount; ++f) {
        flight[f] = kFields[f].read(perma, i);
    }
    return flight;
}

// A record counts as unused when all thirteen fields equal their factory values, 0 except for
// month and day, which are 1. A single second of duration is enough to make it used.
bool Unused(const Flight& flight) {
    for (int f = 0; f < kFieldCount; ++f) {
        if (flight[f] != kFields[f].factory) {
            return false;
        }
    }
    return true;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // Longer text is cut to 63 characters. The settings heading takes 39 of them: 24 for the
    // longest name, 14 for the rest and a line feed.
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Cells are text, so that a column can join several fields: hours 1, minutes 5 and seconds 9
// become 1:05:09.
struct Column {
    const char* heading;
    std::string (*cell)(int i, const Flight& f);
};

// The year is shown as stored: its epoch is the firmware's business.
const Column kColumns[] = {
    {"#", [](int i, const Flight&) { return std::to_string(i); }},
    {"date (y-m-d)",
     [](int, const Flight& f) { return Format("%02d-%02d-%02d", f[kYear], f[kMon], f[kDom]); }},
    {"duration",
     [](int, const Flight& f) { return Format("%d:%02d:%02d", f[kFHrs], f[kFMin], f[kFSec]); }},
    {"logged", [](int, const Flight& f) { return Format("%02d:%02d", f[kLHr], f[kLMin]); }},
    {"launch alt (m)", [](int, const Flight& f) { return std::to_string(f[kLaunch]); }},
    {"max alt (m)", [](int, const Flight& f) { return std::to_string(f[kMax]); }},
    {"LZ alt (m)", [](int, const Flight& f) { return std::to_string(f[kLZ]); }},
    {"max climb (cm/s)", [](int, const Flight& f) { return std::to_string(f[kClimb]); }},
    {"max sink (cm/s)", [](int, const Flight& f) { return std::to_string(f[kSink]); }},
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

using Row = std::array<std::string, kColumnCount>;

// Right-aligns each cell. Each width must be at least the length of its cell, as the subtraction
// is unsigned and would wrap to a huge padding; PrintLog takes the maximum over heading and rows
// to ensure it.
void PrintRow(std::ostream& out, const Row& row, const std::array<std::size_t, kColumnCount>& width,
              bool unused) {
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        out << (c == 0 ? "" : "  ") << std::string(width[c] - row[c].size(), ' ') << row[c];
    }
    out << (unused ? "  unused" : "") << '\n';
}

}  // namespace

std::string DescribeChecksum(const ChecksumState& checksum) {
    if (!checksum.bad) {
        return "ok (" + std::to_string(checksum.stored) + ")";
    }
    return "bad (stored " + std::to_string(checksum.stored) + ", data sum " +
           std::to_string(checksum.computed) + ")";
}

void PrintSettings(std::ostream& out) {
    CPerma perma;
    const std::uint8_t* image = MemoryImage();
    std::size_t nameWidth = 0;
    for (const Setting& s : kSettings) {
        nameWidth = std::max(nameWidth, std::string(s.name).size());
    }
    out << Format("%-*s  stored  read\n", static_cast<int>(nameWidth), "setting");
    for (const Setting& s : kSettings) {
        // The raw byte, taken past CPerma, which would hide an out-of-range value.
        const int stored = image[s.offset];
        const int read = s.read(perma);
        // The firmware clamps a stored byte outside the read range to the nearest bound.
        out << Format("%-*s  %6d  %4d", static_cast<int>(nameWidth), s.name, stored, read)
            << (stored != read ? "  out of range" : "") << '\n';
    }
    out << "checksum: " << DescribeChecksum(ReadChecksum()) << '\n';
}

void PrintLog(std::ostream& out) {
    CPerma perma;
    Row heading;
    std::array<std::size_t, kColumnCount> width{};
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        heading[c] = kColumns[c].heading;
        width[c] = heading[c].size();
    }
    // Rows are held back until all records have been seen, since the last one may still widen a
    // column.
    std::vector<std::pair<Row, bool>> rows;
    for (int i = 0; i < CPerma::kRecordCount; ++i) {
        const Flight flight = ReadFlight(perma, i);
        Row row;
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            row[c] = kColumns[c].cell(i, flight);
            width[c] = std::max(width[c], row[c].size());
        }
        rows.emplace_back(row, Unused(flight));
    }
    PrintRow(out, heading, width, false);
    for (const auto& [row, unused] : rows) {
        PrintRow(out, row, width, unused);
    }
}

void PrintLogCsv(std::ostream& out) {
    // No heading or value holds a comma, quote or line break, so no field is quoted.
    constexpr const char* kEol = "\r\n";
    CPerma perma;
    out << "record";
    // Headings and values both follow kFields, so they line up; with the record number and the
    // state each line has fifteen fields.
    for (const FieldInfo& field : kFields) {
        out << ',' << field.csvHeading;
    }
    out << ",state" << kEol;
    for (int i = 0; i < CPerma::kRecordCount; ++i) {
        const Flight flight = ReadFlight(perma, i);
        out << i;
        for (const int value : flight) {
            out << ',' << value;
        }
        out << ',' << (Unused(flight) ? "unused" : "used") << kEol;
    }
}

}  // namespace permatool
