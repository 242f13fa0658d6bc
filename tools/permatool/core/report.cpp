/*
 * Builds the settings listing, the log as table or CSV, and the phrases about checksum, repairs
 * and single flights that other code puts in its messages. The image must already be in backup
 * memory. Settings come through CPerma as the values in use and through MemoryImage as raw bytes,
 * so that the two can be compared. The log functions fetch the flights once with ReadFlights and
 * hand that vector on to the row and totals helpers. No write to the image is called here.
 */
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

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // snprintf cuts the result to 127 characters, so longer text is joined with + outside. The
    // arguments reach a C variadic call: pass const char*, not std::string, and types that match
    // the format.
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

struct Column {
    const char* heading;  // a %s for the unit where it has one
    Field field;          // of an altitude or rate, shown in the chosen units
    // Null for an altitude or rate, which LogText then prints through ValueText. Where it is set,
    // the field above is a placeholder that is not read, and the heading is used without
    // formatting.
    std::string (*cell)(int i, const Flight& f);
};

// The year is shown as stored: its epoch is the firmware's business.
const Column kColumns[] = {
    {"#", kFieldYear, [](int i, const Flight&) { return std::to_string(i); }},
    {"date (y-m-d)", kFieldYear, [](int, const Flight& f) { return DateText(f); }},
    {"duration", kFieldYear, [](int, const Flight& f) { return DurationText(f); }},
    {"logged", kFieldYear, [](int, const Flight& f) { return TimeOfDayText(f); }},
    {"launch alt (%s)", kFieldLaunchAltM, nullptr},
    {"max alt (%s)", kFieldMaxAltM, nullptr},
    {"LZ alt (%s)", kFieldLZAltM, nullptr},
    {"max climb (%s)", kFieldMaxCRCm, nullptr},
    {"max sink (%s)", kFieldMaxSRCm, nullptr},
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

using Row = std::array<std::string, kColumnCount>;

std::string RowText(const Row& row, const std::array<std::size_t, kColumnCount>& width,
                    bool unused) {
    std::string text;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        // Right-aligns the cell. Each width must be at least the cell's length, or the unsigned
        // subtraction wraps to a huge count; LogText widens the columns over all rows before it
        // calls this.
        text += (c == 0 ? "" : "  ") + std::string(width[c] - row[c].size(), ' ') + row[c];
    }
    return text + (unused ? "  unused" : "") + '\n';
}

// Callers treat a field outside these two as an altitude, so a column of another kind needs its
// own cell function.
bool IsRate(Field field) {
    return field == kFieldMaxCRCm || field == kFieldMaxSRCm;
}

// An altitude or rate in the chosen units: "1210", "5.12" (the unit is the heading's).
std::string ValueText(const Flight& f, Field field, Units units) {
    return NumberText(IsRate(field) ? RateShown(f[field], units) : AltitudeShown(f[field], units));
}

std::string HeadingText(const Column& column, Units units) {
    return column.cell != nullptr
               ? column.heading
               : Format(column.heading,
                        IsRate(column.field) ? RateUnit(units) : AltitudeUnit(units));
}

// The settings as the firmware uses them, in a pilot's words.
std::string InUseText(CPerma& perma, Units units) {
    const int table = perma.ReadHypsoSel();
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"altitude table", std::to_string(table) + ": QNH " +
                               PressureText(TableQnhPa(table), PilotUnits(units)) + ", altitude " +
                               ShiftText(table, units)},
        {"sink threshold", RateText(perma.ReadSinkThresholdCm(), PilotUnits(units))},
        {"time window", Format("%d s", perma.ReadWindowSecs())},
        {"filter constant", std::to_string(perma.ReadKLPFC())},
        {"current record", std::to_string(perma.ReadCurInx())},
    };
    std::string text = "\nIn use:\n";
    for (const auto& [label, value] : lines) {
        // 15 is the length of the longest label, "filter constant"; a longer one would push its
        // value out of line.
        text += Format("  %-15s  ", label) + value + '\n';
    }
    return text;
}

