// End to end: the built program on image files written with the store itself.
#include <filesystem>
#include <string>
#include <vector>

#include "permatool_run.h"

namespace permatool_test {
namespace {

namespace fs = std::filesystem;

// Expected text is written out in full here, spacing included, so any change to a column's width
// or wording shows up as a failed comparison.
const std::string kSettingsHeading = "setting                   stored  read";
// Both show tests end the altitude line with this. The shift is measured from table 20, so table
// 20 itself reads +0.0 m and table 39 reads +78.6 m.
const std::string kShiftLabel = " from table 20 (at 101325 Pa and 15 degrees C)";
const std::string kLogHeading =
    " #  date (y-m-d)     duration   logged  launch alt (m)  max alt (m)  LZ alt (m)  max climb "
    "(cm/s)  max sink (cm/s)";
// The full row of record 3, the first factory record in FlightsImage(). The log test reuses
// everything after the two-character record number for records 3 to 47, so the number must stay in
// the first two columns.
const std::string kUnusedRow3 =
    " 3      00-01-01      0:00:00    00:00               0            0           0         "
    "        0                0  unused";
// CSV keeps the stored units and splits each date, duration and time into its own columns. The
// last column says used or unused in every data row, whereas the table marks just the unused ones.
const std::string kCsvHeading =
    "record,year,month,day,duration hours,duration minutes,duration seconds,logged hour,logged "
    "minute,launch altitude (m),maximum altitude (m),landing-zone altitude (m),maximum climb "
    "(cm/s),maximum sink (cm/s),state";

// The bytes of `after` that differ from `before`, which must be as long.
std::vector<std::size_t> Changed(const Bytes& before, const Bytes& after) {
    // EXPECT, because a gtest ASSERT can stand only in a function returning void. The function
    // therefore goes on after a size mismatch, and the loop has to stop at the shorter of the two.
    EXPECT_EQ(before.size(), after.size());
    std::vector<std::size_t> changed;
    for (std::size_t k = 0; k < before.size() && k < after.size(); ++k) {
        if (before[k] != after[k]) {
            changed.push_back(k);
        }
    }
    return changed;
}

using Show = PermatoolDir;

// Covers both halves of the report: the raw settings, stored beside read, and the "In use" part,
// which turns the read values into units. A sink threshold of 250 cm/s becomes 2.50 m/s there.
TEST_F(Show, FactoryImageReadsTheFactorySettings) {
    Write("factory.img", FactoryImage());
    const RunResult run = Permatool("show factory.img");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                  kSettingsHeading,
                                  "altitude table                20    20",
                                  "sink threshold (cm/s)        250   250",
                                  "time window (s)                1     1",
                                  "current record                 0     0",
                                  "low-pass filter constant       8     8",
                                  "checksum: ok (123)",
                                  "",
                                  "In use:",
                                  "  altitude table   20: QNH 1013.25 hPa, altitude "
                                  "+0.0 m" +
                                      kShiftLabel,
                                  "  sink threshold   2.50 m/s",
                                  "  time window      1 s",
                                  "  filter constant  8",
                                  "  current record   0",
                              }));
}

// Out-of-range bytes are no checksum fault: the status stays 0 and the checksum line says ok. Too
// high reads as the upper limit (45 as 39, 200 as 16), too low as the lower one (44 as 50, 0 as
// 1). Record 49 is within range and carries no mark. "In use" follows the read column: table 39 is
// 19 steps of 0.5 hPa above table 20, so 1013.25 + 9.5 = 1022.75 hPa.
TEST_F(Show, StoredBytesOutsideTheReadRangeAreMarkedAndReadClamped) {
    Write("range.img", OutOfRangeImage());
    const RunResult run = Permatool("show range.img");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                  kSettingsHeading,
                                  "altitude table                45    39  out of range",
                                  "sink threshold (cm/s)         44    50  out of range",
                                  "time window (s)                0     1  out of range",
                                  "current record                49    49",
                                  "low-pass filter constant     200    16  out of range",
                                  "checksum: ok (182)",
                                  "",
                                  // What the firmware uses: the values as read.
                                  "In use:",
                                  "  altitude table   39: QNH 1022.75 hPa, altitude "
                                  "+78.6 m" +
                                      kShiftLabel,
                                  "  sink threshold   0.50 m/s",
                                  "  time window      1 s",
                                  "  filter constant  16",
                                  "  current record   49",
                              }));
}

