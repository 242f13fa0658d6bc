// Two images compared as a pilot compares them: the settings and the flights in use. A
// checksum or reserved bytes that differ are said, but do not make the images differ.
#pragma once

#include <string>
#include <vector>

#include "permatool_views.h"

namespace permatool {

struct SettingDiff {
    std::string name;          // "sink"
    std::string label;         // "sink threshold"
    int a = 0, b = 0;          // the bytes stored
    std::string aText, bText;  // as the instrument reads them: "2.50 m/s", "0.50 m/s (stored 44)"
};

struct FlightDiff {
    int index = 0;
    RecordView a, b;
    std::vector<std::string> fields;  // the labels of what differs: "maximum altitude", ...
    std::string text;                 // diff's line for it, without its end
};

struct DiffView {
    int status = kDone;  // kDone equal, kMismatch not, kNothingWritten neither is an image
    std::string err;     // as every command words a file that holds no image
    std::string out;     // what diff prints
    bool checksumDiffers = false;  // reported, not counted
    bool reservedDiffers = false;  // reported, not counted
    std::vector<SettingDiff> settings;
    std::vector<FlightDiff> flights;
};

DiffView Diff(const std::string& pathA, const Bytes& a, const std::string& pathB, const Bytes& b,
              Units units);

}  // namespace permatool
