// What the store does to backup memory access by access: order and count, writes cut short
// by a power loss, and the bytes it never touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "perma.h"
#include "perma_cases.h"
#include "perma_model.h"
#include "probe.h"
#include "test_image.h"

namespace {

using namespace perma_cases;
using perma_model::Image;
using perma_model::Rng;
using namespace perma_test;

using Accesses = std::vector<Access>;

// The accesses of one checksum-keeping write of `width` bytes, applied to `model` as well:
// the checksum byte, the old bytes, the new bytes, the adjusted checksum byte last.
void ExpectWrite(Image& model, int offset, int width, int value, Accesses& out) {
    const int sum = model.byte[kChecksumOffset];
    out.push_back(Load(kChecksumOffset, sum));
    int adjusted = sum;
    for (int k = 0; k < width; ++k) {
        out.push_back(Load(offset + k, model.byte[offset + k]));
        adjusted -= model.byte[offset + k];
    }
    for (int k = 0; k < width; ++k) {
        const int b = (static_cast<unsigned>(value) >> (8 * k)) & 0xFF;
        out.push_back(Store(offset + k, b));
        adjusted += b;
    }
    out.push_back(Store(kChecksumOffset, adjusted));
    model.WriteBytes(offset, width, value);
}

struct WriteCase {
    const char* name;
    void (*write)(CPerma& perma);
    int offset, width, value;  // what it writes where
};

const WriteCase kWriteCases[] = {
    {"WriteByte(0, 0x5A)", [](CPerma& p) { p.WriteByte(0, 0x5A); }, 0, 1, 0x5A},
    {"WriteByte(907, 300)", [](CPerma& p) { p.WriteByte(907, 300); }, 907, 1, 300},
    {"WriteWord(0, 0x12345)", [](CPerma& p) { p.WriteWord(0, 0x12345); }, 0, 2, 0x12345},
    {"WriteWord(906, -1)", [](CPerma& p) { p.WriteWord(906, -1); }, 906, 2, -1},
    {"WriteSinkThresholdCm(300)", [](CPerma& p) { p.WriteSinkThresholdCm(300); }, 1, 1, 300},
    {"WriteLMin(49, 59)", [](CPerma& p) { p.WriteLMin(49, 59); }, 897, 1, 59},
    {"WriteMaxAltM(3, 1500)", [](CPerma& p) { p.WriteMaxAltM(3, 1500); }, 72, 2, 1500},
};

TEST(AccessOrder, Writes) {
    Rng rng{31};
    CPerma perma{};
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        Image model = RandomImage(rng, 0);
        SetImage(model);
        Accesses expected;
        ExpectWrite(model, c.offset, c.width, c.value, expected);
        Probe probe;
        c.write(perma);
        EXPECT_EQ(probe.log, expected);
    }
}

struct ReadCase {
    const char* name;
    int (*read)(CPerma& perma);
    std::vector<int> offsets;  // loaded once each, in any order
};

const ReadCase kReadCases[] = {
    {"ReadWord(300)", [](CPerma& p) { return p.ReadWord(300); }, {300, 301}},
    {"ReadWord(906)", [](CPerma& p) { return p.ReadWord(906); }, {906, 907}},
    {"ReadKLPFC()", [](CPerma& p) { return p.ReadKLPFC(); }, {4}},
    {"ReadYear(49)", [](CPerma& p) { return p.ReadYear(49); }, {890}},
    {"ReadMaxSRCm(49)", [](CPerma& p) { return p.ReadMaxSRCm(49); }, {906, 907}},
};

TEST(AccessOrder, ReadsLoadOnlyTheirBytes) {
    Rng rng{32};
    SetImage(RandomImage(rng, 0));
    CPerma perma{};
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        c.read(perma);
        std::vector<int> loaded;
        for (const Access& a : probe.log) {
            EXPECT_EQ(a.kind, BackupAccess::kLoad) << a;
            loaded.push_back(a.offset);
        }
        std::sort(loaded.begin(), loaded.end());
        EXPECT_EQ(loaded, c.offsets);
    }
}