using Log = PermatoolDir;

TEST_F(Log, TableHasOneAlignedRowPerRecordAndMarksFactoryRecordsUnused) {
    Write("flights.img", FlightsImage());
    const RunResult run = Permatool("log flights.img");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    // One heading, 50 records, an empty line, five totals, the per-year heading and three years
    // make 61. ASSERT ends the test on a shorter output, before the fixed indexes below could run
    // past the end.
    ASSERT_EQ(lines.size(), 61u);  // and the totals, over all and per year
    EXPECT_EQ(lines[0], kLogHeading);
    EXPECT_EQ(lines[1],
              " 0      23-07-14      1:23:45    13:05            1210         2874         452    "
              "           512              730");
    EXPECT_EQ(lines[2],
              " 1      23-07-15      0:07:09    09:30            1210         1250        1190    "
              "           180              240");
    // Every field at its largest value: bytes at 255 and 16-bit values at 65535. The log prints
    // them as stored, so 255 minutes is neither rejected nor carried into the hours, and the
    // columns still line up.
    EXPECT_EQ(lines[3],
              " 2   255-255-255  255:255:255  255:255           65535        65535       65535    "
              "         65535            65535");
    EXPECT_EQ(lines[4], kUnusedRow3);
    // Row 1 + i holds record i, because lines[0] is the heading. Records 3 to 47 have factory
    // values; 48 and 49 are checked separately below.
    for (int i = 3; i < 48; ++i) {
        const std::string& line = lines[1 + i];
        // Numbers under 10 get a leading space, so the record column is two characters wide
        // throughout.
        EXPECT_EQ(line.substr(0, 2), (i < 10 ? " " : "") + std::to_string(i));
        EXPECT_EQ(line.substr(2), kUnusedRow3.substr(2)) << "record " << i;
    }
    // Records 48 and 49 each differ from the factory values in a single field, the launch altitude
    // and the maximum sink. That alone makes them count as in use, so neither row ends in
    // "unused".
    EXPECT_EQ(lines[49],
              "48      00-01-01      0:00:00    00:00             511            0           0    "
              "             0                0");
    EXPECT_EQ(lines[50],
              "49      00-01-01      0:00:00    00:00               0            0           0    "
              "             0                1");
}

