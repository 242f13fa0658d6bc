// The form's and the chart's view of an image: the same reads and texts as the reports.
#include "decimal.h"
#include "flight_log.h"
#include "image_memory.h"
#include "perma.h"
#include "permatool_views.h"
#include "qnh.h"
#include "report.h"
#include "settings.h"

namespace permatool {
namespace {

// Needs the image to be loaded already, because the stored byte comes straight from the memory
// image while the value goes through the setting's own read function.
SettingView ViewOf(const Setting& s, CPerma& perma) {
    SettingView v;
    v.name = s.name;
    v.field = s.field;
    v.label = s.help;
    v.stored = MemoryImage()[s.offset];
    v.value = s.read(perma);
    v.lo = s.lo;
    v.hi = s.hi;
    v.factory = s.factory;
    // Compares the raw byte and not the value read: a window byte of 0 reads as the factory value
    // 1 but still differs from the factory image.
    v.changed = v.stored != s.factory;
    v.unit = s.unit;
    v.pilotUnit = s.pilotUnit;
    v.pilotScale = s.pilotScale;
    v.valueText = PilotText(s, v.value);
    v.rangeText = PilotRangeText(s);
    v.factoryText = PilotText(s, s.factory);
    return v;
}

// Expects the index as read from the settings, not the raw stored byte. The pressure limits don't
// depend on the index.
AltitudeTableView TableView(int table) {
    AltitudeTableView v;
    v.index = table;
    v.qnhCentiHpa = TableQnhPa(table);
    v.qnhText = QnhText(v.qnhCentiHpa);
    v.shiftText = ShiftText(table);
    v.lowestCentiHpa = LowestQnhPa();
    v.highestCentiHpa = HighestQnhPa();
    v.rangeText = QnhRangeText();
    return v;
}

// The fields are copied for unused records too, so a caller must look at inUse before showing
// them.
RecordView RecordOf(int i, const Flight& f) {
    RecordView r;
    r.index = i;
    r.inUse = !Unused(f);
    r.fields = f;
    return r;
}

// The record numbers in the totals index the same list of flights, so the texts must be built from
// the list the totals were computed from.
TotalsView TotalsViewOf(const std::vector<Flight>& flights) {
    const LogTotals totals = TotalsOf(flights);
    TotalsView v;
    v.inUse = totals.inUse;
    v.recordCount = static_cast<int>(flights.size());
    v.airSecs = totals.airSecs;
    v.airText = AirTimeText(totals.airSecs);
    v.highestRecord = totals.highestRecord;
    v.climbRecord = totals.climbRecord;
    v.sinkRecord = totals.sinkRecord;
    v.highestText = BestText(flights, totals.highestRecord, kFieldMaxAltM);
    v.climbText = BestText(flights, totals.climbRecord, kFieldMaxCRCm);
    v.sinkText = BestText(flights, totals.sinkRecord, kFieldMaxSRCm);
    return v;
}

}  // namespace

// Loading must come before the other reads, since they take no image argument and work on the
// loaded memory. A later call loads its own file over this one, but the returned view holds its
// own results.
ImageView View(const std::string& path, const Bytes& file) {
    ImageView view;
    // On a wrong size only the status and the message are set, and the lists stay empty, so
    // callers must check the status first.
    if (!HoldsImage(file.size())) {
        const Result refused = WrongSize(path, file.size());
        view.status = refused.status;
        view.err = refused.err;
        return view;
    }
    LoadImage(file);
    CPerma perma;
    const std::vector<Flight> flights = ReadFlights(perma);
    view.totals = TotalsViewOf(flights);
    // A reset erases the records in use, so the warning text below needs this count first.
    view.resetErases = view.totals.inUse;

    const ChecksumState checksum = ReadChecksum();
    view.checksum.bad = checksum.bad;
    view.checksum.stored = checksum.stored;
    view.checksum.computed = checksum.computed;
    view.checksum.text = DescribeChecksum(checksum);
    view.checksum.fixKeeps = FixKeepsText(checksum);
    view.checksum.resetErases = ResetErasesText(view.resetErases);

    for (const Setting& s : kSettings) {
        view.settings.push_back(ViewOf(s, perma));
    }
    // Uses the selection as read, so a stored 45 charts table 39, the same value the table setting
    // shows.
    view.table = TableView(perma.ReadHypsoSel());
    for (int i = 0; i < static_cast<int>(flights.size()); ++i) {
        view.records.push_back(RecordOf(i, flights[i]));
    }
    return view;
}

// Exactly one of assignment and error is filled in for a listed setting. The checks run in order:
// the name, the form of the number, then its range.
PilotValue FromPilotUnits(const std::string& name, const std::string& text) {
    PilotValue value;
    const Setting* setting = FindSetting(name);
    long stored = 0;
    std::string range;
    if (setting == nullptr) {
        if (name != kQnhName) {
            value.error = "set: unknown setting '" + name + "'; settings: " + SettingNames();
            return value;
        }
        // set takes a QNH as it is typed.
        const CommandLine line = ParseCommandLine({"set", "-", name + "=" + text});
        // The assignment is only parsed here, not run, so the dash merely fills the place of the
        // file name. The parser's own range check and message serve for the QNH.
        value.ok = line.action == CommandLine::Action::kRun;
        value.assignment = value.ok ? name + "=" + text : "";
        value.error = line.error;
        return value;
    }
    // The table by its index; its pilot's unit, the QNH, goes by qnh.
    const int scale = setting->pilotScale == 0 ? 1 : setting->pilotScale;
    // With scale 1 the typed number is already in stored units, so the range is given in those.
    // Otherwise it is given in the pilot's unit.
    const std::string takes =
        "; " + name + " takes " + (scale == 1 ? RangeText(*setting) : PilotRangeText(*setting));
    // The parsed number is already multiplied by the scale: "1.2" at scale 100 yields 120. "1.234"
    // has more decimals than the scale can hold and is refused rather than rounded.
    if (!ParseDecimal(text, scale, &stored)) {
        value.error =
            "set: " + name + ": '" + text + "' is not " +
            (scale == 1 ? std::string("a whole number")
                        : std::string(setting->pilotUnit) + " " + AtMostDecimalsText(scale)) +
            takes;
        return value;
    }
    // Both bounds are allowed and are compared in stored units, so 2.51 m/s is tested as 251
    // against 250.
    if (stored < setting->lo || stored > setting->hi) {
        value.error = "set: " + name + ": " + text + " is out of range" + takes;
        return value;
    }
    value.ok = true;
    // Writes the stored number and not the typed text, because set takes sink=120 for 1.2 m/s.
    value.assignment = name + "=" + std::to_string(stored);
    return value;
}

}  // namespace permatool
