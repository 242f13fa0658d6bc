// What a form and a chart show of a file's image, read through CPerma as the firmware reads
// it; every text here is the one permatool itself prints.
#pragma once

#include <string>
#include <vector>

#include "flight_log.h"
#include "permatool_core.h"
#include "units.h"

namespace permatool {

struct ChecksumView {
    bool bad = false;
    int stored = 0;    // the checksum byte
    int computed = 0;  // the sum of the data bytes
    std::string text;  // "ok (123)" or "bad (stored 124, data sum 123)"
    // What the two repairs would do, in plain words, as check prints them on a bad checksum:
    // "fix keeps every value as it is, possibly damaged, and sets the checksum to 123"
    std::string fixKeeps;
    // "reset erases all 50 flights of the log (3 in use) and puts every setting back to its
    // factory value"
    std::string resetErases;
};

struct SettingView {
    std::string name;      // as typed for set: "sink"
    std::string field;     // the store's field name, taken by set too: "SinkThresholdCm"
    std::string label;     // "sink threshold"
    int stored = 0;        // the byte as stored
    int value = 0;         // the value in use: the stored byte forced into the read range
    int lo = 0, hi = 0;    // read range
    int factory = 0;       // as reset leaves it
    bool changed = false;  // stored byte differs from the factory value (differsFromFactory)
    bool differsFromFactory = false;
    // The stored byte lies outside the read range: the instrument reads the nearest bound.
    bool outOfRange = false;
    // "stored 44, outside 50 to 250 cm/s; the instrument reads 0.50 m/s", or "".
    std::string outOfRangeText;
    std::string unit;  // of stored values: "cm/s", "s", or "" for a plain number
    // The unit a pilot reads the value in, and how many stored units make one of it:
    // "m/s" and 100 for the sink threshold; the stored unit and 1 where they are the same.
    // The altitude table's pilot unit is the QNH (see AltitudeTableView).
    std::string pilotUnit;
    int pilotScale = 1;
    std::string unitText;     // the pilot's unit in the chosen units: "m/s", "ft/min", "hPa"
    std::string valueText;    // the value in use in the pilot's unit: "2.50 m/s", "1 s", "8"
    std::string rangeText;    // the read range in the pilot's unit: "0.50 to 2.50 m/s"
    std::string factoryText;  // the factory value in the pilot's unit: "2.50 m/s"
};

// The altitude table chosen by QNH: table i is for 1003.25 + 0.5 * i hPa.
struct AltitudeTableView {
    int index = 0;          // in use, 0 to 39
    int qnhCentiHpa = 0;    // its QNH in hundredths of hPa: 101325 for table 20
    std::string qnhText;    // "1013.25 hPa"
    std::string shiftText;  // "+0.0 m from table 20 (at 101325 Pa and 15 degrees C)"
    int lowestCentiHpa = 0, highestCentiHpa = 0;  // the QNH set takes: 100300 to 102300
    std::string rangeText;                        // "1003.00 to 1023.00 hPa"
};

// A number shown in the chosen units, and as text with its unit: 4921 and "4921 ft".
struct ShownValue {
    Shown number{0, 0};
    std::string text;
};

// One flight log record as the firmware reads it; word fields hold 0 to 65535.
struct RecordView {
    int index = 0;
    bool inUse = false;        // false when every field is at its factory value
    Flight fields{};           // as the firmware reads them, indexed by kFieldYear .. kFieldMaxSRCm
    std::string dateText;      // as stored, the year byte as it is: "23-07-14", "126-01-02"
    std::string timeText;      // time of day logged: "13:05"
    long durationSecs = 0;     //
    std::string durationText;  // "1:23:45"
    ShownValue launch, max, landing;  // altitudes
    ShownValue climb, sink;           // rates
};

// Flights and time in the air of the records in use with one year byte.
struct YearView {
    int year = 0;  // the byte as stored
    int flights = 0;
    long airSecs = 0;
    std::string airText;  // "12:03:04"
};

// The totals log prints after its table; a record of -1 when no record is in use.
struct TotalsView {
    int inUse = 0;
    int recordCount = 0;  // 50
    long airSecs = 0;
    std::string airText;  // "260:50:09"
    int highestRecord = -1, climbRecord = -1, sinkRecord = -1;
    // "65535 m (record 2)", "5.12 m/s (record 1)", or "none"
    std::string highestText, climbText, sinkText;
    std::vector<YearView> years;  // ascending year byte, only years with a flight
};

// The units the numbers are shown in.
struct UnitsView {
    std::string name;  // "metric", "imperial"
    std::string altitude, rate, pressure;
};

struct ImageView {
    // When the bytes hold no image: status kNothingWritten and permatool's message on err,
    // the rest left empty.
    int status = kDone;
    std::string err;
    UnitsView units;
    std::string verdict;  // what check prints: the checksum, settings out of range, repairs
    ChecksumView checksum;
    std::vector<SettingView> settings;  // in the image's order: table, sink, window, record,
                                        // filter
    AltitudeTableView table;
    std::vector<RecordView> records;  // all fifty
    TotalsView totals;
    int resetErases = 0;  // flights a reset would erase: the records in use
};

// A record as the log view shows it, in `units` (kStored as kMetric).
RecordView RecordViewOf(int i, const Flight& flight, Units units);

// Everything the form and the chart show of `file`; `path` names it in messages. kStored
// shows as kMetric.
ImageView View(const std::string& path, const Bytes& file, Units units = Units::kMetric);

// A value typed in a pilot's unit as set takes it: ("sink", "1.2") gives "sink=120",
// ("qnh", "1013.25") gives "qnh=1013.25"; ok is false and `error` holds set's own words
// (without "permatool: ") when the text is no such value or lies outside the range.
//
// Any number of decimals is taken, and a comma for the point: the value is rounded to the
// nearest step the image stores (of two equally near, the lower), `storedText` shows it
// back as stored. `reason` says why a value is refused in the field's own unit, without
// the command's words: "0.40 m/s is outside 0.50 to 2.50 m/s".
struct PilotValue {
    bool ok = false;
    std::string assignment;
    std::string error;
    std::string reason;
    int stored = 0;  // the byte set would store
    std::string storedText;
};
PilotValue FromPilotUnits(const std::string& name, const std::string& text,
                          Units units = Units::kMetric);

}  // namespace permatool