// The totals follow the table after an empty line; the first record holding a best wins.
TEST_F(Log, TotalsCountTheRecordsInUseAndNameTheRecordOfEachBest) {
    // One image and the lines expected after its table. An image without a record in use has no
    // per-year section, so the number of lines varies from case to case.
    struct Case {
        const char* name;
        Bytes image;
        std::vector<std::string> totals;
    };
    // Durations are summed as stored and carried only in the result. In "flights", 255:255:255
    // counts as 259:19:15; with 1:23:45 and 0:07:09 the total is 260:50:09. In "ties", records 1
    // and 3 share the altitude 2874, and record 1 is named. The climb of 512 is in records 1 and 9
    // and the sink of 730 in 3 and 9, so they go to 1 and 3.
    const Case cases[] = {
        {"factory",
         FactoryImage(),
         {"records in use: 0 of 50", "total time in the air: 0:00:00",
          "highest maximum altitude: none", "strongest climb: none", "strongest sink: none"}},
        {"flights",
         FlightsImage(),
         {"records in use: 5 of 50", "total time in the air: 260:50:09",
          "highest maximum altitude: 65535 m (record 2)", "strongest climb: 655.35 m/s (record 2)",
          "strongest sink: 655.35 m/s (record 2)",
          "per year (the year as stored):", "  00: 2 flights, 0:00:00 in the air",
          "  23: 2 flights, 1:30:54 in the air", "  255: 1 flight, 259:19:15 in the air"}},
        // Bests spread over records, ties with later ones, an unused record between.
        {"ties",
         ImageWith({{0, 24, 5, 1, 0, 30, 0, 10, 0, 800, 1500, 790, 300, 450},
                    {1, 24, 5, 2, 1, 0, 30, 11, 0, 800, 2874, 790, 512, 200},
                    {3, 24, 5, 4, 0, 45, 45, 12, 0, 800, 2874, 790, 180, 730},
                    {9, 24, 5, 9, 0, 0, 0, 0, 0, 0, 0, 0, 512, 730}}),
         {"records in use: 4 of 50", "total time in the air: 2:16:15",
          "highest maximum altitude: 2874 m (record 1)", "strongest climb: 5.12 m/s (record 1)",
          "strongest sink: 7.30 m/s (record 3)",
          "per year (the year as stored):", "  24: 4 flights, 2:16:15 in the air"}},
        // A record in use with nothing but zeros to offer still beats the unused ones before.
        {"launch only",
         ImageWith({{7, 0, 1, 1, 0, 0, 0, 0, 0, 1210, 0, 0, 0, 0}}),
         {"records in use: 1 of 50", "total time in the air: 0:00:00",
          "highest maximum altitude: 0 m (record 7)", "strongest climb: 0.00 m/s (record 7)",
          "strongest sink: 0.00 m/s (record 7)",
          "per year (the year as stored):", "  00: 1 flight, 0:00:00 in the air"}},
        // Only the year differs from the factory values: still in use.
        {"year only",
         ImageWith({{5, 24, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
         {"records in use: 1 of 50", "total time in the air: 0:00:00",
          "highest maximum altitude: 0 m (record 5)", "strongest climb: 0.00 m/s (record 5)",
          "strongest sink: 0.00 m/s (record 5)",
          "per year (the year as stored):", "  24: 1 flight, 0:00:00 in the air"}},
    };
    for (const Case& c : cases) {
        Write("log.img", c.image);
        const RunResult run = Permatool("log log.img");
        EXPECT_EQ(run.status, 0) << c.name;
        const std::vector<std::string> lines = Lines(run.out);
        // The heading, 50 record rows and the empty line come first, which puts the empty line at
        // index 51 and the totals from index 52 on.
        ASSERT_EQ(lines.size(), 52 + c.totals.size()) << c.name;
        EXPECT_EQ(lines[51], "") << c.name;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 52, lines.end()), c.totals) << c.name;
    }
}

TEST_F(Log, CsvHasAHeaderRowAndCrLfLineEnds) {
    Write("flights.img", FlightsImage());
    const RunResult run = Permatool("log --csv flights.img");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Splitting at CR LF leaves a lone line feed inside a line, where the loop at the end of the
    // test finds it.
    const std::vector<std::string> lines = Lines(run.out, "\r\n");
    // The header and 50 records, nothing more: the totals of the table form are left out, so every
    // row has the same columns.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], kCsvHeading);
    EXPECT_EQ(lines[1], "0,23,7,14,1,23,45,13,5,1210,2874,452,512,730,used");
    EXPECT_EQ(lines[2], "1,23,7,15,0,7,9,9,30,1210,1250,1190,180,240,used");
    EXPECT_EQ(lines[3], "2,255,255,255,255,255,255,255,255,65535,65535,65535,65535,65535,used");
    for (int i = 3; i < 48; ++i) {
        EXPECT_EQ(lines[1 + i], std::to_string(i) + ",0,1,1,0,0,0,0,0,0,0,0,0,0,unused");
    }
    EXPECT_EQ(lines[49], "48,0,1,1,0,0,0,0,0,511,0,0,0,0,used");
    EXPECT_EQ(lines[50], "49,0,1,1,0,0,0,0,0,0,0,0,0,1,used");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in: " << line;
    }
}

