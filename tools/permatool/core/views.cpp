// The form's and the chart's view of an image: the same reads and texts as the reports.
#include <algorithm>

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

// The setting is read twice: stored is taken from the loaded image at its offset, value comes
// through CPerma's reader. The factory and range tests go by stored, the pilot's text by value.
// Both need the image loaded first, as View does.
SettingView ViewOf(const Setting& s, CPerma& perma, Units units) {
    SettingView v;
    v.name = s.name;
    v.field = s.field;
    v.label = s.help;
    v.stored = MemoryImage()[s.offset];
    v.value = s.read(perma);
    v.lo = s.lo;
    v.hi = s.hi;
    v.factory = s.factory;
    v.changed = v.stored != s.factory;
    v.differsFromFactory = v.changed;
    v.outOfRange = OutOfRange(s, v.stored);
    v.outOfRangeText = v.outOfRange ? OutOfRangeText(s, v.stored, v.value, units) : "";
    v.unit = s.unit;
    v.pilotUnit = s.pilotUnit;
    v.pilotScale = s.pilotScale;
    v.unitText = PilotUnit(s, units);
    v.valueText = PilotText(s, v.value, units);
    v.rangeText = PilotRangeText(s, units);
    v.factoryText = PilotText(s, s.factory, units);
    return v;
}

AltitudeTableView TableView(int table, Units units) {
    AltitudeTableView v;
    v.index = table;
    // A pascal is a hundredth of a hectopascal, so the pascals from TableQnhPa need no conversion:
    // 101325 is 1013.25 hPa.
    v.qnhCentiHpa = TableQnhPa(table);
    v.qnhText = PressureText(v.qnhCentiHpa, units);
    v.shiftText = ShiftText(table, units);
    v.lowestCentiHpa = LowestQnhPa();
    v.highestCentiHpa = HighestQnhPa();
    v.rangeText = QnhRangeText(units);
    return v;
}

ShownValue Altitude(int metres, Units units) {
    return {AltitudeShown(metres, units), AltitudeText(metres, units)};
}

ShownValue Rate(int cmPerSec, Units units) {
    return {RateShown(cmPerSec, units), RateText(cmPerSec, units)};
}

TotalsView TotalsViewOf(const std::vector<Flight>& flights, Units units) {
    const LogTotals totals = TotalsOf(flights);
    TotalsView v;
    v.inUse = totals.inUse;
    v.recordCount = static_cast<int>(flights.size());
    v.airSecs = totals.airSecs;
    v.airText = AirTimeText(totals.airSecs);
    v.highestRecord = totals.highestRecord;
    v.climbRecord = totals.climbRecord;
    v.sinkRecord = totals.sinkRecord;
    // TotalsOf yields which record holds each best; BestText gets that record's number and the
    // field it was best in, so the field here must match the total beside it.
    v.highestText = BestText(flights, totals.highestRecord, kFieldMaxAltM, units);
    v.climbText = BestText(flights, totals.climbRecord, kFieldMaxCRCm, units);
    v.sinkText = BestText(flights, totals.sinkRecord, kFieldMaxSRCm, units);
    for (const YearTotals& year : TotalsPerYear(flights)) {
        v.years.push_back({year.year, year.flights, year.airSecs, AirTimeText(year.airSecs)});
    }
    return v;
}

}  // namespace

RecordView RecordViewOf(int i, const Flight& f, Units units) {
    units = PilotUnits(units);
    RecordView r;
    r.index = i;
    // The flag alone marks an unused record: the texts and heights below are filled in for it all
    // the same.
    r.inUse = !Unused(f);
    r.fields = f;
    r.dateText = DateText(f);
    r.timeText = TimeOfDayText(f);
    r.durationSecs = DurationSecs(f);
    r.durationText = DurationText(f);
    r.launch = Altitude(f[kFieldLaunchAltM], units);
    r.max = Altitude(f[kFieldMaxAltM], units);
    r.landing = Altitude(f[kFieldLZAltM], units);
    r.climb = Rate(f[kFieldMaxCRCm], units);
    r.sink = Rate(f[kFieldMaxSRCm], units);
    return r;
}

