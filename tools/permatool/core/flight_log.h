// The flight log records as the firmware reads them, and what they add up to. The fields,
// their order and factory values are the store's layout table's.
#pragma once

#include <array>
#include <vector>

#include "perma.h"
#include "perma_layout.h"

namespace permatool {

// Record fields in their image order: kFieldYear .. kFieldMaxSRCm.
using Field = perma_layout::FieldId;
using perma_layout::kFieldCount;
using perma_layout::kFieldDom;
using perma_layout::kFieldFHrs;
using perma_layout::kFieldFMin;
using perma_layout::kFieldFSec;
using perma_layout::kFieldLaunchAltM;
using perma_layout::kFieldLHr;
using perma_layout::kFieldLMin;
using perma_layout::kFieldLZAltM;
using perma_layout::kFieldMaxAltM;
using perma_layout::kFieldMaxCRCm;
using perma_layout::kFieldMaxSRCm;
using perma_layout::kFieldMon;
using perma_layout::kFieldYear;

struct FieldInfo {
    const char* csvHeading;
    int (*read)(CPerma&, int i);
};
extern const FieldInfo kFields[kFieldCount];

using Flight = std::array<int, kFieldCount>;

Flight ReadFlight(CPerma& perma, int i);

// All fifty, in record order.
std::vector<Flight> ReadFlights(CPerma& perma);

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

// The flight's duration.
long DurationSecs(const Flight& flight);

// The records in use with one year byte, as stored: no epoch is added.
struct YearTotals {
    int year = 0;
    int flights = 0;
    long airSecs = 0;
};
// Ascending by the year byte; only years that have a flight in use.
std::vector<YearTotals> TotalsPerYear(const std::vector<Flight>& flights);

}  // namespace permatool
