// Settings, flight log fields and the factory reset.

#include <cstdint>
#include <cstring>

#include "perma.h"
#include "perma_cases.h"
#include "perma_model.h"
#include "test_image.h"
#include "unit_test.h"

namespace {

using namespace perma_cases;
using perma_model::Image;
using perma_model::Rng;
using namespace perma_test;

// Both ends of the range and a middle record. With base 8 and size 18, record 49 covers offsets
// 890..907, so its last field ends right below the checksum byte at 908.
constexpr int kRecords[] = {0, 1, 17, 48, 49};

// Pokes each byte value straight into the image, past the write methods, so the checksum goes
// stale here; reads do not consult it.
TEST(Settings, ReadsClampEveryByteValue) {
    CPerma perma{};
    for (const Setting& s : kSettings) {
        for (int b = 0; b <= 255; ++b) {
            SCOPED_TRACE(testing::Message() << s.name << " byte " << b);
            Bytes()[s.offset] = static_cast<std::uint8_t>(b);
            // For WindowSecs, range 1..8, byte 0 reads as 1, 5 as 5, and 9 or 255 as 8.
            const int expected = b <= s.lo ? s.lo : b >= s.hi ? s.hi : b;
            EXPECT_EQ(s.read(perma), expected);
            EXPECT_EQ(Bytes()[s.offset], b) << "a read changed the byte";
        }
    }
}

// The stored byte and the value read back are checked separately because they may differ: 10
// written to SinkThresholdCm is stored as 10 but reads as 50.
TEST(Settings, WritesStoreUnclamped) {
    Rng rng{21};
    for (const SettingWrite& c : kSettingWrites) {
        const Setting& s = kSettings[c.setting];
        SCOPED_TRACE(testing::Message() << "Write" << s.name << "(" << c.value << ")");
        // The starting image needs a matching checksum: a write only adjusts that byte by
        // difference, so an earlier mismatch would survive and fail the BadChecksum check.
        Image expected = RandomImage(rng, 0);
        SetImage(expected);
        CPerma perma{};
        s.write(perma, c.value);
        expected.WriteBytes(s.offset, 1, c.value);
        EXPECT_EQ(Bytes()[s.offset], c.stored);
        EXPECT_EQ(s.read(perma), c.read);
        EXPECT_EQ(FirstDifference(CurrentImage(), expected), -1);
        EXPECT_EQ(perma.BadChecksum(), 0);
    }
}

// Any value, of which a field keeps the low 8 or 16 bits: no range applies to record fields.
constexpr int kFieldValues[] = {0, 1, 59, 255, 256, 300, 3000, 0x8000, 65535, 0x12345, -1};

TEST(Fields, WritesLandAtTheirOffsets) {
    Rng rng{22};
    for (const Field& f : kFields) {
        // What a field keeps of an oversized value: 0x12345 leaves 0x45 in a byte and 0x2345 in a
        // word, and -1 reads back as 255 or 65535.
        const int mask = f.width == 1 ? 0xFF : 0xFFFF;
        for (int i : kRecords) {
            for (int value : kFieldValues) {
                SCOPED_TRACE(testing::Message()
                             << "Write" << f.name << "(" << i << ", " << value << ")");
                Image expected = RandomImage(rng, 0);
                SetImage(expected);
                CPerma perma{};
                f.write(perma, i, value);
                expected.WriteBytes(RecordOffset(i, f.offset), f.width, value);
                EXPECT_EQ(FirstDifference(CurrentImage(), expected), -1);
                EXPECT_EQ(f.read(perma, i), value & mask);
                EXPECT_EQ(perma.BadChecksum(), 0);
            }
        }
    }
}

// The image is set up without the write methods, so a read and a write sharing the same wrong
// offset cannot cancel out.
TEST(Fields, ReadsComeFromTheirOffsets) {
    Rng rng{23};
    for (const Field& f : kFields) {
        for (int i : kRecords) {
            SCOPED_TRACE(testing::Message() << "Read" << f.name << "(" << i << ")");
            const Image image = RandomImage(rng, 0);
            SetImage(image);
            CPerma perma{};
            const int offset = RecordOffset(i, f.offset);
            const int expected = f.width == 1 ? image.byte[offset]
                                              : image.byte[offset] + 256 * image.byte[offset + 1];
            EXPECT_EQ(f.read(perma, i), expected);
        }
    }
}

TEST(Fields, KnownImageOffsets) {
    for (const FieldAt& c : kFieldsAt) {
        const Field& f = kFields[c.field];
        SCOPED_TRACE(testing::Message()
                     << "Write" << f.name << "(" << c.record << ", " << c.value << ")");
        CPerma perma{};
        // Gives the neighbouring bytes known values and the checksum a valid start.
        perma.WriteDefaults();
        f.write(perma, c.record, c.value);
        EXPECT_EQ(Bytes()[c.offset], c.lo);
        // Checked for one-byte fields too, where this byte belongs to the next field and hi must
        // be its factory value: after a write to Year it is Mon, 1.
        EXPECT_EQ(Bytes()[c.offset + 1], c.hi);
        EXPECT_EQ(f.read(perma, c.record), c.value);
        EXPECT_EQ(perma.BadChecksum(), 0);
    }
}

// On an image of 0xFF, a stray write of 0x34 or 0x12 shows up, and a result of 0 cannot have come
// from memory.
TEST(Fields, RecordIndexOutOfRange) {
    const Image image = Filled(0xFF);
    SetImage(image);
    CPerma perma{};
    for (const Field& f : kFields) {
        for (int i : kBadRecords) {
            SCOPED_TRACE(testing::Message() << f.name << " record " << i);
            f.write(perma, i, 0x1234);
            EXPECT_EQ(FirstDifference(CurrentImage(), image), -1);
            EXPECT_EQ(f.read(perma, i), 0);
        }
    }
}

// The installed offset helpers, which a firmware uses to reach a field itself: every field
// of every record, the known image offsets, and no offset for a record outside 0..49.
TEST(Fields, OffsetHelpers) {
    for (int k = 0; k < kFieldCount; ++k) {
        const Field& f = kFields[k];
        // Relies on kFields having the row order of PERMA_RECORD_FIELDS, which numbers FieldId
        // from 0.
        const auto id = static_cast<perma_layout::FieldId>(k);
        for (int i = 0; i < kRecordCount; ++i) {
            SCOPED_TRACE(testing::Message() << f.name << " of record " << i);
            // CPerma takes the field's offset, perma_layout its id; for MaxAltM of record 17 both
            // give 8 + 18 * 17 + 10 = 324.
            EXPECT_EQ(CPerma::RecordOffset(i, f.offset), RecordOffset(i, f.offset));
            EXPECT_EQ(perma_layout::RecordFieldOffset(i, id), RecordOffset(i, f.offset));
        }
        // Only the CPerma helper is tried here, since RecordFieldOffset does no range check.
        for (int i : kBadRecords) {
            EXPECT_EQ(CPerma::RecordOffset(i, f.offset), -1) << f.name << " of record " << i;
        }
    }
    for (const FieldAt& c : kFieldsAt) {
        const auto id = static_cast<perma_layout::FieldId>(c.field);
        EXPECT_EQ(CPerma::RecordOffset(c.record, kFields[c.field].offset), c.offset);
        EXPECT_EQ(perma_layout::RecordFieldOffset(c.record, id), c.offset);
    }
}

TEST(WriteDefaults, LeavesTheFactoryImage) {
    Rng rng{24};
    // The result must not depend on what the image held before.
    for (const Image& before : {Filled(0xFF), RandomImage(rng, 0), RandomImage(rng, 99)}) {
        SetImage(before);
        CPerma perma{};
        perma.WriteDefaults();
        EXPECT_EQ(FirstDifference(CurrentImage(), Image::Factory()), -1);
        EXPECT_EQ(perma.BadChecksum(), 0);
        // The factory settings add up to 279 and each record adds 2, for Mon and Dom, so the sum
        // is 379, or 123 modulo 256.
        EXPECT_EQ(Bytes()[kChecksumOffset], kDefaultChecksum);
        for (int offset : kReservedOffsets) {
            EXPECT_EQ(Bytes()[offset], 0) << "reserved byte " << offset;
        }
        for (const Setting& s : kSettings) {
            EXPECT_EQ(s.read(perma), s.factory) << s.name;
        }
        for (int i = 0; i < 50; ++i) {
            for (const Field& f : kFields) {
                EXPECT_EQ(f.read(perma, i), f.factory) << f.name << " of record " << i;
            }
        }
    }
}

// The member is private, so the test fills and inspects it through the object's bytes; the copy
// fits because the object is exactly one 32-bit word.
TEST(WriteDefaults, ClearsTheMember) {
    CPerma perma;
    std::memset(static_cast<void*>(&perma), 0xA5, sizeof perma);
    perma.WriteDefaults();
    std::uint32_t member = 1;
    std::memcpy(&member, &perma, sizeof member);
    EXPECT_EQ(member, 0u);
}

}  // namespace
