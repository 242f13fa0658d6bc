// Where permatool must find the image in a file, and the image's bytes as byte vectors of
// the one reference of the image (perma_model.h): the factory image and a fixed one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "perma_cases.h"
#include "perma_model.h"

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

inline Bytes BytesOf(const perma_model::Image& image) {
    return Bytes(image.byte, image.byte + kImageSize);
}

// The image with its checksum byte recomputed.
inline Bytes Fixed(const std::uint8_t* image) {
    return BytesOf(perma_model::Image::From(image).Fixed());
}

// The factory image: zeros but for the factory values, checksum consistent.
inline const Bytes& FactoryImage() {
    static const Bytes factory = BytesOf(perma_model::Image::Factory());
    return factory;
}

}  // namespace permatool_fuzz
