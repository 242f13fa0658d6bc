#include "flight_log.h"

namespace permatool {
namespace {

constexpr long kSecsPerMin = 60;
constexpr long kSecsPerHour = 3600;

// Keeps in `*best` the first record with the largest value of `field`.
void KeepFirstLargest(const std::vector<Flight>& flights, int i, Field field, int* best) {
    if (*best < 0 || flights[i][field] > flights[*best][field]) {
        *best = i;
    }
}

}  // namespace

const FieldInfo kFields[kFieldCount] = {
    {"year", [](CPerma& p, int i) { return p.ReadYear(i); }, 0},
    {"month", [](CPerma& p, int i) { return p.ReadMon(i); }, 1},
    {"day", [](CPerma& p, int i) { return p.ReadDom(i); }, 1},
    {"duration hours", [](CPerma& p, int i) { return p.ReadFHrs(i); }, 0},
    {"duration minutes", [](CPerma& p, int i) { return p.ReadFMin(i); }, 0},
    {"duration seconds", [](CPerma& p, int i) { return p.ReadFSec(i); }, 0},
    {"logged hour", [](CPerma& p, int i) { return p.ReadLHr(i); }, 0},
    {"logged minute", [](CPerma& p, int i) { return p.ReadLMin(i); }, 0},
    {"launch altitude (m)", [](CPerma& p, int i) { return p.ReadLaunchAltM(i); }, 0},
    {"maximum altitude (m)", [](CPerma& p, int i) { return p.ReadMaxAltM(i); }, 0},
    {"landing-zone altitude (m)", [](CPerma& p, int i) { return p.ReadLZAltM(i); }, 0},
    {"maximum climb (cm/s)", [](CPerma& p, int i) { return p.ReadMaxCRCm(i); }, 0},
    {"maximum sink (cm/s)", [](CPerma& p, int i) { return p.ReadMaxSRCm(i); }, 0},
};

Flight ReadFlight(CPerma& perma, int i) {
    Flight flight;
    for (int f = 0; f < kFieldCount; ++f) {
        flight[f] = kFields[f].read(perma, i);
    }
    return flight;
}

bool Unused(const Flight& flight) {
    for (int f = 0; f < kFieldCount; ++f) {
        if (flight[f] != kFields[f].factory) {
            return false;
        }
    }
    return true;
}

LogTotals TotalsOf(const std::vector<Flight>& flights) {
    LogTotals totals;
    for (int i = 0; i < static_cast<int>(flights.size()); ++i) {
        const Flight& f = flights[i];
        if (Unused(f)) {
            continue;
        }
        ++totals.inUse;
        totals.airSecs += f[kFHrs] * kSecsPerHour + f[kFMin] * kSecsPerMin + f[kFSec];
        KeepFirstLargest(flights, i, kMax, &totals.highestRecord);
        KeepFirstLargest(flights, i, kClimb, &totals.climbRecord);
        KeepFirstLargest(flights, i, kSink, &totals.sinkRecord);
    }
    return totals;
}

}  // namespace permatool
