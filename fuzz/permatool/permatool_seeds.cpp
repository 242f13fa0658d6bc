// Writes permatool's seeds into a directory: images that mean something to the reports and
// to fix and reset, alone and inside backup memory dumps, and files one byte below, at and
// one byte above each size limit.
//   permatool_seeds <dir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image_reference.h"
#include "seed_file.h"

namespace {

using namespace permatool_fuzz;
using perma_cases::Field;
using perma_cases::kFieldCount;
using perma_cases::kFields;
using perma_cases::kSettingCount;
using perma_cases::kSettings;
using perma_cases::RecordOffset;
using perma_cases::Setting;
using perma_fuzz::Seed;

void SetField(Bytes& image, int record, int field, int value) {
    const Field& f = kFields[field];
    for (int k = 0; k < f.width; ++k) {
        image[RecordOffset(record, f.offset) + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

Bytes Consistent(const Bytes& image) {
    return Fixed(image.data());
}

// Settings in range but not at factory values, and records in use with one- and two-digit
// values, words whose two bytes differ, the largest word, and the last record.
Bytes Flights() {
    Bytes image = FactoryImage();
    const int settings[kSettingCount] = {23, 120, 4, 5, 12};
    for (int s = 0; s < kSettingCount; ++s) {
        image[kSettings[s].offset] = static_cast<std::uint8_t>(settings[s]);
    }
    const int records[][kFieldCount] = {
        {24, 5, 17, 1, 23, 45, 14, 5, 1500, 3000, 250, 420, 380},
        {24, 11, 3, 10, 0, 9, 9, 30, 0x0102, 0x0201, 0xFF00, 0x00FF, 65535},
        {99, 12, 31, 0, 59, 59, 23, 59, 812, 2210, 805, 1, 2},
        {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},  // factory values but one
        {255, 255, 255, 255, 255, 255, 255, 255, 65535, 65535, 65535, 65535, 65535},
    };
    const int where[] = {0, 1, 2, 3, 49};
    for (int r = 0; r < 5; ++r) {
        for (int f = 0; f < kFieldCount; ++f) {
            SetField(image, where[r], f, records[r][f]);
        }
    }
    return Consistent(image);
}

// Every setting at `offset` from one end of its read range (kept within a byte).
Bytes SettingsAt(bool high, int offset) {
    Bytes image = FactoryImage();
    for (const Setting& s : kSettings) {
        const int value = (high ? s.hi : s.lo) + offset;
        image[s.offset] = static_cast<std::uint8_t>(value < 0 ? 0 : value);
    }
    return Consistent(image);
}

Bytes Filled(std::uint8_t byte) {
    return Bytes(kImageSize, byte);
}

Bytes BadChecksum(Bytes image) {
    ++image[kChecksum];
    return image;
}

// A backup memory dump of `size` bytes (cut or not) holding the image, other bytes `filler`.
Bytes Dump(const Bytes& image, std::size_t size, bool filler) {
    Bytes dump(std::max(size, kMinDumpSize));
    for (std::size_t k = 0; filler && k < dump.size(); ++k) {
        dump[k] = static_cast<std::uint8_t>(k * 151 + 89);
    }
    std::copy(image.begin(), image.end(), dump.begin() + kDumpImageAt);
    dump.resize(size);
    return dump;
}

Bytes Resized(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: permatool_seeds <dir>\n", stderr);
        return 2;
    }
    const Bytes flights = Flights();
    std::vector<Seed> seeds = {
        {"factory", FactoryImage()},
        {"zeros", Filled(0x00)},
        {"ones", Filled(0xFF)},
        {"flights", flights},
        {"flights-bad-checksum", BadChecksum(flights)},
        {"settings-below-range", SettingsAt(false, -1)},
        {"settings-at-low", SettingsAt(false, 0)},
        {"settings-at-high", SettingsAt(true, 0)},
        {"settings-above-range", SettingsAt(true, 1)},
        {"dump-factory", Dump(FactoryImage(), kMinDumpSize, false)},
        {"dump-flights-bad-checksum", Dump(BadChecksum(flights), kMaxDumpSize, true)},
    };
    for (std::size_t limit : {kImageSize, kMinDumpSize, kMaxDumpSize}) {
        for (std::size_t size : {limit - 1, limit, limit + 1}) {
            char name[32];
            std::snprintf(name, sizeof name, "size-%05zu", size);
            seeds.push_back(
                {name, limit == kImageSize ? Resized(flights, size) : Dump(flights, size, true)});
        }
    }
    return perma_fuzz::WriteSeeds(argv[1], seeds) ? 0 : 1;
}