// The image in a backup memory dump reads exactly as the image alone.
using Dumps = PermatoolDir;

// Each command runs on the bare image and on a dump holding it, and the two outputs must be equal.
// The first run's status is not checked here, since the point is the comparison.
TEST_F(Dumps, ReadLikeTheImageAlone) {
    Write("flights.img", FlightsImage());
    Write("flights.bin", Dump(FlightsImage()));
    for (const std::string command : {"check", "show", "log", "log --csv"}) {
        const RunResult image = Permatool(command + " flights.img");
        const RunResult dump = Permatool(command + " flights.bin");
        EXPECT_EQ(dump.status, 0) << command;
        EXPECT_EQ(dump.err, "") << command;
        // check prints the file's name, which differs between the two runs, so its line is spelled
        // out instead of taken from the other run.
        const std::string expected =
            command == "check" ? "flights.bin: checksum ok (230)" + kEol : image.out;
        EXPECT_EQ(dump.out, expected) << command;
    }
}

TEST_F(Dumps, AreAcceptedFromTheSmallestThatHoldsTheImageToTheWholeMemory) {
    // The image starts at 0x4004 (16388) in a dump and is 909 bytes long, so 16388 + 909 = 17297
    // is the smallest size that holds it whole. The upper limit, 0x10000, is 65536 bytes.
    for (const std::size_t size : {std::size_t{17297}, std::size_t{0x10000}}) {
        Write("dump.bin", Dump(FactoryImage(), size));
        const RunResult run = Permatool("check dump.bin");
        EXPECT_EQ(run.status, 0) << size;
        EXPECT_EQ(run.out, "dump.bin: checksum ok (123)" + kEol) << size;
    }
}

// Reading commands still show a damaged image, and say on stderr that it is damaged.
using BadChecksum = PermatoolDir;

// For check a bad checksum is a result, not an error: it goes to standard output with status 1,
// and standard error stays empty. Status 2 is what a file that cannot be used gives.
TEST_F(BadChecksum, CheckSaysSoWithStatus1) {
    Write("bad.img", BadChecksumImage());
    Write("bad.bin", Dump(BadChecksumImage()));
    for (const std::string name : {"bad.img", "bad.bin"}) {
        const RunResult run = Permatool("check " + name);
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(Lines(run.out),
                  (std::vector<std::string>{name + ": checksum bad (stored 231, data sum 230)",
                                            kBadChecksumRepairs[0], kBadChecksumRepairs[1]}));
        EXPECT_EQ(run.err, "");
    }
}

// The two images differ only in the checksum byte, so the good run supplies the expected output
// for the bad one. The warning goes to standard error, which keeps the CSV on standard output free
// of it.
TEST_F(BadChecksum, ShowAndLogStillPrintWithAWarning) {
    Write("good.img", FlightsImage());
    Write("bad.img", BadChecksumImage());
    for (const std::string command : {"show", "log", "log --csv"}) {
        const RunResult good = Permatool(command + " good.img");
        const RunResult bad = Permatool(command + " bad.img");
        EXPECT_EQ(bad.status, 0) << command;
        EXPECT_EQ(bad.err,
                  "permatool: bad.img: warning: checksum bad (stored 231, data sum 230), "
                  "showing the bytes as stored" +
                      kEol)
            << command;
        if (command == "show") {
            std::vector<std::string> lines = Lines(good.out);
            // Guards lines[6] below: index 0 is the heading and 1 to 5 are the settings, so at
            // least seven lines are needed.
            ASSERT_GT(lines.size(), 6u);
            lines[6] = "checksum: bad (stored 231, data sum 230)";  // after the five settings
            EXPECT_EQ(Lines(bad.out), lines);
        } else {
            EXPECT_EQ(bad.out, good.out) << command;
        }
    }
}

// fix and reset: only image bytes change, the original is kept as FILE.bak.
struct RewriteCase {
    const char* name;
    Bytes original;
    // Offset of the image in the file: 0 for a bare image, 0x4004 for a dump.
    std::size_t imageAt;
};

