// The store fuzzer's input: a header that sets up backup memory, then operations of a fixed
// size. Shared by the fuzzer, which decodes it, and the seed writer, which encodes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace store_fuzz {

// Header: image seed (4 bytes, little-endian; 0 gives an all-zero image), checksum drift,
// the byte CPerma's member is filled with.
constexpr std::size_t kHeaderSize = 6;
// Operation: kind, which (setting or field), where (4 bytes), value (4 bytes).
constexpr std::size_t kOpSize = 10;
// Bytes past this many operations are ignored, which bounds the time one input takes.
constexpr std::size_t kMaxOps = 256;
constexpr std::size_t kMaxInputSize = kHeaderSize + kOpSize * kMaxOps;

enum class Kind : std::uint8_t {
    kWriteByte,       // WriteByte(where, value)
    kWriteWord,       // WriteWord(where, value)
    kReadWord,        // ReadWord(where)
    kWriteSetting,    // setting `which` := value
    kReadSetting,     // setting `which`
    kWriteField,      // field `which` of record `where` := value
    kReadField,       // field `which` of record `where`
    kUpdateChecksum,  //
    kWriteDefaults,   //
    kBadChecksum,     //
    kStrayByte,       // image byte `where` (modulo the image size) := value, behind the store
    kCutPower,        // the next operation loses power after `where` stores (unsigned)
    kRestart,         // a new CPerma, its member filled with `value`
    kCount
};

struct Header {
    std::uint32_t seed;
    std::uint8_t drift;
    std::uint8_t filler;
};

struct Op {
    Kind kind;
    std::uint8_t which;
    std::int32_t where;
    std::int32_t value;
};

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Two's complement without relying on the conversion of an out-of-range unsigned.
inline std::int32_t ToSigned(std::uint32_t u) {
    return u < 0x80000000u ? static_cast<std::int32_t>(u) : -static_cast<std::int32_t>(~u) - 1;
}

inline Header DecodeHeader(const std::uint8_t* p) {
    return {LoadLe32(p), p[4], p[5]};
}

// Every byte value is some kind: the fuzzer never wastes an input on an unknown one.
inline Op DecodeOp(const std::uint8_t* p) {
    return {static_cast<Kind>(p[0] % static_cast<int>(Kind::kCount)), p[1],
            ToSigned(LoadLe32(p + 2)), ToSigned(LoadLe32(p + 6))};
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
}

inline void Encode(std::vector<std::uint8_t>& out, const Header& h) {
    AppendLe32(out, h.seed);
    out.push_back(h.drift);
    out.push_back(h.filler);
}

inline void Encode(std::vector<std::uint8_t>& out, const Op& op) {
    out.push_back(static_cast<std::uint8_t>(op.kind));
    out.push_back(op.which);
    AppendLe32(out, static_cast<std::uint32_t>(op.where));
    AppendLe32(out, static_cast<std::uint32_t>(op.value));
}

}  // namespace store_fuzz