TEST(AccessOrder, ChecksumOperationsSumAscending) {
    Rng rng{33};
    const Image image = RandomImage(rng, 40);
    SetImage(image);
    CPerma perma{};
    Accesses sumLoads;
    for (int k = 0; k < kChecksumOffset; ++k) {
        sumLoads.push_back(Load(k, image.byte[k]));
    }

    Accesses expected = sumLoads;
    expected.push_back(Load(kChecksumOffset, image.byte[kChecksumOffset]));
    {
        Probe probe;
        EXPECT_EQ(perma.BadChecksum(), 1);
        EXPECT_EQ(probe.log, expected) << "BadChecksum";
    }

    // Recomputing never needs the old checksum byte.
    expected = sumLoads;
    expected.push_back(Store(kChecksumOffset, image.DataSum()));
    {
        Probe probe;
        perma.UpdateChecksum();
        EXPECT_EQ(probe.log, expected) << "UpdateChecksum";
    }
}

// WriteDefaults store by store (perma_model.h). It may work out the checksum bytes instead
// of loading what it has just stored, so it makes no load at all.
TEST(AccessOrder, WriteDefaults) {
    Rng rng{34};
    SetImage(RandomImage(rng, 3));
    CPerma perma{};
    Probe probe;
    perma.WriteDefaults();
    Accesses expected;
    perma_model::FactoryResetStores(
        [&expected](perma_model::Store s) { expected.push_back(Store(s.offset, s.value)); });
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFactoryResetStores));
    ASSERT_EQ(probe.log.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        ASSERT_EQ(probe.log[n], expected[n]) << "access " << n;
    }
}

// A write cut short by power loss after each possible number of its stores, on an image
// that was consistent. badAfter[k] is BadChecksum after k stores. Only once the checksum
// byte is stored, or where the data stored so far leaves the sum unchanged, is it 0.
struct CutCase {
    const char* name;
    int width, offset, old, value;
    const char* badAfter;
};

const CutCase kCutCases[] = {
    {"byte changed", 1, 100, 0x11, 0x22, "010"},
    {"byte rewritten", 1, 100, 0x11, 0x11, "000"},
    {"byte rewritten above 8 bits", 1, 907, 0x11, 0x311, "000"},
    {"word changed", 2, 200, 0x1122, 0x3344, "0110"},
    {"word low byte kept", 2, 200, 0x1122, 0x5522, "0010"},
    {"word high byte kept", 2, 200, 0x1122, 0x1155, "0110"},
    {"word bytes swapped", 2, 200, 0x1122, 0x2211, "0100"},
    {"word bytes trade a unit", 2, 906, 0x1122, 0x1221, "0100"},
    {"word rewritten", 2, 906, 0x1122, 0x1122, "0000"},
};

void RunWrite(CPerma& perma, int width, int offset, int value) {
    if (width == 1) {
        perma.WriteByte(offset, value);
    } else {
        perma.WriteWord(offset, value);
    }
}

TEST(PowerCut, KnownWrites) {
    Rng rng{35};
    CPerma perma{};
    for (const CutCase& c : kCutCases) {
        SCOPED_TRACE(c.name);
        Image before = RandomImage(rng, 0);
        before.WriteBytes(c.offset, c.width, c.old);
        const int stores = static_cast<int>(std::strlen(c.badAfter)) - 1;
        Probe probe;
        for (int k = 0; k <= stores + 1; ++k) {
            SetImage(before);
            probe.Clear();
            probe.CutPowerAfter(k);
            RunWrite(perma, c.width, c.offset, c.value);
            probe.CutPowerAfter(-1);
            EXPECT_EQ(probe.Stores().size(), static_cast<std::size_t>(stores));
            // Cutting after more stores than there are is no cut at all.
            const int seen = std::min(k, stores);
            EXPECT_EQ(perma.BadChecksum(), c.badAfter[seen] - '0') << "after " << k << " stores";
        }
    }
}

