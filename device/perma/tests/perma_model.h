// The one reference of the store image for every test, fuzzer and benchmark: its bytes as
// the layout defines them (numbers from perma_cases.h, never from CPerma), what each write
// must store, the values each read gives, and the images the factory reset and a checksum
// fix leave. Also a seeded generator of random writes. No test framework here.
//
// The reference keeps the checksum as "data sum plus drift": every write recomputes the
// whole sum and puts the drift back, which is what the store must achieve by difference.
#pragma once

#include <cstdint>

#include "perma.h"
#include "perma_cases.h"

namespace perma_model {

// One store to backup memory, at an image offset.
struct Store {
    int offset;
    std::uint8_t value;
    bool operator==(const Store& o) const { return offset == o.offset && value == o.value; }
    bool operator!=(const Store& o) const { return !(*this == o); }
};

// The stores of one checksum-keeping write: its data bytes, low first, then the checksum.
struct WriteStores {
    int count;
    Store at[3];
};

struct Image {
    std::uint8_t byte[perma_cases::kImageSize];

    static Image From(const std::uint8_t* bytes) {
        Image image;
        for (int k = 0; k < perma_cases::kImageSize; ++k) {
            image.byte[k] = bytes[k];
        }
        return image;
    }

    int DataSum() const {
        int sum = 0;
        for (int k = 0; k < perma_cases::kChecksumOffset; ++k) {
            sum += byte[k];
        }
        return sum & 0xFF;
    }
    int Checksum() const { return byte[perma_cases::kChecksumOffset]; }
    // Stored checksum minus computed one, modulo 256; 0 on a consistent image.
    int Drift() const { return (Checksum() - DataSum()) & 0xFF; }
    bool Bad() const { return Drift() != 0; }

    // Data bytes offset..offset+count-1 all lie before the checksum byte.
    static bool Fits(int offset, int count) {
        return offset >= 0 && offset <= perma_cases::kChecksumOffset - count;
    }
    // What a checksum-keeping write of `count` bytes stores, keeping the drift the image had.
    WriteStores StoresOfWrite(int offset, int count, int value) const {
        WriteStores stores{0, {}};
        if (!Fits(offset, count)) {
            return stores;
        }
        int sumAfter = DataSum();
        for (int k = 0; k < count; ++k) {
            const auto b = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k));
            stores.at[stores.count++] = {offset + k, b};
            sumAfter += b - byte[offset + k];
        }
        stores.at[stores.count++] = {perma_cases::kChecksumOffset,
                                     static_cast<std::uint8_t>(sumAfter + Drift())};
        return stores;
    }
    void WriteBytes(int offset, int count, int value) {
        const WriteStores stores = StoresOfWrite(offset, count, value);
        for (int n = 0; n < stores.count; ++n) {
            byte[stores.at[n].offset] = stores.at[n].value;
        }
    }
    int ReadBytes(int offset, int count) const {
        if (!Fits(offset, count)) {
            return 0;
        }
        return count == 1 ? byte[offset] : byte[offset] + 256 * byte[offset + 1];
    }
    int ReadSetting(const perma_cases::Setting& s) const {
        const int b = byte[s.offset];
        return b < s.lo ? s.lo : b > s.hi ? s.hi : b;
    }
    // -1 for a record index outside 0..49, whatever 8 + 18 * i would wrap to.
    static int FieldOffset(int i, const perma_cases::Field& f) {
        return i < 0 || i >= perma_cases::kRecordCount ? -1
                                                       : perma_cases::RecordOffset(i, f.offset);
    }
    int ReadField(int i, const perma_cases::Field& f) const {
        return ReadBytes(FieldOffset(i, f), f.width);
    }
    // Every field of the record at its factory value.
    bool Unused(int i) const {
        for (const perma_cases::Field& f : perma_cases::kFields) {
            if (ReadField(i, f) != f.factory) {
                return false;
            }
        }
        return true;
    }

    // The image with its checksum byte recomputed.
    Image Fixed() const {
        Image fixed = *this;
        fixed.byte[perma_cases::kChecksumOffset] = static_cast<std::uint8_t>(DataSum());
        return fixed;
    }
    // The image WriteDefaults leaves: zeros but for the factory values, checksum consistent.
    static Image Factory() {
        Image image{};
        for (const perma_cases::Setting& s : perma_cases::kSettings) {
            image.byte[s.offset] = static_cast<std::uint8_t>(s.factory);
        }
        for (int i = 0; i < perma_cases::kRecordCount; ++i) {
            for (const perma_cases::Field& f : perma_cases::kFields) {
                for (int k = 0; k < f.width; ++k) {
                    image.byte[FieldOffset(i, f) + k] =
                        static_cast<std::uint8_t>(f.factory >> (8 * k));
                }
            }
        }
        return image.Fixed();
    }
};

