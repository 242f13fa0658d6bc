// What pilots ask of the command line: their units, what check says of settings stored out
// of range, and two images compared.
#include <string>
#include <vector>

#include "permatool_run.h"

namespace permatool_test {
namespace {

using Check = PermatoolDir;

// Settings out of range are named with what the instrument reads, but only the checksum
// decides the status: scripts rely on it.
TEST_F(Check, NamesEverySettingOutOfRangeAndKeepsItsStatus) {
    // Readings past a range are clamped to its nearer end. Tables 19 and 20 stand for 101275 and
    // 101325 Pa, 50 Pa apart, so stored 45 read as 39 gives 101325 + 19 * 50 = 102275 Pa, the
    // 1022.75 hPa expected below.
    Write("out.img", OutOfRangeImage());
    const RunResult out = Permatool("check out.img");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(Lines(out.out),
              (std::vector<std::string>{
                  "out.img: checksum ok (182)",
                  "  selected altitude table: stored 45, outside 0 to 39; the instrument reads "
                  "1022.75 hPa",
                  "  sink threshold: stored 44, outside 50 to 250 cm/s; the instrument reads "
                  "0.50 m/s",
                  "  time window: stored 0, outside 1 to 8 s; the instrument reads 1 s",
                  "  low-pass filter constant: stored 200, outside 1 to 16; the instrument "
                  "reads 16",
                  "  fix keeps a setting outside its range as stored; set or reset mends it",
              }));
    // Only the reading is converted: 0.50 m/s is 98 ft/min, while the stored value and its range
    // stay in cm/s.
    const RunResult imperial = Permatool("check --units imperial out.img");
    EXPECT_EQ(Lines(imperial.out)[2],
              "  sink threshold: stored 44, outside 50 to 250 cm/s; the instrument reads "
              "98 ft/min");
    // Out of range and a bad checksum: both said, status 1 as for the checksum alone.
    Bytes bad = OutOfRangeImage();
    // The last byte holds the checksum and is not part of its own sum, so the stored value goes
    // from 182 to 183 and the data sum stays 182.
    ++bad[kImageSize - 1];
    Write("both.img", bad);
    const RunResult both = Permatool("check both.img");
    EXPECT_EQ(both.status, 1);
    const std::vector<std::string> lines = Lines(both.out);
    // One verdict line, the five lines on ranges seen above, and the two that a bad checksum adds.
    // The assertion also keeps lines[6] within bounds.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "both.img: checksum bad (stored 183, data sum 182)");
    EXPECT_EQ(lines[6],
              "  fix keeps every value as it is, possibly damaged, and sets the checksum to 182");
    // Inside every range: nothing more than the verdict.
    Write("in.img", InsideRangesImage());
    EXPECT_EQ(Lines(Permatool("check in.img").out).size(), 1u);
}

// A log with no flight in use: reset erases none, and says so rather than "all 50 (0 in
// use)".
TEST_F(Check, ResetOfALogWithNoFlightInUseErasesNone) {
    Bytes bad = FactoryImage();
    // The checksum must be bad here: the advice on fix and reset comes with a bad one.
    ++bad[kImageSize - 1];
    Write("bad.img", bad);
    const std::vector<std::string> lines = Lines(Permatool("check bad.img").out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2],
              "  reset erases no flight (none of the 50 records is in use) and puts every "
              "setting back to its factory value");
}

using Units = PermatoolDir;

// The unit option is taken as "--units metric" and as "--units=imperial", before the file and
// after it, and the rows cover these forms.
TEST_F(Units, ShowLogAndSetInThePilotsUnitsCsvInTheStoredOnes) {
    Write("f.img", FlightsImage());
    Write("in.img", InsideRangesImage());
    const struct {
        const char* args;
        std::size_t line;
        const char* text;
    } cases[] = {
        {"log --units metric f.img", 0,
         " #  date (y-m-d)     duration   logged  launch alt (m)  max alt (m)  LZ alt (m)  max "
         "climb (m/s)  max sink (m/s)"},
        {"log --units metric f.img", 1,
         " 0      23-07-14      1:23:45    13:05            1210         2874         452        "
         "     5.12            7.30"},
        {"log --units=imperial f.img", 0,
         " #  date (y-m-d)     duration   logged  launch alt (ft)  max alt (ft)  LZ alt (ft)  max "
         "climb (ft/min)  max sink (ft/min)"},
        {"log --units=imperial f.img", 1,
         " 0      23-07-14      1:23:45    13:05             3970          9429         1483     "
         "           1008               1437"},
        {"log f.img --units imperial", 54, "highest maximum altitude: 215010 ft (record 2)"},
        {"log f.img --units imperial", 55, "strongest climb: 129006 ft/min (record 2)"},
        {"show --units imperial in.img", 9,
         "  altitude table   23: QNH 29.97 inHg, altitude +40.9 ft from table 20 (at 101325 Pa "
         "and 15 degrees C)"},
        {"show --units imperial in.img", 10, "  sink threshold   236 ft/min"},
        {"show --units metric in.img", 10, "  sink threshold   1.20 m/s"},
    };
    // The imperial rows are the metric ones converted and rounded: 1210 m gives 3970 ft and 5.12
    // m/s gives 1008 ft/min. Record 2 holds the largest 16-bit values, so 65535 m gives 215010 ft
    // and 655.35 m/s gives 129006 ft/min, which shows that nothing overflows on the way.
    for (const auto& c : cases) {
        const RunResult run = Permatool(c.args);
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_GT(lines.size(), c.line) << c.args;
        EXPECT_EQ(lines[c.line], c.text) << c.args;
    }
    // The CSV must be the same text whatever units are asked for, with --csv before or after
    // --units, so that programs reading it see one format.
    const std::string csv = Permatool("log --csv f.img").out;
    EXPECT_EQ(Permatool("log --csv --units imperial f.img").out, csv);
    EXPECT_EQ(Permatool("log --units metric --csv f.img").out, csv);
}

// A typed qnh is read in the chosen units and goes to the nearest table. 1013 hPa is 101300 Pa, 25
// Pa from both table 19 and table 20, and the lower one is taken. "nearest to" is added only when
// the table's rounded value differs from the typed one: 29.906 inHg shows as the 29.91 typed, but
// 29.803 shows as 29.80, not 29.81.
TEST_F(Units, SetSaysTheChangeInThemAndTakesQnhInInchesOfMercury) {
    const struct {
        const char* args;
        const char* line;
        // The table number expected in the file afterwards; 23, the starting value, where only the
        // sink threshold is set.
        int table;
    } cases[] = {
        {"set --units metric u.img sink=150 qnh=1013",
         "u.img: sink 1.20 -> 1.50 m/s, table 23 -> 19 (QNH 1012.75 hPa, nearest to 1013.00 "
         "hPa)",
         19},
        {"set --units imperial u.img sink=150", "u.img: sink 236 -> 295 ft/min", 23},
        // 29.92 inHg is 101320.8 Pa: table 20 (101325 Pa); 29.91 is 101286.9 Pa: table 19
        // (101275 Pa, 29.906 inHg); 29.81 is 100948.3 Pa: table 12 (100925 Pa, 29.803 inHg).
        {"set --units imperial u.img qnh=29.92", "u.img: table 23 -> 20 (QNH 29.92 inHg)", 20},
        {"set --units imperial u.img qnh=29.91", "u.img: table 23 -> 19 (QNH 29.91 inHg)", 19},
        {"set --units imperial u.img qnh=29.81",
         "u.img: table 23 -> 12 (QNH 29.80 inHg, nearest to 29.81 inHg)", 12},
        {"set --units imperial u.img table=21", "u.img: table 23 -> 21 (QNH 29.94 inHg)", 21},
        {"set u.img table=21", "u.img: table 23 -> 21", 21},
    };
    for (const auto& c : cases) {
        // Each set rewrites u.img, so it is laid down afresh to make every row start from table 23
        // and sink 1.20 m/s.
        Write("u.img", InsideRangesImage());
        const RunResult run = Permatool(c.args);
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        EXPECT_EQ(Lines(run.out),
                  std::vector<std::string>{std::string(c.line) + "; original kept as u.img.bak"})
            << c.args;
        // Byte 0 of the image is the selected table; reading it back checks what was stored, not
        // just what was said.
        EXPECT_EQ(Read("u.img")[0], c.table) << c.args;
    }
}

using Diff = PermatoolDir;

TEST_F(Diff, SettingsAndFlightsInUseCountAChecksumDoesNot) {
    Write("f.img", FlightsImage());
    Write("bad.img", BadChecksumImage());
    Write("dump.bin", Dump(FlightsImage()));
    Bytes longer = FlightsImage();
    // Records start at byte 8 and take 18 bytes each, so record 1 starts at byte 26. Offset 10 is
    // the low byte of the altitude; offset 15 is the high byte of the climb, so adding 1 there
    // adds 256 cm/s.
    longer[8 + 18 * 1 + 10] += 1;  // record 1's maximum altitude, a metre more
    longer[8 + 18 * 1 + 15] += 1;  // and its climb, 2.56 m/s more
    // Two data bytes grew by 1, so the sum grows by 2, from 230 to 232, and the checksum stays
    // right: status 1 comes from the flight alone.
    longer[kImageSize - 1] += 2;
    Write("longer.img", longer);
    Bytes reserved = FlightsImage();
    // A reserved byte, with the checksum raised to match: the difference is told but leaves the
    // status at 0.
    reserved[6] = 7;
    reserved[kImageSize - 1] += 7;
    Write("reserved.img", reserved);
    Write("in.img", InsideRangesImage());
    const struct {
        const char* args;
        // 1 when a setting or a flight in use differs, 0 otherwise, even if other differences are
        // printed.
        int status;
        std::vector<std::string> out;
    } cases[] = {
        {"diff f.img f.img", 0, {"f.img and f.img hold the same settings and flights in use"}},
        // The image in a dump is the same image.
        {"diff f.img dump.bin",
         0,
         {"f.img and dump.bin hold the same settings and flights in use"}},
        {"diff f.img bad.img",
         0,
         {"checksum: ok (230) in f.img, bad (stored 231, data sum 230) in bad.img (not counted)",
          "f.img and bad.img hold the same settings and flights in use"}},
        {"diff f.img reserved.img",
         0,
         {"checksum: ok (230) in f.img, ok (237) in reserved.img (not counted)",
          "reserved bytes differ (not counted)",
          "f.img and reserved.img hold the same settings and flights in use"}},
        {"diff f.img longer.img",
         1,
         {"record 1:", "  maximum altitude 1250 m in f.img, 1251 m in longer.img",
          "  maximum climb 1.80 m/s in f.img, 4.36 m/s in longer.img",
          "checksum: ok (230) in f.img, ok (232) in longer.img (not counted)",
          "f.img and longer.img differ: 0 settings, 1 flight"}},
        {"diff --units imperial f.img longer.img",
         1,
         {"record 1:", "  maximum altitude 4101 ft in f.img, 4104 ft in longer.img",
          "  maximum climb 354 ft/min in f.img, 858 ft/min in longer.img",
          "checksum: ok (230) in f.img, ok (232) in longer.img (not counted)",
          "f.img and longer.img differ: 0 settings, 1 flight"}},
        {"diff in.img f.img",
         1,
         {"selected altitude table: 1014.75 hPa in in.img, 1013.25 hPa in f.img",
          "sink threshold: 1.20 m/s in in.img, 2.50 m/s in f.img",
          "time window: 4 s in in.img, 1 s in f.img",
          "index of the current flight log record: 5 in in.img, 3 in f.img",
          "low-pass filter constant: 12 in in.img, 8 in f.img",
          "record 0: in use in f.img only (23-07-14 13:05, 1:23:45 in the air)",
          "record 1: in use in f.img only (23-07-15 09:30, 0:07:09 in the air)",
          "record 2: in use in f.img only (255-255-255 255:255, 255:255:255 in the air)",
          "record 48: in use in f.img only (00-01-01 00:00, 0:00:00 in the air)",
          "record 49: in use in f.img only (00-01-01 00:00, 0:00:00 in the air)",
          "checksum: ok (8) in in.img, ok (230) in f.img (not counted)",
          "in.img and f.img differ: 5 settings, 5 flights"}},
    };
    for (const auto& c : cases) {
        const RunResult run = Permatool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        // Differences are a result, not an error, so they go to stdout even with status 1.
        EXPECT_EQ(run.err, "") << c.args;
        EXPECT_EQ(Lines(run.out), c.out) << c.args;
    }
}

TEST_F(Diff, AFileThatCannotBeReadOrHoldsNoImageIsStatus2) {
    Write("f.img", FlightsImage());
    // Too short for either accepted form: the bare image of 909 bytes, or a dump, which needs at
    // least 0x4004 + 909 = 17297 bytes to hold the image.
    Write("short.img", Bytes(5, 0));
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"diff f.img short.img",
         "permatool: short.img: size 5 bytes; expected 909 (the image) or 17297 to 65536 (backup "
         "memory, image at 0x4004)"},
        {"diff none.img f.img", "permatool: none.img: No such file or directory"},
        {"diff f.img none.img", "permatool: none.img: No such file or directory"},
    };
    for (const auto& c : cases) {
        const RunResult run = Permatool(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        // Nothing is printed about the readable file either, whichever of the two fails.
        EXPECT_EQ(run.out, "") << c.args;
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{c.err}) << c.args;
    }
}

}  // namespace
}  // namespace permatool_test
