// Writes the store fuzzer's seeds into a directory: one input per behaviour, with offsets,
// record indices, values and power cuts at and past each edge, and inputs of every length
// the decoder treats differently (one below, at and one above each limit).
//   store_seeds <dir>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "seed_file.h"
#include "store_input.h"

namespace {

using namespace store_fuzz;

using perma_fuzz::Bytes;
using perma_fuzz::Seed;

Bytes Start(std::uint32_t imageSeed, std::uint8_t drift) {
    Bytes b;
    Encode(b, Header{imageSeed, drift, 0x5A});
    return b;
}

void Add(Bytes& b, Kind kind, int which, int where, int value) {
    Encode(b, Op{kind, static_cast<std::uint8_t>(which), where, value});
}

const int kByteOffsets[] = {-1, 0, 1, 906, 907, 908, 909, 0x4004, -0x4004, INT_MIN, INT_MAX};
const int kRecords[] = {-1, 0, 1, 48, 49, 50, 51, INT_MIN, INT_MAX, 238609303};
const int kValues[] = {-1, 0, 1, 255, 256, 300, 0x12345, INT_MIN, INT_MAX};
constexpr int kSettingCount = 5;
constexpr int kFieldCount = 13;

Bytes Primitives() {
    Bytes b = Start(1, 0);
    for (int at : kByteOffsets) {
        Add(b, Kind::kWriteByte, 0, at, 300);
        Add(b, Kind::kReadWord, 0, at, 0);
        Add(b, Kind::kWriteWord, 0, at, 0x12345);
        Add(b, Kind::kReadWord, 0, at, 0);
    }
    return b;
}

Bytes Settings() {
    Bytes b = Start(2, 0);
    for (int s = 0; s < kSettingCount; ++s) {
        for (int value : {-1, 0, 1, 8, 9, 16, 17, 39, 40, 49, 50, 250, 251, 256, 300}) {
            Add(b, Kind::kWriteSetting, s, 0, value);
            Add(b, Kind::kReadSetting, s, 0, 0);
        }
    }
    return b;
}

Bytes Fields(int first, int last) {
    Bytes b = Start(3, 7);
    for (int f = first; f <= last; ++f) {
        for (int record : kRecords) {
            Add(b, Kind::kWriteField, f, record, 0x12345);
            Add(b, Kind::kReadField, f, record, 0);
        }
    }
    return b;
}

Bytes Values() {
    Bytes b = Start(4, 0);
    for (int value : kValues) {
        Add(b, Kind::kWriteByte, 0, 907, value);
        Add(b, Kind::kWriteWord, 0, 906, value);
        Add(b, Kind::kWriteSetting, 1, 0, value);
        Add(b, Kind::kWriteField, 9, 49, value);
        Add(b, Kind::kReadField, 9, 49, 0);
    }
    return b;
}

Bytes Checksum(std::uint8_t drift) {
    Bytes b = Start(0xC0FFEE, drift);
    Add(b, Kind::kBadChecksum, 0, 0, 0);
    Add(b, Kind::kWriteByte, 0, 100, 1);
    Add(b, Kind::kBadChecksum, 0, 0, 0);
    Add(b, Kind::kStrayByte, 0, 5, 0xA5);  // a reserved byte
    Add(b, Kind::kBadChecksum, 0, 0, 0);
    Add(b, Kind::kStrayByte, 0, 908, 0);  // the checksum byte itself
    Add(b, Kind::kUpdateChecksum, 0, 0, 0);
    Add(b, Kind::kBadChecksum, 0, 0, 0);
    Add(b, Kind::kStrayByte, 0, -1, 3);  // wraps to some image byte
    Add(b, Kind::kWriteWord, 0, 0, -1);
    Add(b, Kind::kBadChecksum, 0, 0, 0);
    return b;
}

Bytes Defaults() {
    Bytes b = Start(5, 99);
    Add(b, Kind::kWriteDefaults, 0, 0, 0);
    Add(b, Kind::kBadChecksum, 0, 0, 0);
    for (int s = 0; s < kSettingCount; ++s) {
        Add(b, Kind::kReadSetting, s, 0, 0);
    }
    for (int f = 0; f < kFieldCount; ++f) {
        Add(b, Kind::kReadField, f, 0, 0);
        Add(b, Kind::kReadField, f, 49, 0);
    }
    return b;
}

// A power cut after each number of stores a write makes, and one past it.
Bytes PowerCuts() {
    Bytes b = Start(6, 0);
    for (int k = 0; k <= 4; ++k) {
        Add(b, Kind::kCutPower, 0, k, 0);
        Add(b, Kind::kWriteByte, 0, 10, k);
        Add(b, Kind::kCutPower, 0, k, 0);
        Add(b, Kind::kWriteWord, 0, 20, 0x0101 * (k + 1));
        Add(b, Kind::kCutPower, 0, k, 0);
        Add(b, Kind::kWriteField, 9, 49, 3000 + k);
        Add(b, Kind::kCutPower, 0, k, 0);
        Add(b, Kind::kUpdateChecksum, 0, 0, 0);
        Add(b, Kind::kBadChecksum, 0, 0, 0);
    }
    // WriteDefaults: inside the zeroing, at its end, inside the factory writes, past them all.
    for (int k : {0, 1, 500, 908, 909, 910, 911, 912, 2000, 100000, -1}) {
        Add(b, Kind::kCutPower, 0, k, 0);
        Add(b, Kind::kWriteDefaults, 0, 0, 0);
        Add(b, Kind::kBadChecksum, 0, 0, 0);
    }
    return b;
}

// Image seed 0: an all-zero image, consistent, every setting read below its range.
Bytes ZeroImage() {
    Bytes b = Start(0, 0);
    Add(b, Kind::kBadChecksum, 0, 0, 0);
    for (int s = 0; s < kSettingCount; ++s) {
        Add(b, Kind::kReadSetting, s, 0, 0);
    }
    Add(b, Kind::kReadWord, 0, 906, 0);
    Add(b, Kind::kWriteField, 0, 0, 1);
    Add(b, Kind::kBadChecksum, 0, 0, 0);
    return b;
}

Bytes Restarts() {
    Bytes b = Start(7, 1);
    for (int filler : {0x00, 0xFF, 0x5A}) {
        Add(b, Kind::kRestart, 0, 0, filler);
        Add(b, Kind::kWriteDefaults, 0, 0, 0);
        Add(b, Kind::kWriteSetting, 3, 0, 49);
        Add(b, Kind::kReadSetting, 3, 0, 0);
    }
    return b;
}

// Every kind in turn with a spread of arguments, to the given length. WriteDefaults only
// the first time round, which keeps the longest input quick.
Bytes OfLength(std::size_t length) {
    Bytes b = Start(8, 3);
    for (int n = 0; b.size() < length; ++n) {
        Kind kind = static_cast<Kind>(n % static_cast<int>(Kind::kCount));
        if (kind == Kind::kWriteDefaults && n >= static_cast<int>(Kind::kCount)) {
            kind = Kind::kWriteWord;
        }
        const int where = kind == Kind::kCutPower ? n % 5 : kByteOffsets[n % 11];
        Add(b, kind, n, where, kValues[n % 9]);
    }
    b.resize(length);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: store_seeds <dir>\n", stderr);
        return 2;
    }
    std::vector<Seed> seeds = {
        {"primitives", Primitives()},
        {"settings", Settings()},
        {"fields-bytes", Fields(0, 7)},
        {"fields-words", Fields(8, kFieldCount - 1)},
        {"values", Values()},
        {"checksum", Checksum(0)},
        {"checksum-drift", Checksum(200)},
        {"defaults", Defaults()},
        {"power-cuts", PowerCuts()},
        {"restarts", Restarts()},
        {"zero-image", ZeroImage()},
    };
    const std::size_t limits[] = {kHeaderSize, kHeaderSize + kOpSize, kMaxInputSize};
    for (std::size_t limit : limits) {
        for (std::size_t length : {limit - 1, limit, limit + 1}) {
            char name[32];
            std::snprintf(name, sizeof name, "length-%04zu", length);
            seeds.push_back({name, OfLength(length)});
        }
    }
    for (const Seed& seed : seeds) {
        if (seed.bytes.size() > kMaxInputSize + 1) {
            std::fprintf(stderr, "seed %s is longer than an input is read\n", seed.name.c_str());
            return 1;
        }
    }
    return perma_fuzz::WriteSeeds(argv[1], seeds) ? 0 : 1;
}
