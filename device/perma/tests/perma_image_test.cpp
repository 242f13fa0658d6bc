// Byte and word primitives and the checksum over the image.

#include <cstring>
#include <type_traits>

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

// The object is a view of the image: nothing to construct, copy or destroy.
static_assert(!std::is_polymorphic_v<CPerma>);
static_assert(std::is_trivially_default_constructible_v<CPerma>);
// Trivial copyability also makes it legal for the model test to overwrite the object with memset.
static_assert(std::is_trivially_copyable_v<CPerma>);
static_assert(std::is_trivially_destructible_v<CPerma>);

TEST(Image, UniformImages) {
    for (const Fill& fill : kFills) {
        // int{} makes the byte print as a number, since a uint8_t would stream as a character.
        SCOPED_TRACE(testing::Message() << "every byte " << int{fill.byte});
        const Image image = Filled(fill.byte);
        SetImage(image);
        CPerma perma{};
        // Tests the reference against the table before the store. The sum covers the 908 data
        // bytes modulo 256: a fill of 0xFF gives 908 * 255 = 231540, which is 116, so a checksum
        // byte of 0xFF is bad.
        EXPECT_EQ(image.DataSum(), fill.dataSum);
        EXPECT_EQ(perma.BadChecksum(), fill.badChecksum);
        for (int s = 0; s < kSettingCount; ++s) {
            EXPECT_EQ(kSettings[s].read(perma), fill.settings[s]) << kSettings[s].name;
        }
        // A setting out of range is clamped in the value returned, not in memory.
        EXPECT_EQ(FirstDifference(CurrentImage(), image), -1) << "reads changed the image";
    }
}

TEST(WriteByte, StoresLowEightBitsAndKeepsChecksum) {
    // Fixed seeds repeat the same images on each run. A seed must not be 0, because xorshift32
    // would then return 0 forever.
    Rng rng{11};
    for (const ByteWrite& c : kByteWrites) {
        // 907 is the last data byte; 908 holds the checksum.
        for (int offset : {0, 5, 500, 907}) {
            SCOPED_TRACE(testing::Message() << "WriteByte(" << offset << ", " << c.value << ")");
            // Starts with drift 0, because a write carries drift forward and BadChecksum could not
            // end at 0 otherwise.
            Image expected = RandomImage(rng, 0);
            SetImage(expected);
            CPerma perma{};
            perma.WriteByte(offset, c.value);
            expected.WriteBytes(offset, 1, c.value);
            // The table's value catches a truncation error that store and reference might share:
            // 300 must be stored as 44.
            EXPECT_EQ(Bytes()[offset], c.stored);
            EXPECT_EQ(FirstDifference(CurrentImage(), expected), -1);
            EXPECT_EQ(perma.BadChecksum(), 0);
        }
    }
}

TEST(WriteWord, StoresLowSixteenBitsLittleEndian) {
    Rng rng{12};
    for (const WordWrite& c : kWordWrites) {
        // 5 and 501 are unaligned; 906 is the last word that stays clear of the checksum byte.
        for (int offset : {0, 5, 501, 906}) {
            SCOPED_TRACE(testing::Message() << "WriteWord(" << offset << ", " << c.value << ")");
            Image expected = RandomImage(rng, 0);
            SetImage(expected);
            CPerma perma{};
            perma.WriteWord(offset, c.value);
            expected.WriteBytes(offset, 2, c.value);
            EXPECT_EQ(Bytes()[offset], c.lo);
            EXPECT_EQ(Bytes()[offset + 1], c.hi);
            // Reading back drops the high bits and the sign: 0x12345 reads as 0x2345, and -1 as
            // 65535.
            EXPECT_EQ(perma.ReadWord(offset), c.read);
            EXPECT_EQ(FirstDifference(CurrentImage(), expected), -1);
            EXPECT_EQ(perma.BadChecksum(), 0);
        }
    }
}

