#include "report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "altitude_shift.h"
#include "flight_log.h"
#include "perma.h"
#include "settings.h"

namespace permatool {
namespace {

constexpr int kCmPerM = 100;

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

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

void PrintRow(std::ostream& out, const Row& row, const std::array<std::size_t, kColumnCount>& width,
              bool unused) {
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        out << (c == 0 ? "" : "  ") << std::string(width[c] - row[c].size(), ' ') << row[c];
    }
    out << (unused ? "  unused" : "") << '\n';
}

// "2.50 m/s", exactly.
std::string MetresPerSecText(int cmPerSec) {
    return Format("%d.%02d m/s", cmPerSec / kCmPerM, cmPerSec % kCmPerM);
}

// The settings as the firmware uses them, in a pilot's words.
void PrintInUse(std::ostream& out, CPerma& perma) {
    const int table = perma.ReadHypsoSel();
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"altitude table",
         Format("%d: sea-level pressure %d Pa, altitude %+.1f m from table %d (at %d Pa and %d "
                "degrees C)",
                table, ReferencePressurePa(table), AltitudeShiftCm(table) / kCmPerM, kNominalTable,
                NominalPressurePa(), ShiftTemperatureC())},
        {"sink threshold", MetresPerSecText(perma.ReadSinkThresholdCm())},
        {"time window", Format("%d s", perma.ReadWindowSecs())},
        {"filter constant", std::to_string(perma.ReadKLPFC())},
        {"current record", std::to_string(perma.ReadCurInx())},
    };
    out << "\nIn use:\n";
    for (const auto& [label, text] : lines) {
        out << Format("  %-15s  ", label) << text << '\n';
    }
}

// "65535 m (record 2)", or "none" when no record is in use.
std::string BestText(const std::vector<Flight>& flights, int record, Field field) {
    if (record < 0) {
        return "none";
    }
    const int value = flights[record][field];
    const std::string shown =
        field == kMax ? std::to_string(value) + " m" : MetresPerSecText(value);
    return shown + " (record " + std::to_string(record) + ")";
}

void PrintTotals(std::ostream& out, const std::vector<Flight>& flights) {
    const LogTotals totals = TotalsOf(flights);
    constexpr long kSecsPerMin = 60;
    constexpr long kMinsPerHour = 60;
    const long mins = totals.airSecs / kSecsPerMin;
    out << "\nrecords in use: " << totals.inUse << " of " << flights.size() << '\n'
        << Format("total time in the air: %ld:%02ld:%02ld", mins / kMinsPerHour,
                  mins % kMinsPerHour, totals.airSecs % kSecsPerMin)
        << '\n'
        << "highest maximum altitude: " << BestText(flights, totals.highestRecord, kMax) << '\n'
        << "strongest climb: " << BestText(flights, totals.climbRecord, kClimb) << '\n'
        << "strongest sink: " << BestText(flights, totals.sinkRecord, kSink) << '\n';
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
        nameWidth = std::max(nameWidth, std::string(s.label).size());
    }
    out << Format("%-*s  stored  read\n", static_cast<int>(nameWidth), "setting");
    for (const Setting& s : kSettings) {
        const int stored = image[s.offset];
        const int read = s.read(perma);
        // The firmware clamps a stored byte outside the read range to the nearest bound.
        out << Format("%-*s  %6d  %4d", static_cast<int>(nameWidth), s.label, stored, read)
            << (stored != read ? "  out of range" : "") << '\n';
    }
    out << "checksum: " << DescribeChecksum(ReadChecksum()) << '\n';
    PrintInUse(out, perma);
}

void PrintLog(std::ostream& out) {
    CPerma perma;
    Row heading;
    std::array<std::size_t, kColumnCount> width{};
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        heading[c] = kColumns[c].heading;
        width[c] = heading[c].size();
    }
    std::vector<std::pair<Row, bool>> rows;
    std::vector<Flight> flights;
    for (int i = 0; i < CPerma::kRecordCount; ++i) {
        const Flight flight = ReadFlight(perma, i);
        flights.push_back(flight);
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
    PrintTotals(out, flights);
}

void PrintLogCsv(std::ostream& out) {
    // No heading or value holds a comma, quote or line break, so no field is quoted.
    constexpr const char* kEol = "\r\n";
    CPerma perma;
    out << "record";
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