std::string TotalsText(const std::vector<Flight>& flights, Units units) {
    const LogTotals totals = TotalsOf(flights);
    std::string text =
        "\nrecords in use: " + std::to_string(totals.inUse) + " of " +
        std::to_string(flights.size()) + '\n' +
        "total time in the air: " + AirTimeText(totals.airSecs) + '\n' +
        "highest maximum altitude: " +
        BestText(flights, totals.highestRecord, kFieldMaxAltM, units) + '\n' +
        "strongest climb: " + BestText(flights, totals.climbRecord, kFieldMaxCRCm, units) + '\n' +
        "strongest sink: " + BestText(flights, totals.sinkRecord, kFieldMaxSRCm, units) + '\n';
    const std::vector<YearTotals> years = TotalsPerYear(flights);
    if (!years.empty()) {
        text += "per year (the year as stored):\n";
    }
    for (const YearTotals& year : years) {
        text += Format("  %02d: %d %s, ", year.year, year.flights,
                       year.flights == 1 ? "flight" : "flights") +
                AirTimeText(year.airSecs) + " in the air\n";
    }
    return text;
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
    // "all 50 flights (0 in use)" would read as a loss where there is none.
    const std::string erased =
        flightsInUse == 0 ? "reset erases no flight (none of the " +
                                std::to_string(perma_layout::kRecordCount) + " records is in use)"
                          : "reset erases all " + std::to_string(perma_layout::kRecordCount) +
                                " flights of the log (" + std::to_string(flightsInUse) + " in use)";
    return erased + " and puts every setting back to its factory value";
}

std::string ShiftText(int table, Units units) {
    // Feet go through tenths of a millimetre, where a foot is a whole number: 100 cm is 10000
    // tenths, and over 3048 to the foot that is about 3.3 ft.
    const double shift = units == Units::kImperial
                             ? AltitudeShiftCm(table) * (kTenthMmPerM / kCmPerM) / kTenthMmPerFoot
                             : AltitudeShiftCm(table) / kCmPerM;
    return Format("%+.1f %s from table %d (at %d Pa and %d degrees C)", shift, AltitudeUnit(units),
                  kNominalTable, NominalPressurePa(), ShiftTemperatureC());
}

std::string DateText(const Flight& f) {
    // %02d sets a minimum width, so a year byte of 126 keeps its three digits: "126-01-02".
    return Format("%02d-%02d-%02d", f[kFieldYear], f[kFieldMon], f[kFieldDom]);
}

std::string TimeOfDayText(const Flight& f) {
    return Format("%02d:%02d", f[kFieldLHr], f[kFieldLMin]);
}

std::string DurationText(const Flight& f) {
    return Format("%d:%02d:%02d", f[kFieldFHrs], f[kFieldFMin], f[kFieldFSec]);
}

std::string OutOfRangeText(const Setting& setting, int stored, int read, Units units) {
    // The range stays in stored units so that it can be held against the stored byte; only the
    // value read is turned into the pilot's unit, 50 cm/s becoming 0.50 m/s.
    return "stored " + std::to_string(stored) + ", outside " + RangeText(setting) +
           "; the instrument reads " + PilotText(setting, read, units);
}

std::string OutOfRangeLines(Units units) {
    CPerma perma;
    std::string text;
    for (const Setting& s : kSettings) {
        // Taken from the raw image because s.read gives the value already clamped, which would not
        // show as out of range.
        const int stored = MemoryImage()[s.offset];
        if (OutOfRange(s, stored)) {
            text += "  " + std::string(s.help) + ": " +
                    OutOfRangeText(s, stored, s.read(perma), units) + '\n';
        }
    }
    return text.empty() ? ""
                        : text +
                              "  fix keeps a setting outside its range as stored; set or reset "
                              "mends it\n";
}