TEST(ReadWord, IsUnsignedLittleEndian) {
    Image image{};
    image.byte[0] = 0x34;
    image.byte[1] = 0x12;
    // Two overlapping words at the end of the data, both with the top bit set, would read negative
    // if sign-extended. The checksum byte stays 0 although the data sum is 198, so reads must not
    // depend on it.
    image.byte[905] = 0x01;
    image.byte[906] = 0xFF;
    image.byte[907] = 0x80;
    SetImage(image);
    CPerma perma{};
    EXPECT_EQ(perma.ReadWord(0), 0x1234);
    EXPECT_EQ(perma.ReadWord(905), 0xFF01);
    EXPECT_EQ(perma.ReadWord(906), 0x80FF);
}

// Also on an image that is already inconsistent: the checksum byte must not move.
TEST(Writes, OfTheValueHeldChangeNothing) {
    Rng rng{13};
    const Image before = RandomImage(rng, 77);
    SetImage(before);
    CPerma perma{};
    // The word at 7 straddles the settings and the first record, which starts at 8.
    for (int offset : {0, 4, 7, 8, 600, 906}) {
        perma.WriteByte(offset, before.byte[offset]);
        // Adding 256 here, or subtracting 65536 from a word, changes only bits above the stored
        // width.
        perma.WriteByte(offset, before.byte[offset] + 256);
        perma.WriteWord(offset, before.byte[offset] + 256 * before.byte[offset + 1]);
        perma.WriteWord(offset, before.byte[offset] + 256 * before.byte[offset + 1] - 65536);
    }
    // Apart from the loop, because a word at 907 would reach the checksum byte.
    perma.WriteByte(907, before.byte[907]);
    EXPECT_EQ(FirstDifference(CurrentImage(), before), -1);
}

// A byte changed behind the store's back shows until the checksum is recomputed.
TEST(Checksum, ForeignChangeIsBadUntilUpdated) {
    Rng rng{14};
    CPerma perma{};
    for (int offset = 0; offset < kImageSize; ++offset) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        Image image = RandomImage(rng, 0);
        SetImage(image);
        ASSERT_EQ(perma.BadChecksum(), 0);
        // Flipping one bit moves the sum or the checksum byte by a power of two below 256, so the
        // mismatch cannot cancel out: offset 10 flips bit 2, a change of 4. The loop includes the
        // checksum byte itself.
        Bytes()[offset] ^= 1u << (offset % 8);
        EXPECT_EQ(perma.BadChecksum(), 1);
        perma.UpdateChecksum();
        EXPECT_EQ(perma.BadChecksum(), 0);
        image = CurrentImage();
        EXPECT_EQ(image.byte[kChecksumOffset], image.DataSum());
    }
}

TEST(UpdateChecksum, StoresTheDataSumAndNothingElse) {
    Rng rng{15};
    CPerma perma{};
    // Drift counts modulo 256, so 255 is a checksum byte one below the sum.
    for (int drift : {0, 1, 128, 255}) {
        SCOPED_TRACE(testing::Message() << "drift " << drift);
        Image expected = RandomImage(rng, drift);
        SetImage(expected);
        EXPECT_EQ(perma.BadChecksum(), drift != 0 ? 1 : 0);
        perma.UpdateChecksum();
        expected.byte[kChecksumOffset] = static_cast<std::uint8_t>(expected.DataSum());
        EXPECT_EQ(FirstDifference(CurrentImage(), expected), -1);
        EXPECT_EQ(perma.BadChecksum(), 0);
    }
}

// Offsets past the documented ranges change nothing and read 0.
TEST(Primitives, OffsetsOutOfRangeDoNothing) {
    // With 0xFF everywhere, a stray store of 0x12 or 0x34 would show, and a read of 0 cannot have
    // come from the image.
    const Image image = Filled(0xFF);
    SetImage(image);
    CPerma perma{};
    for (int offset : kBadByteOffsets) {
        perma.WriteByte(offset, 0x12);
    }
    for (int offset : kBadWordOffsets) {
        perma.WriteWord(offset, 0x1234);
        EXPECT_EQ(perma.ReadWord(offset), 0) << offset;
    }
    EXPECT_EQ(FirstDifference(CurrentImage(), image), -1);
}

}  // namespace
