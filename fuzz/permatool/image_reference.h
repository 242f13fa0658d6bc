// What permatool must make of a file, decoded from the layout alone (the numbers of the test
// tables, never CPerma): where its image is, the values the reports show, and the images
// fix and reset leave.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "perma_cases.h"

namespace permatool_fuzz {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kImageSize = perma_cases::kImageSize;
constexpr std::size_t kChecksum = perma_cases::kChecksumOffset;
constexpr std::size_t kDumpImageAt = 0x4004;  // where the device keeps the image
constexpr std::size_t kMinDumpSize = kDumpImageAt + kImageSize;
constexpr std::size_t kMaxDumpSize = 0x10000;  // all of backup memory
constexpr int kRecordCount = perma_cases::kRecordCount;
constexpr int kNotAnImage = -1;

// File offset of the image in a file of `size` bytes, or kNotAnImage.
constexpr long ImageOffset(std::size_t size) {
    if (size == kImageSize) {
        return 0;
    }
    return size >= kMinDumpSize && size <= kMaxDumpSize ? static_cast<long>(kDumpImageAt)
                                                        : kNotAnImage;
}

using Record = std::array<int, perma_cases::kFieldCount>;  // in image order

struct Decoded {
    std::array<int, perma_cases::kSettingCount> stored;
    std::array<int, perma_cases::kSettingCount> read;  // clamped into the read range
    int checksum;                                      // as stored
    int dataSum;                                       // of bytes 0..907, modulo 256
    std::array<Record, kRecordCount> records;
    std::array<bool, kRecordCount> unused;  // every field at its factory value
    bool Bad() const { return checksum != dataSum; }
};

inline int DataSum(const std::uint8_t* image) {
    int sum = 0;
    for (std::size_t k = 0; k < kChecksum; ++k) {
        sum += image[k];
    }
    return sum & 0xFF;
}

inline Decoded Decode(const std::uint8_t* image) {
    Decoded d{};
    for (int s = 0; s < perma_cases::kSettingCount; ++s) {
        const perma_cases::Setting& setting = perma_cases::kSettings[s];
        d.stored[s] = image[setting.offset];
        d.read[s] = std::min(std::max(d.stored[s], setting.lo), setting.hi);
    }
    d.checksum = image[kChecksum];
    d.dataSum = DataSum(image);
    for (int i = 0; i < kRecordCount; ++i) {
        d.unused[i] = true;
        for (int f = 0; f < perma_cases::kFieldCount; ++f) {
            const perma_cases::Field& field = perma_cases::kFields[f];
            const std::uint8_t* at = image + perma_cases::RecordOffset(i, field.offset);
            const int value = field.width == 1 ? at[0] : at[0] | at[1] << 8;  // little-endian
            d.records[i][f] = value;
            d.unused[i] = d.unused[i] && value == field.factory;
        }
    }
    return d;
}

// The image with its checksum byte recomputed.
inline Bytes Fixed(const std::uint8_t* image) {
    Bytes fixed(image, image + kImageSize);
    fixed[kChecksum] = static_cast<std::uint8_t>(DataSum(image));
    return fixed;
}

// The factory image: zeros but for the factory values, checksum consistent.
inline const Bytes& FactoryImage() {
    static const Bytes factory = [] {
        Bytes b(kImageSize);
        for (const perma_cases::Setting& s : perma_cases::kSettings) {
            b[s.offset] = static_cast<std::uint8_t>(s.factory);
        }
        for (int i = 0; i < kRecordCount; ++i) {
            for (const perma_cases::Field& f : perma_cases::kFields) {
                for (int k = 0; k < f.width; ++k) {
                    b[perma_cases::RecordOffset(i, f.offset) + k] =
                        static_cast<std::uint8_t>(f.factory >> (8 * k));
                }
            }
        }
        b[kChecksum] = static_cast<std::uint8_t>(DataSum(b.data()));
        return b;
    }();
    return factory;
}

}  // namespace permatool_fuzz