std::string AirTimeText(long secs) {
    // 939009 s is 15650 whole minutes, which split into 260 hours and 50 minutes with 9 s left
    // over: "260:50:09". Hours do not roll over into days.
    const long mins = secs / kSecsPerMin;
    return Format("%ld:%02ld:%02ld", mins / kMinsPerHour, mins % kMinsPerHour, secs % kSecsPerMin);
}

std::string BestText(const std::vector<Flight>& flights, int record, Field field, Units units) {
    // Must come before the lookup: the record is -1 when none is in use, and that would index
    // before the first flight.
    if (record < 0) {
        return "none";
    }
    const int value = flights[record][field];
    const std::string shown =
        IsRate(field) ? RateText(value, PilotUnits(units)) : AltitudeText(value, units);
    return shown + " (record " + std::to_string(record) + ")";
}

std::string SettingsText(Units units) {
    CPerma perma;
    const std::uint8_t* image = MemoryImage();
    std::size_t nameWidth = 0;
    for (const Setting& s : kSettings) {
        nameWidth = std::max(nameWidth, std::string(s.label).size());
    }
    std::string text = Format("%-*s  stored  read\n", static_cast<int>(nameWidth), "setting");
    for (const Setting& s : kSettings) {
        const int stored = image[s.offset];
        // Equals the stored byte when that lies in the read range. A sink byte of 44 with a range
        // of 50 to 250 reads as 50, and the difference marks the row.
        const int read = s.read(perma);
        // The firmware clamps a stored byte outside the read range to the nearest bound.
        text += Format("%-*s  %6d  %4d", static_cast<int>(nameWidth), s.label, stored, read) +
                (stored != read ? "  out of range" : "") + '\n';
    }
    // A bad checksum is only reported here; the settings are listed whatever its state.
    text += "checksum: " + DescribeChecksum(ReadChecksum()) + '\n';
    return text + InUseText(perma, units);
}

std::string LogText(Units units) {
    CPerma perma;
    Row heading;
    std::array<std::size_t, kColumnCount> width{};
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        heading[c] = HeadingText(kColumns[c], units);
        width[c] = heading[c].size();
    }
    // Rows are kept until all are built, since a wide cell in the last one still moves the column
    // in the heading and in every row before it.
    std::vector<Row> rows;
    const std::vector<Flight> flights = ReadFlights(perma);
    for (int i = 0; i < static_cast<int>(flights.size()); ++i) {
        Row row;
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            row[c] = kColumns[c].cell != nullptr ? kColumns[c].cell(i, flights[i])
                                                 : ValueText(flights[i], kColumns[c].field, units);
            width[c] = std::max(width[c], row[c].size());
        }
        rows.push_back(row);
    }
    std::string text = RowText(heading, width, false);
    // rows and flights run in step, so i picks the same record in both.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += RowText(rows[i], width, Unused(flights[i]));
    }
    return text + TotalsText(flights, units);
}

std::string LogCsvText() {
    // No heading or value holds a comma, quote or line break, so no field is quoted.
    constexpr const char* kEol = "\r\n";
    CPerma perma;
    std::string text = "record";
    // Headings follow kFields while the values below follow the order of Flight. The two must list
    // the same fields in the same order, or numbers land under the wrong heading.
    for (const FieldInfo& field : kFields) {
        text += std::string(",") + field.csvHeading;
    }
    text += std::string(",state") + kEol;
    const std::vector<Flight> flights = ReadFlights(perma);
    for (int i = 0; i < static_cast<int>(flights.size()); ++i) {
        text += std::to_string(i);
        // Values go out as plain integers, without padding or conversion to a pilot's units: month
        // 7 is written 7, not 07.
        for (const int value : flights[i]) {
            text += ',' + std::to_string(value);
        }
        text += std::string(",") + (Unused(flights[i]) ? "unused" : "used") + kEol;
    }
    return text;
}

}  // namespace permatool
