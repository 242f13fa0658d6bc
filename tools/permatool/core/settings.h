// The five settings of the store: the names a pilot types, the store's own field names,
// the range the firmware reads them in, and the store's read and write for each.
#pragma once

#include <string>

#include "perma.h"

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
    int (*read)(CPerma&);
    void (*write)(CPerma&, int value);
};

constexpr int kSettingCount = 5;
extern const Setting kSettings[kSettingCount];

// The setting named `name`, by its typed or its field name; nullptr when there is none.
const Setting* FindSetting(const std::string& name);

// "table, sink, window, record, filter"
std::string SettingNames();

// "120 cm/s", "3"
std::string WithUnit(const Setting& setting, int value);

// "0 to 39", "50 to 250 cm/s"
std::string RangeText(const Setting& setting);

}  // namespace permatool