std::vector<RewriteCase> RewriteCases() {
    return {{"bad.img", BadChecksumImage(), 0}, {"bad.bin", Dump(BadChecksumImage()), 0x4004}};
}

// Shared by the fix and reset tests. The checks common to both are made in RewriteImage, and each
// test compares the returned image with the one its command should produce.
class Rewrite : public PermatoolDir {
  protected:
    // Runs `command` on the case's file and checks what every rewrite promises: its report,
    // FILE.bak identical to the original, no byte outside the image changed. Returns the
    // image now in the file.
    Bytes RewriteImage(const std::string& command, const RewriteCase& c, const std::string& done) {
        const std::string name = c.name;
        Write(name, c.original);
        const RunResult run = Permatool(command + " " + name);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, name + ": " + done + "; original kept as " + name + ".bak" + kEol);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Read(name + ".bak"), c.original);
        const Bytes after = Read(name);
        // Changed also expects equal sizes, so a rewrite that shortens or lengthens the file fails
        // here too. For the dump, the bytes allowed to differ are 16388 to 17296.
        for (const std::size_t k : Changed(c.original, after)) {
            EXPECT_TRUE(k >= c.imageAt && k < c.imageAt + kImageSize) << "byte " << k;
        }
        // The size check in Changed does not stop the test, so a file cut short could still get
        // here and the iterators below would run past its end. The empty result then fails the
        // caller's comparison.
        if (after.size() < c.imageAt + kImageSize) {
            return {};
        }
        return Bytes(after.begin() + c.imageAt, after.begin() + c.imageAt + kImageSize);
    }
};

// Comparing the whole returned image with FlightsImage() shows that no other image byte changed,
// in the bare file and in the dump alike.
TEST_F(Rewrite, FixSetsOnlyTheChecksumByte) {
    for (const RewriteCase& c : RewriteCases()) {
        SCOPED_TRACE(c.name);
        // The damaged fixture is the flights image with its checksum byte off by one.
        EXPECT_EQ(RewriteImage("fix", c, "checksum set to 230 (was 231)"), FlightsImage());
    }
}

TEST_F(Rewrite, ResetWritesTheFactoryImage) {
    for (const RewriteCase& c : RewriteCases()) {
        SCOPED_TRACE(c.name);
        // The five erased are the records in use in FlightsImage(): 0, 1, 2, 48 and 49.
        EXPECT_EQ(RewriteImage("reset", c, "image reset to factory values, 5 flights erased"),
                  FactoryImage());
    }
}

