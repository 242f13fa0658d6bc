// What the page's script calls: a file's bytes and its name in, permatool's reply out,
// through permatool's core. Each call stands alone; replies live until the page frees them.
//
// Memory: page_alloc(size) gives a buffer for bytes or a NUL-terminated UTF-8 text;
// page_free(p) frees it and every char* reply below. A null text reads as "".
//
// Running a command, as permatool runs it on a file:
//   page_run(bytes, size, name, words) -> Result*
//     words: the command and its options, one a line, e.g. "check", "log\n--csv",
//       "set\n--units=imperial\nsink=120\nqnh=29.92", "fix", "reset" (--units=metric or
//       --units=imperial, or --units and the unit as the next word).
//     name: the file's name, passed as data: it is never split or read as an option, so a
//       name with a line break, "--help", 255 bytes or any UTF-8 works.
//   page_wrong_size(name, size) -> Result*: what every command says of a file of `size`
//     bytes that holds no image (ask page_holds_image(size) first: such a file is not read).
//   page_status(r), page_out(r), page_err(r), page_file(r), page_file_size(r): the exit
//     status (0 done, 1 check: checksum bad, 2 nothing written, ...), standard output and
//     error texts, and the new file's bytes when the command changed the image (size 0
//     otherwise); page_release(r) frees the Result.
//
// Views, as JSON texts (char*, freed with page_free); units: "metric" (also for null or
// anything else) or "imperial":
//   page_view(bytes, size, name, units) ->
//     {"status": 0 | 2, "err": "" | permatool's refusal (then nothing else follows),
//      "units": {"name", "altitude": "m"|"ft", "rate": "m/s"|"ft/min", "pressure": "hPa"|"inHg"},
//      "verdict": what `permatool check` prints (checksum, settings out of range, repairs),
//      "checksum": {"bad", "stored", "computed", "text", "fixKeeps", "resetErases"},
//      "settings": [ five, in image order: table, sink, window, record, filter:
//        {"name": "sink" (as set takes it), "field": "SinkThresholdCm", "label": "sink
//         threshold", "stored" (the byte), "value" (read by the instrument), "lo", "hi",
//         "factory" (stored units), "changed" (= differsFromFactory; kept for older pages),
//         "differsFromFactory", "outOfRange", "outOfRangeText" ("" when in range),
//         "unit" (stored: "cm/s"), "unitText" (chosen: "m/s"), "valueText", "rangeText",
//         "factoryText" (all in the chosen units)} ],
//      "table": {"index", "qnhCentiHpa" (Pa), "qnhText", "shiftText", "lowestCentiHpa",
//        "highestCentiHpa", "rangeText"} (texts in the chosen units),
//      "records": [ fifty: {"index", "inUse", "year", "month", "day" (bytes as stored),
//        "dateText" ("23-07-14": the year byte as stored, no epoch added), "hour", "minute",
//        "timeText" ("13:05", time of day logged), "durationSecs", "durationText"
//        ("1:23:45"), and for launch, max, landing (altitudes) and climb, sink (rates):
//        "<k>" (stored: m or cm/s), "<k>Shown" (a number in the chosen unit: 4921, 1.2),
//        "<k>Text" ("4921 ft", "1.20 m/s")}; also "lz" = "landing" stored ],
//      "totals": {"inUse", "recordCount", "airSecs", "airText", "highestRecord",
//        "climbRecord", "sinkRecord" (-1: none), "highestText", "climbText", "sinkText",
//        "years": [ {"year" (byte as stored), "flights", "airSecs", "airText"} ascending ]},
//      "resetErases": records in use}
//   page_pilot_value(name, text, units) -> {"ok", "assignment" ("sink=120": a word for
//     page_run's set, run with the same --units: a qnh= in inHg needs --units=imperial),
//     "error" (set's words), "reason" (the field's own words, in its unit,
//     no command prefix), "stored" (the byte set would store), "storedText" (shown back as
//     stored: "1.23 m/s")}: a value typed in the chosen unit, any decimals, rounded to the
//     nearest stored step (of two equally near the lower); name is set's: table, qnh, sink,
//     window, record, filter.
//   page_diff(bytesA, sizeA, nameA, bytesB, sizeB, nameB, units) ->
//     {"status": 0 equal | 1 differ | 2 error, "err", "out" (what `permatool diff` prints),
//      "equal", "checksumDiffers", "reservedDiffers" (both reported, not counted),
//      "settings": [ {"name", "label", "a", "b" (bytes stored), "aText", "bText"} ],
//      "flights": [ {"index", "fields": [labels that differ], "text", "a": record, "b":
//        record} ] (records as in page_view)}
//   page_download_name(name, year, month, day, hour, minute, second) -> the plain text
//     (not JSON) of the changed image's name: "flight-2027-01-02-140512.sav", at most 200
//     bytes of UTF-8, extension and date kept.
//   page_holds_image(size) -> 1 when a file of `size` bytes can hold the image.
#include "page_api.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diff.h"
#include "download_name.h"
#include "json_text.h"
#include "permatool_core.h"
#include "permatool_views.h"