// Every store WriteDefaults makes, in order, each passed to `out`: 909 plain zero stores,
// then the stores of the factory values' checksum-keeping writes.
template <class Out>
void FactoryResetStores(Out out) {
    Image model{};
    for (int k = 0; k < perma_cases::kImageSize; ++k) {
        out(Store{k, 0});
    }
    auto write = [&](int offset, int width, int value) {
        const WriteStores stores = model.StoresOfWrite(offset, width, value);
        for (int n = 0; n < stores.count; ++n) {
            out(stores.at[n]);
        }
        model.WriteBytes(offset, width, value);
    };
    for (int s : perma_cases::kFactorySettingOrder) {
        write(perma_cases::kSettings[s].offset, 1, perma_cases::kSettings[s].factory);
    }
    for (int i = 0; i < perma_cases::kRecordCount; ++i) {
        for (int f : perma_cases::kFactoryFieldOrder) {
            const perma_cases::Field& field = perma_cases::kFields[f];
            write(Image::FieldOffset(i, field), field.width, field.factory);
        }
    }
}

// xorshift32: the same sequence on every platform.
struct Rng {
    std::uint32_t state;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

// One write (and one read to compare) on the store and on the reference alike.
struct Op {
    enum Kind { kByte, kWord, kSetting, kField } kind;
    int which;  // setting or field index
    int where;  // image offset or record index
    int value;
};

// Mostly values in range, sometimes any 32-bit pattern, negative ones included.
inline int RandomValue(Rng& rng) {
    switch (rng.Below(4)) {
        case 0:
            return rng.Below(256);
        case 1:
            return rng.Below(65536);
        default:
            return static_cast<int>(rng.Next());
    }
}

// Mostly within 0..n-1, sometimes just past either end, now and then anything.
inline int RandomPlace(Rng& rng, int n) {
    switch (rng.Below(16)) {
        case 0:
            return -1 - rng.Below(3);
        case 1:
            return n + rng.Below(3);
        case 2:
            return static_cast<int>(rng.Next());
        default:
            return rng.Below(n);
    }
}

inline Op RandomOp(Rng& rng) {
    Op op{static_cast<Op::Kind>(rng.Below(4)), 0, 0, RandomValue(rng)};
    switch (op.kind) {
        case Op::kByte:
            op.where = RandomPlace(rng, 908);
            break;
        case Op::kWord:
            op.where = RandomPlace(rng, 907);
            break;
        case Op::kSetting:
            op.which = rng.Below(perma_cases::kSettingCount);
            break;
        case Op::kField:
            op.which = rng.Below(perma_cases::kFieldCount);
            op.where = RandomPlace(rng, 50);
            break;
    }
    return op;
}

// Applies the write to the store and returns what the store reads back at the same place.
// Each table is indexed only by an op of its own kind: `which` counts settings or fields.
inline int Apply(const Op& op, CPerma& perma) {
    switch (op.kind) {
        case Op::kByte:
            perma.WriteByte(op.where, op.value);
            return perma.ReadWord(op.where);
        case Op::kWord:
            perma.WriteWord(op.where, op.value);
            return perma.ReadWord(op.where);
        case Op::kSetting: {
            const perma_cases::Setting& s = perma_cases::kSettings[op.which];
            s.write(perma, op.value);
            return s.read(perma);
        }
        case Op::kField: {
            const perma_cases::Field& f = perma_cases::kFields[op.which];
            f.write(perma, op.where, op.value);
            return f.read(perma, op.where);
        }
    }
    return -1;
}

// The same on the reference.
inline int Apply(const Op& op, Image& image) {
    switch (op.kind) {
        case Op::kByte:
            image.WriteBytes(op.where, 1, op.value);
            return image.ReadBytes(op.where, 2);
        case Op::kWord:
            image.WriteBytes(op.where, 2, op.value);
            return image.ReadBytes(op.where, 2);
        case Op::kSetting: {
            const perma_cases::Setting& s = perma_cases::kSettings[op.which];
            image.WriteBytes(s.offset, 1, op.value);
            return image.ReadSetting(s);
        }
        case Op::kField: {
            const perma_cases::Field& f = perma_cases::kFields[op.which];
            const int offset = Image::FieldOffset(op.where, f);
            image.WriteBytes(offset, f.width, op.value);
            return image.ReadBytes(offset, f.width);
        }
    }
    return -1;
}

}  // namespace perma_model