// Names as users give them: a folder with an umlaut, letters beyond any one code page, spaces.
TEST_F(Rewrite, NamesKeepEveryCharacter) {
    const std::string name = "Flüge/полёт 1 – Ζ.img";
    // The name goes through PathOf because on Windows a std::filesystem::path made from a narrow
    // string is read in the active code page, not as UTF-8.
    fs::create_directory(PathOf("Flüge"));
    Write(name, BadChecksumImage());
    const RunResult fix = Permatool("fix " + Arg(name));
    EXPECT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(fix.out,
              name + ": checksum set to 230 (was 231); original kept as " + name + ".bak" + kEol);
    EXPECT_EQ(Read(name), FlightsImage());
    EXPECT_EQ(Read(name + ".bak"), BadChecksumImage());
    const RunResult check = Permatool("check " + Arg(name));
    EXPECT_EQ(check.out, name + ": checksum ok (230)" + kEol);
    const RunResult missing = Permatool("show " + Arg("Flüge/нет.img"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "permatool: Flüge/нет.img: No such file or directory" + kEol);
    // Files() names what lies directly in dir(), so this shows that no file with a garbled name
    // landed beside the folder. The image and its backup are inside it and were read back above.
    EXPECT_EQ(Files(), std::vector<std::string>{"Flüge"});
}

TEST_F(Rewrite, NothingToChangeWritesNothing) {
    Write("flights.img", FlightsImage());
    Write("factory.bin", Dump(FactoryImage()));
    const RunResult fix = Permatool("fix flights.img");
    EXPECT_EQ(fix.status, 0);
    EXPECT_EQ(fix.out, "flights.img: checksum already ok; file not changed" + kEol);
    const RunResult reset = Permatool("reset factory.bin");
    EXPECT_EQ(reset.status, 0);
    EXPECT_EQ(reset.out, "factory.bin: image already at factory values; file not changed" + kEol);
    // No .bak has appeared: a run with nothing to change succeeds without making a backup, so an
    // older one would not be overwritten by a copy of the same bytes.
    EXPECT_EQ(Files(), (std::vector<std::string>{"factory.bin", "flights.img"}));
    EXPECT_EQ(Read("flights.img"), FlightsImage());
    EXPECT_EQ(Read("factory.bin"), Dump(FactoryImage()));
}

// Every command refuses a file it cannot use, with one line naming it and the reason.
enum class Make { kFile, kNothing, kDirectory };

// One unusable path and how to set it up. For a wrong size, the expected message is the reason
// followed by kSizeHint; the other reasons stand alone.
struct BadInput {
    const char* name;
    Make make;
    std::size_t size;  // of a file
    const char* reason;
};

const std::string kSizeHint =
    "; expected 909 (the image) or 17297 to 65536 (backup memory, image at 0x4004)";

// The sizes sit right beside the accepted ones: 908 and 910 around 909, 17296 one byte short of
// the smallest dump, 65537 one byte over the largest.
const BadInput kBadInputs[] = {
    {"empty.img", Make::kFile, 0, "size 0 bytes"},
    {"short.img", Make::kFile, 908, "size 908 bytes"},
    {"long.img", Make::kFile, 910, "size 910 bytes"},
    {"short.bin", Make::kFile, 17296, "size 17296 bytes"},
    {"long.bin", Make::kFile, 65537, "size 65537 bytes"},
    {"missing.img", Make::kNothing, 0, "No such file or directory"},
    {"folder", Make::kDirectory, 0, "Is a directory"},
};

using BadFile = PermatoolDir;

TEST_F(BadFile, EveryCommandGivesStatus2AndWritesNothing) {
    for (const BadInput& input : kBadInputs) {
        if (input.make == Make::kFile) {
            Write(input.name, Bytes(input.size, 0));
        } else if (input.make == Make::kDirectory) {
            fs::create_directory(dir() / input.name);
        }
    }
    // Taken after the setup and before the first run, so a backup, a leftover temporary file or a
    // newly created missing.img would make the later comparison fail.
    const std::vector<std::string> files = Files();
    for (const BadInput& input : kBadInputs) {
        const std::string reason =
            input.reason + (input.make == Make::kFile ? kSizeHint : std::string());
        for (const std::string command :
             {"check", "show", "log", "log --csv", "fix", "reset", "set"}) {
            // set gets an assignment that it accepts on a good image, so the refusal has to come
            // from the file and not from the arguments.
            const std::string values = command == "set" ? " table=3" : "";
            const RunResult run = Permatool(command + " " + input.name + values);
            EXPECT_EQ(run.status, 2) << command << " " << input.name;
            EXPECT_EQ(run.out, "") << command << " " << input.name;
            EXPECT_EQ(run.err, "permatool: " + std::string(input.name) + ": " + reason + kEol)
                << command;
        }
    }
    EXPECT_EQ(Files(), files);
    // The list of names would not show a file rewritten in place, so the contents are compared as
    // well. The folder needs its own check below because Files() does not look inside it.
    for (const BadInput& input : kBadInputs) {
        if (input.make == Make::kFile) {
            EXPECT_EQ(Read(input.name), Bytes(input.size, 0));
        }
    }
    EXPECT_TRUE(fs::is_empty(dir() / "folder"));
}

}  // namespace
}  // namespace permatool_test
