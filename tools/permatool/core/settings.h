// The five settings of the store as permatool offers them: the name a pilot types, the
// words of show and of set's help, the unit a pilot reads, and the store's read and write.
// Offset, range, factory value, unit and field name come from the store's layout table.
#pragma once

#include <string>

#include "perma.h"
#include "perma_layout.h"
#include "units.h"

namespace permatool {

// Plain functions rather than member pointers: calls through those draw a false
// -Warray-bounds from GCC 12 on a class this small.
struct Setting {
    const char* name;   // as typed for set
    const char* field;  // the store's field name, accepted for set too
    const char* label;  // heading of its row in show
    const char* help;   // what it is, for set's help
    const char* unit;   // of its values, empty for a plain number
    int offset;         // in the image
    int lo, hi;         // read range; a stored byte outside it reads as the nearest bound
    int factory;        // as the factory reset leaves it
    // The unit a pilot reads it in and how many stored units make one of those; the
    // altitude table's is the QNH (qnh.h), marked by a scale of 0.
    const char* pilotUnit;
    int pilotScale;
    bool rate;  // a rate in cm/s, which a pilot reads in m/s or ft/min
    int (*read)(CPerma&);
    void (*write)(CPerma&, int value);
};

constexpr int kSettingCount = perma_layout::kSettingCount;
extern const Setting kSettings[kSettingCount];
constexpr int kTableSetting = perma_layout::kSettingHypsoSel;

// The setting named `name`, by its typed or its field name; nullptr when there is none.
const Setting* FindSetting(const std::string& name);

// "table, qnh, sink, window, record, filter": every name set takes, the store's aside.
std::string SettingNames();

// "120 cm/s", "3"
std::string WithUnit(const Setting& setting, int value);

// "0 to 39", "50 to 250 cm/s"
std::string RangeText(const Setting& setting);

// A stored value in the pilot's unit: "2.50 m/s", "1 s", "8"; the table as its QNH.
// kStored reads as kMetric: a pilot never reads cm/s.
std::string PilotText(const Setting& setting, int value, Units units = Units::kMetric);

// The read range in the pilot's unit: "0.50 to 2.50 m/s", "1003.25 to 1022.75 hPa".
std::string PilotRangeText(const Setting& setting, Units units = Units::kMetric);

// A pilot's unit of the setting: "m/s", "ft/min", "hPa", "s", "".
std::string PilotUnit(const Setting& setting, Units units);

// Whether the stored byte lies outside the read range, so the instrument reads a bound.
bool OutOfRange(const Setting& setting, int stored);

}  // namespace permatool