// Any write, cut after any number of its stores: the image holds exactly the stores made
// before the cut, and BadChecksum tells whether those happen to leave the sum unchanged.
class PowerCutAnyWrite : public testing::Test {
  protected:
    template <class Write>
    void Check(const Image& before, Write write) {
        CPerma perma{};
        Probe probe;
        SetImage(before);
        write(perma);
        const Accesses stores = probe.Stores();
        Image predicted = before;
        for (std::size_t k = 0; k <= stores.size(); ++k) {
            if (k > 0) {
                predicted.byte[stores[k - 1].offset] =
                    static_cast<std::uint8_t>(stores[k - 1].value);
            }
            SetImage(before);
            probe.Clear();
            probe.CutPowerAfter(static_cast<long>(k));
            write(perma);
            ASSERT_EQ(FirstDifference(CurrentImage(), predicted), -1) << "after " << k;
            const bool sumHolds = predicted.DataSum() == predicted.byte[kChecksumOffset];
            ASSERT_EQ(perma.BadChecksum(), sumHolds ? 0 : 1) << "after " << k;
            if (k == 0 || k == stores.size()) {
                ASSERT_TRUE(sumHolds) << "a whole write leaves a consistent image";
            } else {
                (sumHolds ? interruptedButConsistent_ : interruptedAndBad_)++;
            }
        }
    }
    // Both outcomes of an interrupted write must have been seen and told apart.
    void TearDown() override {
        EXPECT_GT(interruptedButConsistent_, 0);
        EXPECT_GT(interruptedAndBad_, 0);
    }

  private:
    int interruptedButConsistent_ = 0;
    int interruptedAndBad_ = 0;
};

// Zeros written over zeros leave the sum unchanged; the month and day of month do not.
TEST_F(PowerCutAnyWrite, WriteDefaults) {
    Rng rng{36};
    Check(RandomImage(rng, 0), [](CPerma& p) { p.WriteDefaults(); });
}

TEST_F(PowerCutAnyWrite, RandomWrites) {
    Rng rng{37};
    for (int n = 0; n < 400; ++n) {
        perma_model::Op op = perma_model::RandomOp(rng);
        Image before = RandomImage(rng, 0);
        // Every so often the value a byte already holds, so the data sum stays put.
        if (n % 4 == 0 && op.kind == perma_model::Op::kByte && op.where >= 0 && op.where < 908) {
            op.value = before.byte[op.where] + 256 * rng.Below(4);
        }
        Check(before, [&op](CPerma& p) { perma_model::Apply(op, p); });
    }
}

// Offsets past the documented ranges never reach backup memory, not even to load.
TEST(AccessOrder, OffsetsOutOfRangeMakeNoAccess) {
    const Image image = Filled(0xFF);
    SetImage(image);
    CPerma perma{};
    Probe probe;
    for (int offset : kBadByteOffsets) {
        perma.WriteByte(offset, 0x12);
        EXPECT_TRUE(probe.log.empty()) << "WriteByte(" << offset << ")";
        probe.Clear();
    }
    for (int offset : kBadWordOffsets) {
        perma.WriteWord(offset, 0x1234);
        EXPECT_TRUE(probe.log.empty()) << "WriteWord(" << offset << ")";
        probe.Clear();
        EXPECT_EQ(perma.ReadWord(offset), 0) << offset;
        EXPECT_TRUE(probe.log.empty()) << "ReadWord(" << offset << ")";
        probe.Clear();
    }
    EXPECT_EQ(FirstDifference(CurrentImage(), image), -1);
}

// WriteDefaults and every accessor, with in-range and stray arguments alike, reach only
// the image window 0x4004..0x4390 of backup memory.
TEST(Window, EveryAccessIsInsideTheImage) {
    CPerma perma{};
    Probe probe;
    ExerciseEveryOperation(perma);
    ASSERT_FALSE(probe.log.empty());
    for (const Access& a : probe.log) {
        ASSERT_TRUE(a.offset >= 0 && a.offset < kImageSize) << a;
    }
}

}  // namespace
