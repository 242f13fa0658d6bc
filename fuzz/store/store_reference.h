// The store as its layout defines it, kept beside the real one: the image bytes, and the
// stores each operation must make. Numbers come from the test tables, never from CPerma.
#pragma once

#include <cstdint>
#include <vector>

#include "perma_cases.h"

namespace store_fuzz {

struct Store {
    int offset;
    std::uint8_t value;
    bool operator==(const Store& o) const { return offset == o.offset && value == o.value; }
    bool operator!=(const Store& o) const { return !(*this == o); }
};

class Reference {
  public:
    static constexpr int kImageSize = perma_cases::kImageSize;
    static constexpr int kChecksum = perma_cases::kChecksumOffset;
    static constexpr int kRecordCount = perma_cases::kRecordCount;

    explicit Reference(const std::uint8_t* bytes) {
        for (int k = 0; k < kImageSize; ++k) {
            Set(k, bytes[k]);
        }
    }

    const std::uint8_t* Bytes() const { return image_; }
    int At(int offset) const { return image_[offset]; }
    void Set(int offset, std::uint8_t value) {
        if (offset < kChecksum) {
            sum_ += value - image_[offset];
        }
        image_[offset] = value;
    }

    // Sum of the data bytes 0..907, modulo 256 (kept as bytes are set).
    int DataSum() const { return sum_ & 0xFF; }
    // Checksum byte minus the data sum, modulo 256.
    int Drift() const { return (image_[kChecksum] - sum_) & 0xFF; }

    // Data bytes offset..offset+width-1 all lie before the checksum byte.
    static bool DataFits(int offset, int width) {
        return offset >= 0 && offset <= kChecksum - width;
    }

    // A checksum-keeping write: the data bytes, low first, then the checksum byte that
    // keeps the drift the image had before.
    std::vector<Store> WriteStores(int offset, int width, int value) const {
        std::vector<Store> stores;
        if (!DataFits(offset, width)) {
            return stores;
        }
        int sumAfter = sum_;
        for (int k = 0; k < width; ++k) {
            const auto b = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k));
            stores.push_back({offset + k, b});
            sumAfter += b - image_[offset + k];
        }
        stores.push_back({kChecksum, static_cast<std::uint8_t>(sumAfter + Drift())});
        return stores;
    }

    int ReadBytes(int offset, int width) const {
        if (!DataFits(offset, width)) {
            return 0;
        }
        return width == 1 ? image_[offset] : image_[offset] | image_[offset + 1] << 8;
    }

    int ReadSetting(const perma_cases::Setting& s) const {
        const int b = image_[s.offset];
        return b < s.lo ? s.lo : b > s.hi ? s.hi : b;
    }

    // -1 for a record index outside 0..49, whatever 8 + 18 * i would wrap to.
    static int FieldOffset(int record, const perma_cases::Field& f) {
        return record < 0 || record >= kRecordCount ? -1
                                                    : perma_cases::RecordOffset(record, f.offset);
    }

    // The image WriteDefaults leaves: zeros but for the factory values, checksum consistent.
    static Reference Factory() {
        const std::uint8_t zeros[kImageSize] = {};
        Reference r(zeros);
        for (const perma_cases::Setting& s : perma_cases::kSettings) {
            r.Set(s.offset, static_cast<std::uint8_t>(s.factory));
        }
        for (int i = 0; i < kRecordCount; ++i) {
            for (const perma_cases::Field& f : perma_cases::kFields) {
                const int at = FieldOffset(i, f);
                for (int k = 0; k < f.width; ++k) {
                    r.Set(at + k, static_cast<std::uint8_t>(f.factory >> (8 * k)));
                }
            }
        }
        r.Set(kChecksum, static_cast<std::uint8_t>(r.DataSum()));
        return r;
    }

  private:
    std::uint8_t image_[kImageSize] = {};
    int sum_ = 0;
};

}  // namespace store_fuzz
