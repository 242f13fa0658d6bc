// set: every setting at both ends of its range and one past each, by either of its names;
// what it writes, what it refuses, and that it writes only image bytes through a kept backup.
#include <algorithm>
#include <string>
#include <vector>

#include "perma_cases.h"
#include "permatool_run.h"

namespace permatool_test {
namespace {

using perma_cases::kSettingCount;
using perma_cases::kSettings;

// What a pilot types for each setting of the test tables, and the unit its values are in.
struct Name {
    const char* typed;
    const char* unit;  // with its leading space
};
const Name kNames[kSettingCount] = {
    {"table", ""}, {"sink", " cm/s"}, {"window", " s"}, {"record", ""}, {"filter", ""},
};

// `image` with setting `s` stored as `value` and its checksum made good, from the layout alone.
Bytes WithSetting(Bytes image, int s, int value) {
    image[kSettings[s].offset] = static_cast<std::uint8_t>(value);
    int sum = 0;
    for (std::size_t k = 0; k + 1 < kImageSize; ++k) {
        sum += image[k];
    }
    image[kImageSize - 1] = static_cast<std::uint8_t>(sum);
    return image;
}

// The line show gives the setting under "In use:", at each end of its range.
const char* const kInUse[kSettingCount][2] = {
    {"  altitude table   0: QNH 1003.25 hPa, altitude -83.7 m from table 20 (at "
     "101325 Pa and 15 degrees C)",
     "  altitude table   39: QNH 1022.75 hPa, altitude +78.6 m from table 20 (at "
     "101325 Pa and 15 degrees C)"},
    {"  sink threshold   0.50 m/s", "  sink threshold   2.50 m/s"},
    {"  time window      1 s", "  time window      8 s"},
    {"  current record   0", "  current record   49"},
    {"  filter constant  1", "  filter constant  16"},
};

using Set = PermatoolDir;

TEST_F(Set, EitherEndOfEveryRangeRoundTripsThroughShow) {
    const Bytes start = InsideRangesImage();
    for (int s = 0; s < kSettingCount; ++s) {
        for (const std::string name : {kNames[s].typed, kSettings[s].name}) {
            for (const int end : {0, 1}) {
                const int value = end == 0 ? kSettings[s].lo : kSettings[s].hi;
                const std::string assignment = name + "=" + std::to_string(value);
                SCOPED_TRACE(assignment);
                Write("s.img", start);
                const RunResult set = Permatool("set s.img " + assignment);
                EXPECT_EQ(set.status, 0);
                EXPECT_EQ(set.err, "");
                EXPECT_EQ(set.out, "s.img: " + std::string(kNames[s].typed) + " " +
                                       std::to_string(start[kSettings[s].offset]) + " -> " +
                                       std::to_string(value) + kNames[s].unit +
                                       "; original kept as s.img.bak" + kEol);
                EXPECT_EQ(Read("s.img"), WithSetting(start, s, value));
                EXPECT_EQ(Read("s.img.bak"), start);

                const RunResult show = Permatool("show s.img");
                EXPECT_EQ(show.err, "");
                const std::vector<std::string> lines = Lines(show.out);
                ASSERT_GT(lines.size(), 6u);
                // Stored and read alike, right-aligned after the longest label.
                const std::string v = std::to_string(value);
                EXPECT_EQ(lines[1 + s].substr(24),
                          std::string(8 - v.size(), ' ') + v + std::string(6 - v.size(), ' ') + v);
                EXPECT_EQ(lines[6], "checksum: ok (" +
                                        std::to_string(WithSetting(start, s, value).back()) + ")");
                EXPECT_NE(std::find(lines.begin(), lines.end(), kInUse[s][end]), lines.end())
                    << show.out;
            }
        }
    }
}

TEST_F(Set, OnePastEitherEndIsRefusedWithStatus2AndNothingWritten) {
    Write("s.img", InsideRangesImage());
    for (int s = 0; s < kSettingCount; ++s) {
        for (const std::string name : {kNames[s].typed, kSettings[s].name}) {
            for (const int value : {kSettings[s].lo - 1, kSettings[s].hi + 1}) {
                const std::string assignment = name + "=" + std::to_string(value);
                const RunResult run = Permatool("set s.img " + assignment);
                EXPECT_EQ(run.status, 2) << assignment;
                EXPECT_EQ(run.out, "") << assignment;
                const std::vector<std::string> err = Lines(run.err);
                ASSERT_FALSE(err.empty()) << assignment;
                EXPECT_EQ(err[0], "permatool: set: " + name + ": " + std::to_string(value) +
                                      " is out of range; " + name + " takes " +
                                      std::to_string(kSettings[s].lo) + " to " +
                                      std::to_string(kSettings[s].hi) + kNames[s].unit);
            }
        }
    }
    EXPECT_EQ(Read("s.img"), InsideRangesImage());
    EXPECT_EQ(Files(), std::vector<std::string>{"s.img"});
}

TEST_F(Set, ReportsOnlyTheSettingsItChangedInTheOrderGiven) {
    const Bytes start = InsideRangesImage();  // table 23, sink 120, window 4, record 5, filter 12
    Write("s.img", start);
    const RunResult run = Permatool("set s.img KLPFC=1 table=23 sink=0250 window=4 record=0");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "s.img: filter 12 -> 1, sink 120 -> 250 cm/s, record 5 -> 0; original kept as "
              "s.img.bak" +
                  kEol);
    EXPECT_EQ(Read("s.img"), WithSetting(WithSetting(WithSetting(start, 4, 1), 1, 250), 3, 0));
    EXPECT_EQ(Read("s.img.bak"), start);
}

TEST_F(Set, ValuesTheImageHoldsWriteNothing) {
    Write("s.img", InsideRangesImage());
    const RunResult run = Permatool("set s.img table=23 sink=120 window=4 record=5 filter=012");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "s.img: settings already hold those values; file not changed" + kEol);
    EXPECT_EQ(Read("s.img"), InsideRangesImage());
    EXPECT_EQ(Files(), std::vector<std::string>{"s.img"});
}

