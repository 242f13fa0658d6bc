/*
 * Turns the log records into arrays of field values and sums them up. ReadFlight fills a Flight
 * through the kFields readers, and the totals then work on those arrays without touching the store
 * again. A record counts as in use once one field leaves its factory value, and both kinds of
 * totals skip the others.
 */
#include "flight_log.h"

#include "units.h"

namespace permatool {
namespace {

constexpr long kSecsPerHour = kSecsPerMin * kMinsPerHour;

// Keeps in `*best` the first record with the largest value of `field`.
void KeepFirstLargest(const std::vector<Flight>& flights, int i, Field field, int* best) {
    // The sign test comes first so that -1 is never used as an index. The strict comparison keeps
    // the earlier record on a tie: altitudes 900, 1200, 1200 leave *best at 1.
    if (*best < 0 || flights[i][field] > flights[*best][field]) {
        *best = i;
    }
}

}  // namespace

// In the layout table's order; the CSV headings are the log's own words.
const FieldInfo kFields[kFieldCount] = {
    {"year", [](CPerma& p, int i) { return p.ReadYear(i); }},
    {"month", [](CPerma& p, int i) { return p.ReadMon(i); }},
    {"day", [](CPerma& p, int i) { return p.ReadDom(i); }},
    {"duration hours", [](CPerma& p, int i) { return p.ReadFHrs(i); }},
    {"duration minutes", [](CPerma& p, int i) { return p.ReadFMin(i); }},
    {"duration seconds", [](CPerma& p, int i) { return p.ReadFSec(i); }},
    {"logged hour", [](CPerma& p, int i) { return p.ReadLHr(i); }},
    {"logged minute", [](CPerma& p, int i) { return p.ReadLMin(i); }},
    {"launch altitude (m)", [](CPerma& p, int i) { return p.ReadLaunchAltM(i); }},
    {"maximum altitude (m)", [](CPerma& p, int i) { return p.ReadMaxAltM(i); }},
    {"landing-zone altitude (m)", [](CPerma& p, int i) { return p.ReadLZAltM(i); }},
    {"maximum climb (cm/s)", [](CPerma& p, int i) { return p.ReadMaxCRCm(i); }},
    {"maximum sink (cm/s)", [](CPerma& p, int i) { return p.ReadMaxSRCm(i); }},
};

Flight ReadFlight(CPerma& perma, int i) {
    Flight flight;
    for (int f = 0; f < kFieldCount; ++f) {
        // The same index f selects the reader here and the factory value in Unused, so kFields
        // must follow the order of kRecordFields.
        flight[f] = kFields[f].read(perma, i);
    }
    return flight;
}

std::vector<Flight> ReadFlights(CPerma& perma) {
    std::vector<Flight> flights;
    for (int i = 0; i < perma_layout::kRecordCount; ++i) {
        flights.push_back(ReadFlight(perma, i));
    }
    return flights;
}

bool Unused(const Flight& flight) {
    for (int f = 0; f < kFieldCount; ++f) {
        if (flight[f] != perma_layout::kRecordFields[f].factory) {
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
        totals.airSecs += DurationSecs(f);
        // Passes the index, not the flight, because a best is reported as a record number; skipped
        // records still count towards it.
        KeepFirstLargest(flights, i, kFieldMaxAltM, &totals.highestRecord);
        KeepFirstLargest(flights, i, kFieldMaxCRCm, &totals.climbRecord);
        KeepFirstLargest(flights, i, kFieldMaxSRCm, &totals.sinkRecord);
    }
    return totals;
}

long DurationSecs(const Flight& flight) {
    // 1 hour, 2 minutes and 3 seconds give 3600 + 120 + 3 = 3723.
    return flight[kFieldFHrs] * kSecsPerHour + flight[kFieldFMin] * kSecsPerMin +
           flight[kFieldFSec];
}

std::vector<YearTotals> TotalsPerYear(const std::vector<Flight>& flights) {
    std::vector<YearTotals> years;
    // One pass over the flights per possible year byte gives ascending order without sorting. A
    // year above the layout's upper limit would get no row.
    for (int year = 0; year <= perma_layout::kRecordFields[kFieldYear].hi; ++year) {
        YearTotals totals{year, 0, 0};
        for (const Flight& f : flights) {
            // The year alone is not enough, as an unused record carries a factory year too.
            if (f[kFieldYear] == year && !Unused(f)) {
                ++totals.flights;
                totals.airSecs += DurationSecs(f);
            }
        }
        // Tests the count rather than the time, so a year whose flights all last zero seconds
        // keeps its row.
        if (totals.flights > 0) {
            years.push_back(totals);
        }
    }
    return years;
}

}  // namespace permatool
