#include "report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "altitude_shift.h"
#include "perma.h"
#include "qnh.h"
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
     [](int, const Flight& f) {
         return Format("%02d-%02d-%02d", f[kFieldYear], f[kFieldMon], f[kFieldDom]);
     }},
    {"duration",
     [](int, const Flight& f) {
         return Format("%d:%02d:%02d", f[kFieldFHrs], f[kFieldFMin], f[kFieldFSec]);
     }},
    {"logged",
     [](int, const Flight& f) { return Format("%02d:%02d", f[kFieldLHr], f[kFieldLMin]); }},
    {"launch alt (m)", [](int, const Flight& f) { return std::to_string(f[kFieldLaunchAltM]); }},
    {"max alt (m)", [](int, const Flight& f) { return std::to_string(f[kFieldMaxAltM]); }},
    {"LZ alt (m)", [](int, const Flight& f) { return std::to_string(f[kFieldLZAltM]); }},
    {"max climb (cm/s)", [](int, const Flight& f) { return std::to_string(f[kFieldMaxCRCm]); }},
    {"max sink (cm/s)", [](int, const Flight& f) { return std::to_string(f[kFieldMaxSRCm]); }},
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

using Row = std::array<std::string, kColumnCount>;

std::string RowText(const Row& row, const std::array<std::size_t, kColumnCount>& width,
                    bool unused) {
    std::string text;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        text += (c == 0 ? "" : "  ") + std::string(width[c] - row[c].size(), ' ') + row[c];
    }
    return text + (unused ? "  unused" : "") + '\n';
}

// The settings as the firmware uses them, in a pilot's words.
std::string InUseText(CPerma& perma) {
    const int table = perma.ReadHypsoSel();
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"altitude table", std::to_string(table) + ": QNH " + QnhText(TableQnhPa(table)) +
                               ", altitude " + ShiftText(table)},
        {"sink threshold", MetresPerSecText(perma.ReadSinkThresholdCm())},
        {"time window", Format("%d s", perma.ReadWindowSecs())},
        {"filter constant", std::to_string(perma.ReadKLPFC())},
        {"current record", std::to_string(perma.ReadCurInx())},
    };
    std::string text = "\nIn use:\n";
    for (const auto& [label, value] : lines) {
        text += Format("  %-15s  ", label) + value + '\n';
    }
    return text;
}

std::string TotalsText(const std::vector<Flight>& flights) {
    const LogTotals totals = TotalsOf(flights);
    return "\nrecords in use: " + std::to_string(totals.inUse) + " of " +
           std::to_string(flights.size()) + '\n' +
           "total time in the air: " + AirTimeText(totals.airSecs) + '\n' +
           "highest maximum altitude: " + BestText(flights, totals.highestRecord, kFieldMaxAltM) +
           '\n' + "strongest climb: " + BestText(flights, totals.climbRecord, kFieldMaxCRCm) +
           '\n' + "strongest sink: " + BestText(flights, totals.sinkRecord, kFieldMaxSRCm) + '\n';
}

}  // namespace

std::string DescribeChecksum(const ChecksumState& checksum) {
    if (!checksum.bad) {
        return "ok (" + std::to_string(checksum.stored) + ")";
    }
    return "bad (stored " + std::to_string(checksum.stored) + ", data sum " +
           std::to_string(checksum.computed) + ")";
}

std::string FixKeepsText(const ChecksumState& checksum) {
    return "fix keeps every value as it is, possibly damaged, and sets the checksum to " +
           std::to_string(checksum.computed);
}

std::string ResetErasesText(int flightsInUse) {
    return "reset erases all " + std::to_string(perma_layout::kRecordCount) +
           " flights of the log (" + std::to_string(flightsInUse) +
           " in use) and puts every setting back to its factory " + "value";
}

std::string ShiftText(int table) {
    return Format("%+.1f m from table %d (at %d Pa and %d degrees C)",
                  AltitudeShiftCm(table) / kCmPerM, kNominalTable, NominalPressurePa(),
                  ShiftTemperatureC());
}

std::string MetresPerSecText(int cmPerSec) {
    return Format("%d.%02d m/s", cmPerSec / kCmPerM, cmPerSec % kCmPerM);
}

std::string AirTimeText(long secs) {
    constexpr long kSecsPerMin = 60;
    constexpr long kMinsPerHour = 60;
    const long mins = secs / kSecsPerMin;
    return Format("%ld:%02ld:%02ld", mins / kMinsPerHour, mins % kMinsPerHour, secs % kSecsPerMin);
}

std::string BestText(const std::vector<Flight>& flights, int record, Field field) {
    if (record < 0) {
        return "none";
    }
    const int value = flights[record][field];
    const std::string shown =
        field == kFieldMaxAltM ? std::to_string(value) + " m" : MetresPerSecText(value);
    return shown + " (record " + std::to_string(record) + ")";
}

std::string SettingsText() {
    CPerma perma;
    const std::uint8_t* image = MemoryImage();
    std::size_t nameWidth = 0;
    for (const Setting& s : kSettings) {
        nameWidth = std::max(nameWidth, std::string(s.label).size());
    }
    std::string text = Format("%-*s  stored  read\n", static_cast<int>(nameWidth), "setting");
    for (const Setting& s : kSettings) {
        const int stored = image[s.offset];
        const int read = s.read(perma);
        // The firmware clamps a stored byte outside the read range to the nearest bound.
        text += Format("%-*s  %6d  %4d", static_cast<int>(nameWidth), s.label, stored, read) +
                (stored != read ? "  out of range" : "") + '\n';
    }
    text += "checksum: " + DescribeChecksum(ReadChecksum()) + '\n';
    return text + InUseText(perma);
}

std::string LogText() {
    CPerma perma;
    Row heading;
    std::array<std::size_t, kColumnCount> width{};
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        heading[c] = kColumns[c].heading;
        width[c] = heading[c].size();
    }
    std::vector<Row> rows;
    const std::vector<Flight> flights = ReadFlights(perma);
    for (int i = 0; i < static_cast<int>(flights.size()); ++i) {
        Row row;
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            row[c] = kColumns[c].cell(i, flights[i]);
            width[c] = std::max(width[c], row[c].size());
        }
        rows.push_back(row);
    }
    std::string text = RowText(heading, width, false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += RowText(rows[i], width, Unused(flights[i]));
    }
    return text + TotalsText(flights);
}

std::string LogCsvText() {
    // No heading or value holds a comma, quote or line break, so no field is quoted.
    constexpr const char* kEol = "\r\n";
    CPerma perma;
    std::string text = "record";
    for (const FieldInfo& field : kFields) {
        text += std::string(",") + field.csvHeading;
    }
    text += std::string(",state") + kEol;
    const std::vector<Flight> flights = ReadFlights(perma);
    for (int i = 0; i < static_cast<int>(flights.size()); ++i) {
        text += std::to_string(i);
        for (const int value : flights[i]) {
            text += ',' + std::to_string(value);
        }
        text += std::string(",") + (Unused(flights[i]) ? "unused" : "used") + kEol;
    }
    return text;
}

}  // namespace permatool
