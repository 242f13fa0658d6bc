/*
 * Joins rows of the store's layout table with the words, pilot's unit and accessors given here,
 * then looks settings up by name and puts their values into text. Two marks of a setting steer the
 * text: a pilotScale of 0 sends a value through the QNH, rate sends it through the rate
 * conversion, and other values are scaled as decimals. Ranges go through the same formatting as
 * single values, so a bound reads as a value would.
 */
#include "settings.h"

#include <string_view>

#include "decimal.h"
#include "qnh.h"

namespace permatool {

namespace {

// What permatool adds to a row of the layout table.
struct Words {
    perma_layout::SettingId id;
    const char* name;
    const char* label;
    const char* pilotUnit;
    int pilotScale;
    int (*read)(CPerma&);
    void (*write)(CPerma&, int value);
};

// Setting is filled by position, so this order must follow its fields; two const char* swapped
// would still compile. The unit is compared as a string_view, because == on two const char*
// compares addresses.
constexpr Setting Row(const Words& w) {
    const perma_layout::Field& f = perma_layout::kSettings[w.id];
    return {w.name,    f.name,      w.label,      f.content,
            f.unit,    f.offset,    f.lo,         f.hi,
            f.factory, w.pilotUnit, w.pilotScale, std::string_view(f.unit) == "cm/s",
            w.read,    w.write};
}

}  // namespace

const Setting kSettings[kSettingCount] = {
    Row({perma_layout::kSettingHypsoSel, "table", "altitude table", "hPa", 0,
         [](CPerma& p) { return p.ReadHypsoSel(); }, [](CPerma& p, int v) { p.WriteHypsoSel(v); }}),
    Row({perma_layout::kSettingSinkThresholdCm, "sink", "sink threshold (cm/s)", "m/s", 100,
         [](CPerma& p) { return p.ReadSinkThresholdCm(); },
         [](CPerma& p, int v) { p.WriteSinkThresholdCm(v); }}),
    Row({perma_layout::kSettingWindowSecs, "window", "time window (s)", "s", 1,
         [](CPerma& p) { return p.ReadWindowSecs(); },
         [](CPerma& p, int v) { p.WriteWindowSecs(v); }}),
    Row({perma_layout::kSettingCurInx, "record", "current record", "", 1,
         [](CPerma& p) { return p.ReadCurInx(); }, [](CPerma& p, int v) { p.WriteCurInx(v); }}),
    Row({perma_layout::kSettingKLPFC, "filter", "low-pass filter constant", "", 1,
         [](CPerma& p) { return p.ReadKLPFC(); }, [](CPerma& p, int v) { p.WriteKLPFC(v); }}),
};

const Setting* FindSetting(const std::string& name) {
    for (const Setting& s : kSettings) {
        if (name == s.name || name == s.field) {
            return &s;
        }
    }
    return nullptr;
}

std::string SettingNames() {
    std::string names;
    for (const Setting& s : kSettings) {
        names += (names.empty() ? "" : ", ") + std::string(s.name);
        // The QNH has no row of its own, so its name goes in behind the table's, whose row must
        // stand at index kTableSetting.
        if (&s == &kSettings[kTableSetting]) {
            names += std::string(", ") + kQnhName;
        }
    }
    return names;
}

std::string WithUnit(const Setting& setting, int value) {
    return std::to_string(value) + (*setting.unit != '\0' ? std::string(" ") + setting.unit : "");
}

std::string RangeText(const Setting& setting) {
    return std::to_string(setting.lo) + " to " + WithUnit(setting, setting.hi);
}

std::string PilotText(const Setting& setting, int value, Units units) {
    if (setting.pilotScale == 0) {
        return PressureText(TableQnhPa(value), PilotUnits(units));
    }
    // The sink row leaves here despite its scale of 100: 250 is 2.50 m/s or 492 ft/min, by the
    // units asked for.
    if (setting.rate) {
        return RateText(value, PilotUnits(units));
    }
    return DecimalText(value, setting.pilotScale) +
           (*setting.pilotUnit != '\0' ? std::string(" ") + setting.pilotUnit : "");
}

std::string PilotRangeText(const Setting& setting, Units units) {
    const std::string lo = PilotText(setting, setting.lo, units);
    // The unit once, after the upper end.
    const std::size_t blank = lo.find(' ');
    // Without a unit there is no blank, and substr up to npos keeps the whole lower end.
    return lo.substr(0, blank) + " to " + PilotText(setting, setting.hi, units);
}

std::string PilotUnit(const Setting& setting, Units units) {
    if (setting.pilotScale == 0) {
        return PressureUnit(PilotUnits(units));
    }
    return setting.rate ? RateUnit(PilotUnits(units)) : setting.pilotUnit;
}

// Takes the raw byte, as a value from read is already brought to the nearest bound. Both bounds
// count as inside.
bool OutOfRange(const Setting& setting, int stored) {
    return stored < setting.lo || stored > setting.hi;
}

}  // namespace permatool
