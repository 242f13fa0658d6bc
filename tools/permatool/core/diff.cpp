/*
 * Compares two permanent-memory images and words the result for both the printed output and the
 * structured view. Each image in turn is loaded into the one shared backup memory and copied out
 * into a Facts, so the comparison itself works on two plain snapshots. Settings are compared by
 * stored byte, flight records by the values read through CPerma. Those two lists alone decide the
 * status; checksum and reserved bytes add lines to the text but leave it unchanged.
 */
#include "diff.h"

#include <array>
#include <utility>

#include "display_path.h"
#include "flight_log.h"
#include "image_memory.h"
#include "perma.h"
#include "report.h"
#include "settings.h"

namespace permatool {
namespace {

using Reserved = std::array<int, perma_layout::kReservedSize>;

// What of an image a comparison reads, taken while it is in backup memory.
struct Facts {
    // Both are indexed like kSettings: the raw byte, and what the setting's reader returns for it.
    // They part where the instrument does not take the byte as it stands.
    std::array<int, kSettingCount> stored{}, read{};
    std::vector<Flight> flights;
    ChecksumState checksum{};
    Reserved reserved{};
};

// Reads whatever image is loaded at the moment, so it must run after LoadImage and before the next
// one. The result holds its own copies and outlives that image.
Facts Read() {
    Facts facts;
    CPerma perma;
    for (int k = 0; k < kSettingCount; ++k) {
        facts.stored[k] = MemoryImage()[kSettings[k].offset];
        facts.read[k] = kSettings[k].read(perma);
    }
    facts.flights = ReadFlights(perma);
    facts.checksum = ReadChecksum();
    for (int k = 0; k < perma_layout::kReservedSize; ++k) {
        facts.reserved[k] = MemoryImage()[perma_layout::kReservedOffset + k];
    }
    return facts;
}

// A record's parts a pilot tells apart, with their words.
struct Part {
    const char* label;
    std::string (*text)(const RecordView& r);
};
// The order here is the order of the lines under a record and of the labels in FlightDiff::fields.
const Part kParts[] = {
    {"date", [](const RecordView& r) { return r.dateText; }},
    {"time of day", [](const RecordView& r) { return r.timeText; }},
    {"duration", [](const RecordView& r) { return r.durationText; }},
    {"launch altitude", [](const RecordView& r) { return r.launch.text; }},
    {"maximum altitude", [](const RecordView& r) { return r.max.text; }},
    {"landing altitude", [](const RecordView& r) { return r.landing.text; }},
    {"maximum climb", [](const RecordView& r) { return r.climb.text; }},
    {"maximum sink", [](const RecordView& r) { return r.sink.text; }},
};

std::string InUseText(const RecordView& r) {
    return r.dateText + " " + r.timeText + ", " + r.durationText + " in the air";
}

// "0.50 m/s", with the byte where the instrument reads another.
std::string SettingText(const Setting& s, int stored, int read, Units units) {
    // The stored byte is added only when it differs from the value read, so two bytes that read
    // alike still give different texts.
    return PilotText(s, read, units) +
           (stored != read ? " (stored " + std::to_string(stored) + ")" : "");
}

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

DiffView Diff(const std::string& pathA, const Bytes& a, const std::string& pathB, const Bytes& b,
              Units units) {
    DiffView diff;
    if (!HoldsImage(a.size()) || !HoldsImage(b.size())) {
        // When both sizes are wrong this is false, and the error names the first file.
        const bool bIsWrong = HoldsImage(a.size());
        diff.status = kNothingWritten;
        diff.err = WrongSize(bIsWrong ? pathB : pathA, bIsWrong ? b.size() : a.size()).err;
        return diff;
    }
    // Load and read must stay paired: loading b replaces a in the shared memory, so factsA has to
    // be complete by then.
    LoadImage(a);
    const Facts factsA = Read();
    LoadImage(b);
    const Facts factsB = Read();
    const std::string inA = " in " + DisplayPath(pathA);
    const std::string inB = " in " + DisplayPath(pathB);
    // "1250 m in a.img, 1251 m in b.img"
    const auto both = [&](const std::string& x, const std::string& y) {
        return x + inA + ", " + y + inB;
    };

    for (int k = 0; k < kSettingCount; ++k) {
        const Setting& s = kSettings[k];
        // The test is on stored bytes, so a setting counts as different even where the instrument
        // reads both bytes as the same value.
        if (factsA.stored[k] != factsB.stored[k]) {
            SettingDiff d{s.name,
                          s.help,
                          factsA.stored[k],
                          factsB.stored[k],
                          SettingText(s, factsA.stored[k], factsA.read[k], units),
                          SettingText(s, factsB.stored[k], factsB.read[k], units)};
            // The line is built before d is moved into the list, since its strings may be empty
            // afterwards.
            diff.out += d.label + ": " + both(d.aText, d.bText) + '\n';
            diff.settings.push_back(std::move(d));
        }
    }
    for (int i = 0; i < perma_layout::kRecordCount; ++i) {
        const Flight& fa = factsA.flights[i];
        const Flight& fb = factsB.flights[i];
        if (fa == fb) {
            continue;
        }
        FlightDiff d;
        d.index = i;
        d.a = RecordViewOf(i, fa, units);
        d.b = RecordViewOf(i, fb, units);
        d.text = "record " + std::to_string(i) + ": ";
        // With one side unused there is nothing to compare part by part: the line describes the
        // flight that exists, and fields stays empty.
        if (!d.a.inUse || !d.b.inUse) {
            const RecordView& used = d.a.inUse ? d.a : d.b;
            d.text += "in use" + (d.a.inUse ? inA : inB) + " only (" + InUseText(used) + ")";
        } else {
            // Drops the blank after the colon, turning "record 3: " into "record 3:", because what
            // follows brings its own line break or blank.
            d.text.pop_back();
            for (const Part& part : kParts) {
                // Compares the worded texts, not the numbers, so a part is listed only if the
                // difference shows in the chosen units.
                if (part.text(d.a) != part.text(d.b)) {
                    d.fields.push_back(part.label);
                    d.text += "\n  " + std::string(part.label) + " " +
                              both(part.text(d.a), part.text(d.b));
                }
            }
            // A field may differ below what is shown (an altitude in feet, rounded).
            if (d.fields.empty()) {
                d.text += " differs only below the units shown";
            }
        }
        diff.out += d.text + '\n';
        diff.flights.push_back(std::move(d));
    }
    // Taken before the checksum and reserved bytes are looked at, which keeps them out of the
    // status.
    const bool equal = diff.settings.empty() && diff.flights.empty();
    diff.status = equal ? kDone : kMismatch;

    // The verdict is compared as well as the sum: equal stored sums can be good in one image and
    // bad in the other when the contents differ.
    diff.checksumDiffers = factsA.checksum.stored != factsB.checksum.stored ||
                           factsA.checksum.bad != factsB.checksum.bad;
    if (diff.checksumDiffers) {
        diff.out += "checksum: " +
                    both(DescribeChecksum(factsA.checksum), DescribeChecksum(factsB.checksum)) +
                    " (not counted)\n";
    }
    diff.reservedDiffers = factsA.reserved != factsB.reserved;
    if (diff.reservedDiffers) {
        diff.out += "reserved bytes differ (not counted)\n";
    }
    diff.out += DisplayPath(pathA) + " and " + DisplayPath(pathB) +
                (equal ? " hold the same settings and flights in use\n"
                       : " differ: " + Counted(diff.settings.size(), "setting", "settings") + ", " +
                             Counted(diff.flights.size(), "flight", "flights") + '\n');
    return diff;
}

}  // namespace permatool