// A wrong size ends the view with only status and err set, before the image is loaded. Otherwise
// the check command gives the verdict, and the rest is read from the image once loaded.
ImageView View(const std::string& path, const Bytes& file, Units units) {
    units = PilotUnits(units);
    ImageView view;
    if (!HoldsImage(file.size())) {
        const Result refused = WrongSize(path, file.size());
        view.status = refused.status;
        view.err = refused.err;
        return view;
    }
    view.units = {UnitsName(units), AltitudeUnit(units), RateUnit(units), PressureUnit(units)};
    CommandLine check;
    check.action = CommandLine::Action::kRun;
    check.command = Command::kCheck;
    check.file = path;
    check.units = units;
    const Result checked = Run(check, file);
    // What the check command says of these same bytes, output first, then errors. Its status is
    // not copied into view.status, so a failed check has to be read from this text.
    view.verdict = checked.out + checked.err;
    // Has to come before everything below: ReadChecksum takes no file and ViewOf goes to
    // MemoryImage(), so without this they would not describe this file.
    LoadImage(file);
    CPerma perma;
    const std::vector<Flight> flights = ReadFlights(perma);
    view.totals = TotalsViewOf(flights, units);
    view.resetErases = view.totals.inUse;

    const ChecksumState checksum = ReadChecksum();
    view.checksum.bad = checksum.bad;
    view.checksum.stored = checksum.stored;
    view.checksum.computed = checksum.computed;
    view.checksum.text = DescribeChecksum(checksum);
    view.checksum.fixKeeps = FixKeepsText(checksum);
    view.checksum.resetErases = ResetErasesText(view.resetErases);

    for (const Setting& s : kSettings) {
        view.settings.push_back(ViewOf(s, perma, units));
    }
    view.table = TableView(perma.ReadHypsoSel(), units);
    // Flights are added in order, none skipped, so a record's index is also its place in
    // view.records.
    for (int i = 0; i < static_cast<int>(flights.size()); ++i) {
        view.records.push_back(RecordViewOf(i, flights[i], units));
    }
    return view;
}

namespace {

// error is the full line in the words of set, reason a shorter form without the setting's name. ok
// keeps its default, since only Taken sets it to true.
PilotValue Refused(const std::string& error, const std::string& reason) {
    PilotValue value;
    value.error = error;
    value.reason = reason;
    return value;
}

PilotValue Taken(const Setting& setting, int stored, const std::string& assignment, Units units) {
    PilotValue value;
    value.ok = true;
    value.assignment = assignment;
    value.stored = stored;
    value.storedText = PilotText(setting, stored, units);
    return value;
}

// qnh: as set takes it where it can (so its line says the QNH typed), else rounded to the
// nearest table.
PilotValue FromQnh(const std::string& text, Units units) {
    const Setting& table = kSettings[kTableSetting];
    const std::string unit = PressureUnit(units);
    const std::string range = QnhRangeText(units);
    // Nothing is run here: parsing a set command applies its own rules to the typed QNH. The lone
    // dash fills the place of the file, and the one assignment given is read back as
    // assignments[0].
    const CommandLine line = ParseCommandLine(
        {"set", std::string("--units=") + UnitsName(units), "--", "-", kQnhName + ("=" + text)});
    if (line.action == CommandLine::Action::kRun) {
        return Taken(table, line.assignments[0].value, kQnhName + ("=" + text), units);
    }
    Exact typed{};
    if (!ParseExact(text, &typed)) {
        return Refused(line.error, "'" + text + "' is not a number of " + unit);
    }
    const Exact pa = PressurePaFromTyped(typed, units);
    // Tested before rounding, or a QNH far outside the range would quietly become the nearest
    // table at its end.
    if (!QnhInRange(pa)) {
        return Refused(line.error, text + " " + unit + " is outside " + range);
    }
    const int nearest = NearestTable(pa);
    // The parser has refused this QNH as typed, so the assignment names the table by its index
    // instead.
    return Taken(table, nearest, std::string(table.name) + "=" + std::to_string(nearest), units);
}

}  // namespace

PilotValue FromPilotUnits(const std::string& name, const std::string& text, Units units) {
    units = PilotUnits(units);
    const Setting* setting = FindSetting(name);
    if (setting == nullptr) {
        if (name == kQnhName) {
            return FromQnh(text, units);
        }
        return Refused("set: unknown setting '" + name + "'; settings: " + SettingNames(),
                       "no such setting");
    }
    // The table by its index; its pilot's unit, the QNH, goes by qnh.
    const bool byIndex = setting->pilotScale == 0;
    const std::string unit = byIndex ? "" : PilotUnit(*setting, units);
    const std::string range = byIndex ? RangeText(*setting) : PilotRangeText(*setting, units);
    const std::string takes = "; " + name + " takes " + range;
    Exact typed{};
    if (!ParseExact(text, &typed)) {
        const std::string what = unit.empty() ? "a number" : "a number of " + unit;
        return Refused("set: " + name + ": '" + text + "' is not " + what + takes,
                       "'" + text + "' is not " + what);
    }
    // Rounded first, then tested: for a setting that is not a rate, with an upper limit of 20, a
    // typed 20.4 becomes 20 and is taken, while 20.6 becomes 21 and is refused.
    const long stored =
        setting->rate ? RateCmFromTyped(typed, units) : static_cast<long>(NearestWhole(typed));
    // Past every range, so the int holds it.
    if (OutOfRange(*setting, static_cast<int>(std::min(stored, kPastEveryValue)))) {
        return Refused("set: " + name + ": " + text + " is out of range" + takes,
                       text + (unit.empty() ? "" : " " + unit) + " is outside " + range);
    }
    // A number above kPastEveryValue was cut to it for the test and refused, so one that large
    // never reaches this cast.
    const int value = static_cast<int>(stored);
    PilotValue taken = Taken(*setting, value, name + "=" + std::to_string(value), units);
    taken.storedText = byIndex ? std::to_string(value) : taken.storedText;
    return taken;
}

}  // namespace permatool