// A byte outside the range reads as the bound, but holds something else: set stores the bound.
TEST_F(Set, AStoredByteOutsideTheRangeIsReplacedByTheValueItReadsAs) {
    Write("range.img", OutOfRangeImage());  // table stored as 45, read as 39
    const RunResult run = Permatool("set range.img table=39");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "range.img: table 45 (read as 39) -> 39; original kept as range.img.bak" + kEol);
    EXPECT_EQ(Read("range.img"), WithSetting(OutOfRangeImage(), 0, 39));
}

// Writing through the store would carry a bad checksum along and hide the damage.
TEST_F(Set, ABadChecksumIsRefusedWithStatus2AndNothingWritten) {
    Write("bad.img", BadChecksumImage());
    Write("bad.bin", Dump(BadChecksumImage()));
    for (const std::string name : {"bad.img", "bad.bin"}) {
        const RunResult run = Permatool("set " + name + " table=3");
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err, "permatool: " + name +
                               ": checksum bad (stored 231, data sum 230); run fix or reset "
                               "first" +
                               kEol);
    }
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Read("bad.bin"), Dump(BadChecksumImage()));
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.bin", "bad.img"}));
}

TEST_F(Set, OnADumpChangesOnlyTheImageBytes) {
    const Bytes start = InsideRangesImage();
    const Bytes dump = Dump(start);
    Write("s.bin", dump);
    const RunResult run = Permatool("set s.bin table=0 filter=16");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "s.bin: table 23 -> 0, filter 12 -> 16; original kept as s.bin.bak" + kEol);
    EXPECT_EQ(Read("s.bin"), Dump(WithSetting(WithSetting(start, 0, 0), 4, 16)));
    EXPECT_EQ(Read("s.bin.bak"), dump);
    EXPECT_EQ(Files(), (std::vector<std::string>{"s.bin", "s.bin.bak"}));
}

}  // namespace
}  // namespace permatool_test
