// The flight log records as the firmware reads them, and what they add up to.
#pragma once

#include <array>
#include <vector>

#include "perma.h"

namespace permatool {

// Record fields in their image order.
enum Field {
    kYear,
    kMon,
    kDom,
    kFHrs,
    kFMin,
    kFSec,
    kLHr,
    kLMin,
    kLaunch,
    kMax,
    kLZ,
    kClimb,
    kSink,
    kFieldCount
};

struct FieldInfo {
    const char* csvHeading;
    int (*read)(CPerma&, int i);
    int factory;  // as the factory reset leaves it
};
extern const FieldInfo kFields[kFieldCount];

using Flight = std::array<int, kFieldCount>;

Flight ReadFlight(CPerma& perma, int i);

// Every field still at its factory value.
bool Unused(const Flight& flight);

// The records in use, summed up. A best is the first record holding it; -1 when none is
// in use.
struct LogTotals {
    int inUse = 0;
    long airSecs = 0;  // sum of the flight durations
    int highestRecord = -1;
    int climbRecord = -1;
    int sinkRecord = -1;
};

LogTotals TotalsOf(const std::vector<Flight>& flights);

}  // namespace permatool
