// The store image inside backup memory, as the tests see it: the host array, or on the
// device build the backup SRAM itself, which the device test runner places at 0x0E000000.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "perma_cases.h"
#include "perma_model.h"

#if defined(PERMA_DEVICE)
#include "device_sram.h"
#else
#include "backup_memory_host.h"
#endif

namespace perma_test {

constexpr int kBackupSize = 0x10000;
constexpr int kImageStart = 0x4004;  // where the image sits in backup memory

// All of backup memory.
inline std::uint8_t* BackupBytes() {
#if defined(PERMA_DEVICE)
    return gSram;
#else
    return gBackupMemory;
#endif
}

// The image's bytes inside backup memory.
inline std::uint8_t* Bytes() {
    return BackupBytes() + kImageStart;
}

inline void SetImage(const perma_model::Image& image) {
    for (int k = 0; k < perma_cases::kImageSize; ++k) {
        Bytes()[k] = image.byte[k];
    }
}

inline perma_model::Image CurrentImage() {
    perma_model::Image image;
    for (int k = 0; k < perma_cases::kImageSize; ++k) {
        image.byte[k] = Bytes()[k];
    }
    return image;
}

// Offset of the first byte in which the images differ, -1 when they are equal.
inline int FirstDifference(const perma_model::Image& a, const perma_model::Image& b) {
    for (int k = 0; k < perma_cases::kImageSize; ++k) {
        if (a.byte[k] != b.byte[k]) {
            return k;
        }
    }
    return -1;
}

// Every byte the same, checksum byte included.
inline perma_model::Image Filled(std::uint8_t byte) {
    perma_model::Image image;
    for (auto& b : image.byte) {
        b = byte;
    }
    return image;
}

// Random bytes; the checksum byte made to differ from the data sum by `drift`.
inline perma_model::Image RandomImage(perma_model::Rng& rng, int drift) {
    perma_model::Image image;
    for (auto& b : image.byte) {
        b = static_cast<std::uint8_t>(rng.Next());
    }
    image.byte[perma_cases::kChecksumOffset] = static_cast<std::uint8_t>(image.DataSum() + drift);
    return image;
}

// WriteDefaults and every accessor, with in-range and stray arguments alike.
inline void ExerciseEveryOperation(CPerma& perma) {
    using namespace perma_cases;
    perma.WriteDefaults();
    for (const Setting& s : kSettings) {
        for (int value : {-1, 0, 300}) {
            s.write(perma, value);
            s.read(perma);
        }
    }
    for (const Field& f : kFields) {
        for (int i : {0, 49}) {
            f.write(perma, i, -1);
            f.read(perma, i);
        }
        for (int i : kBadRecords) {
            f.write(perma, i, -1);
            f.read(perma, i);
        }
    }
    for (int offset : kBadByteOffsets) {
        perma.WriteByte(offset, -1);
    }
    for (int offset : kBadWordOffsets) {
        perma.WriteWord(offset, -1);
        perma.ReadWord(offset);
    }
    perma.WriteByte(907, -1);
    perma.WriteWord(906, -1);
    perma.ReadWord(906);
    perma.UpdateChecksum();
    perma.BadChecksum();
}

}  // namespace perma_test