namespace {

std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

permatool::Units UnitsOf(const char* text) {
    permatool::Units units = permatool::Units::kMetric;
    permatool::ParseUnits(TextOf(text), &units);
    return units;
}

// The page's words, one a line.
std::vector<std::string> Words(const char* lines) {
    std::vector<std::string> words(1);
    for (const char* c = lines; c != nullptr && *c != '\0'; ++c) {
        if (*c == '\n') {
            words.emplace_back();
        } else {
            words.back() += *c;
        }
    }
    return words;
}

permatool::Bytes BytesOf(const std::uint8_t* bytes, std::size_t size) {
    return permatool::Bytes(bytes, bytes + size);
}

// A copy the page frees with page_free.
char* Handed(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string SettingJson(const permatool::SettingView& s) {
    json::Object o;
    o.Text("name", s.name).Text("field", s.field).Text("label", s.label);
    o.Number("stored", s.stored).Number("value", s.value).Number("lo", s.lo).Number("hi", s.hi);
    o.Number("factory", s.factory).Flag("changed", s.changed);
    o.Flag("differsFromFactory", s.differsFromFactory).Flag("outOfRange", s.outOfRange);
    o.Text("outOfRangeText", s.outOfRangeText).Text("unit", s.unit).Text("unitText", s.unitText);
    o.Text("pilotUnit", s.pilotUnit).Text("valueText", s.valueText);
    o.Text("rangeText", s.rangeText).Text("factoryText", s.factoryText);
    return o.Done();
}

void Shown(json::Object& o, const std::string& key, int stored, const permatool::ShownValue& v) {
    o.Number(key.c_str(), stored);
    o.Raw((key + "Shown").c_str(), permatool::NumberText(v.number));
    o.Text((key + "Text").c_str(), v.text);
}

std::string RecordJson(const permatool::RecordView& r) {
    using namespace perma_layout;
    const permatool::Flight& f = r.fields;
    json::Object o;
    o.Number("index", r.index).Flag("inUse", r.inUse);
    o.Number("year", f[kFieldYear]).Number("month", f[kFieldMon]).Number("day", f[kFieldDom]);
    o.Text("dateText", r.dateText).Number("hour", f[kFieldLHr]).Number("minute", f[kFieldLMin]);
    o.Text("timeText", r.timeText).Number("durationSecs", r.durationSecs);
    o.Text("durationText", r.durationText);
    Shown(o, "launch", f[kFieldLaunchAltM], r.launch);
    Shown(o, "max", f[kFieldMaxAltM], r.max);
    Shown(o, "landing", f[kFieldLZAltM], r.landing);
    o.Number("lz", f[kFieldLZAltM]);
    Shown(o, "climb", f[kFieldMaxCRCm], r.climb);
    Shown(o, "sink", f[kFieldMaxSRCm], r.sink);
    return o.Done();
}

std::string TotalsJson(const permatool::TotalsView& t) {
    json::Object o;
    o.Number("inUse", t.inUse).Number("recordCount", t.recordCount);
    o.Number("airSecs", t.airSecs).Text("airText", t.airText);
    o.Number("highestRecord", t.highestRecord).Number("climbRecord", t.climbRecord);
    o.Number("sinkRecord", t.sinkRecord).Text("highestText", t.highestText);
    o.Text("climbText", t.climbText).Text("sinkText", t.sinkText);
    std::vector<std::string> years;
    for (const permatool::YearView& y : t.years) {
        json::Object year;
        year.Number("year", y.year).Number("flights", y.flights);
        year.Number("airSecs", y.airSecs).Text("airText", y.airText);
        years.push_back(year.Done());
    }
    o.Raw("years", json::Array(years));
    return o.Done();
}

std::string ViewJson(const permatool::ImageView& v) {
    json::Object o;
    o.Number("status", v.status).Text("err", v.err);
    if (v.status != permatool::kDone) {
        return o.Done();
    }
    json::Object units;
    units.Text("name", v.units.name).Text("altitude", v.units.altitude);
    units.Text("rate", v.units.rate).Text("pressure", v.units.pressure);
    o.Raw("units", units.Done()).Text("verdict", v.verdict);
    json::Object checksum;
    checksum.Flag("bad", v.checksum.bad).Number("stored", v.checksum.stored);
    checksum.Number("computed", v.checksum.computed).Text("text", v.checksum.text);
    checksum.Text("fixKeeps", v.checksum.fixKeeps).Text("resetErases", v.checksum.resetErases);
    o.Raw("checksum", checksum.Done());
    std::vector<std::string> settings;
    for (const permatool::SettingView& s : v.settings) {
        settings.push_back(SettingJson(s));
    }
    o.Raw("settings", json::Array(settings));
    json::Object table;
    table.Number("index", v.table.index).Number("qnhCentiHpa", v.table.qnhCentiHpa);
    table.Text("qnhText", v.table.qnhText).Text("shiftText", v.table.shiftText);
    table.Number("lowestCentiHpa", v.table.lowestCentiHpa);
    table.Number("highestCentiHpa", v.table.highestCentiHpa);
    table.Text("rangeText", v.table.rangeText);
    o.Raw("table", table.Done());
    std::vector<std::string> records;
    for (const permatool::RecordView& r : v.records) {
        records.push_back(RecordJson(r));
    }
    o.Raw("records", json::Array(records)).Raw("totals", TotalsJson(v.totals));
    o.Number("resetErases", v.resetErases);
    return o.Done();
}

std::string DiffJson(const permatool::DiffView& d) {
    json::Object o;
    o.Number("status", d.status)
        .Text("err", d.err)
        .Text("out", d.out)
        .Flag("equal", d.status == permatool::kDone);
    o.Flag("checksumDiffers", d.checksumDiffers).Flag("reservedDiffers", d.reservedDiffers);
    std::vector<std::string> settings;
    for (const permatool::SettingDiff& s : d.settings) {
        json::Object setting;
        setting.Text("name", s.name).Text("label", s.label).Number("a", s.a).Number("b", s.b);
        setting.Text("aText", s.aText).Text("bText", s.bText);
        settings.push_back(setting.Done());
    }
    o.Raw("settings", json::Array(settings));
    std::vector<std::string> flights;
    for (const permatool::FlightDiff& f : d.flights) {
        std::vector<std::string> fields;
        for (const std::string& field : f.fields) {
            fields.push_back(json::Quoted(field));
        }
        json::Object flight;
        flight.Number("index", f.index).Raw("fields", json::Array(fields)).Text("text", f.text);
        flight.Raw("a", RecordJson(f.a)).Raw("b", RecordJson(f.b));
        flights.push_back(flight.Done());
    }
    o.Raw("flights", json::Array(flights));
    return o.Done();
}

}  // namespace

extern "C" {

std::uint8_t* page_alloc(std::size_t size) {
    return static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
}

void page_free(void* p) {
    std::free(p);
}

int page_holds_image(double size) {
    return permatool::HoldsImage(static_cast<std::uint64_t>(size));
}

permatool::Result* page_run(const std::uint8_t* bytes, std::size_t size, const char* name,
                            const char* words) {
    return new permatool::Result(
        permatool::RunNamed(Words(words), TextOf(name), BytesOf(bytes, size)));
}

permatool::Result* page_wrong_size(const char* name, double size) {
    return new permatool::Result(
        permatool::WrongSize(TextOf(name), static_cast<std::uint64_t>(size)));
}

int page_status(const permatool::Result* r) {
    return r->status;
}
const char* page_out(const permatool::Result* r) {
    return r->out.c_str();
}
const char* page_err(const permatool::Result* r) {
    return r->err.c_str();
}
const std::uint8_t* page_file(const permatool::Result* r) {
    return r->file.data();
}
std::size_t page_file_size(const permatool::Result* r) {
    return r->file.size();
}
void page_release(permatool::Result* r) {
    delete r;
}

char* page_view(const std::uint8_t* bytes, std::size_t size, const char* name, const char* units) {
    return Handed(ViewJson(permatool::View(TextOf(name), BytesOf(bytes, size), UnitsOf(units))));
}

char* page_pilot_value(const char* name, const char* text, const char* units) {
    const permatool::PilotValue value =
        permatool::FromPilotUnits(TextOf(name), TextOf(text), UnitsOf(units));
    json::Object o;
    o.Flag("ok", value.ok).Text("assignment", value.assignment).Text("error", value.error);
    o.Text("reason", value.reason).Number("stored", value.stored);
    o.Text("storedText", value.storedText);
    return Handed(o.Done());
}

char* page_diff(const std::uint8_t* bytesA, std::size_t sizeA, const char* nameA,
                const std::uint8_t* bytesB, std::size_t sizeB, const char* nameB,
                const char* units) {
    return Handed(DiffJson(permatool::Diff(TextOf(nameA), BytesOf(bytesA, sizeA), TextOf(nameB),
                                           BytesOf(bytesB, sizeB), UnitsOf(units))));
}

char* page_download_name(const char* name, int year, int month, int day, int hour, int minute,
                         int second) {
    return Handed(permatool::DownloadName(TextOf(name), {year, month, day, hour, minute, second}));
}

}  // extern "C"
