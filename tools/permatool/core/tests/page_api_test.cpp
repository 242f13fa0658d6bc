// The page's calls as the page's script makes them: a file's name is data, whatever it
// holds, and every JSON text reads back, through a strict reader, as the core's own values.
#include "page_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "json_reader.h"
#include "permatool_core.h"
#include "permatool_views.h"
#include "test_images.h"

namespace {

using json_test::Value;
using permatool_test::Bytes;

// What one page_run gave, held as copies that stay valid after the core's Result is released.
struct PageResult {
    int status;
    std::string out, err;
    Bytes file;
};

// Makes one call as the page does: the image as bytes with a length, the file's name on its own,
// and the command with its arguments in `words`, a newline between two of them. A name with a
// newline in it is therefore the case to watch, as the tests below do.
PageResult PageRun(const Bytes& image, const std::string& name, const std::string& words) {
    permatool::Result* r = page_run(image.data(), image.size(), name.c_str(), words.c_str());
    // Out and err are copied as C strings, the file by pointer and size, because an image may hold
    // zero bytes at any place. A size of 0 gives an empty file.
    PageResult run{page_status(r), page_out(r), page_err(r),
                   Bytes(page_file(r), page_file(r) + page_file_size(r))};
    // Must follow the copies, since out, err and file are all reached through r. Each page_run
    // needs one release.
    page_release(r);
    return run;
}

// A reply of the page's, read as JSON; the test fails when it is none.
Value Taken(char* reply) {
    // Copied before the reply is given back; the caller of a page function that returns text owes
    // it one page_free, and taking it here frees the tests from that.
    const std::string text = reply;
    page_free(reply);
    bool ok = false;
    const Value value = json_test::Read(text, &ok);
    // EXPECT rather than ASSERT, which needs a function that returns void. After a failure the
    // caller goes on with the part that was read, where missing paths are null.
    EXPECT_TRUE(ok) << "not JSON: " << text;
    return value;
}

// The image's view as a tree, for lookups by path; `units` is passed on as it is, so a test can
// also give a word that names no units.
Value PageView(const Bytes& image, const std::string& name, const char* units) {
    return Taken(page_view(image.data(), image.size(), name.c_str(), units));
}

// A value as JSON would write it: "2874 m" quoted, numbers and flags bare, null for none.
std::string Written(const Value& v) {
    // Numbers come back as they were written, so 7.30 does not pass for 7.3, and the quotes keep
    // the text "230" apart from the number 230. A text is not escaped again: a line feed in it
    // stands as a real one in the expected string. Arrays and objects have no text and give an
    // empty string.
    switch (v.kind) {
        case Value::Kind::kText:
            return "\"" + v.text + "\"";
        case Value::Kind::kNull:
            return "null";
        default:
            return v.text;
    }
}

// Every name a file system allows, as the page gets it from the browser.
TEST(PageApi, AFileNameIsDataNeverAWordOfTheCommand) {
    // The first two names hold a newline, which parts the words of a call, followed by what could
    // pass for an assignment or an option. Two others begin with a dash as options do. The one of
    // 251 letters comes to 255 bytes with its extension, the longest name common file systems
    // take.
    const std::string names[] = {
        "n.img\nrecord=3",
        "flight.img\n--csv",
        "--help",
        "-",
        "a b c.img",
        "vol \xc3\xa9t\xc3\xa9 \xe2\x9c\x88.img",
        std::string(251, 'n') + ".img",
        "a\"b\\c.img",
    };
    const Bytes image = permatool_test::FlightsImage();
    for (const std::string& name : names) {
        const PageResult check = PageRun(image, name, "check");
        // The native run serves as the expected value. Its "--" ends the options, so that a name
        // such as --help is taken as a file there too.
        const permatool::Result native = permatool::Run({"check", "--", name}, image);
        EXPECT_EQ(check.status, 0) << name;
        EXPECT_EQ(check.out, native.out) << name;
        EXPECT_EQ(check.err, "") << name;

        // The same name with a command that writes: the result must equal the native one byte for
        // byte, not only in the setting that was changed.
        const PageResult set = PageRun(image, name, "set\nsink=100");
        EXPECT_EQ(set.status, 0) << name << ": " << set.err;
        EXPECT_EQ(set.file, permatool::Run({"set", "--", name, "sink=100"}, image).file) << name;
        // Fatal, because the next lines index the file and a refused set could leave it too short
        // for that.
        ASSERT_EQ(set.file.size(), image.size()) << name;
        // Byte 1 holds the sink threshold in cm/s, so sink=100 is stored as 100.
        EXPECT_EQ(set.file[1], 100) << name;
        EXPECT_EQ(set.file[3], image[3]) << name;  // no record=3 from the name

        // An option among the words must still work as an option, although the same text in a name
        // must not.
        const PageResult csv = PageRun(image, name, "log\n--csv");
        EXPECT_EQ(csv.out, permatool::Run({"log", "--csv", "--", name}, image).out) << name;
    }
}

// A quote or backslash in a name, a tab typed into a field: the JSON keeps them as they are.
TEST(PageApi, TextsWithQuotesBackslashesAndControlsReadBackAsThemselves) {
    // The verdict repeats the file's name and ends in a line feed, so one text puts a quote, a
    // backslash and a control through the JSON.
    const Bytes image = permatool_test::FlightsImage();
    const std::string name = "my \"best\" \\flight.img";
    const Value view = PageView(image, name, "metric");
    EXPECT_EQ(view.At("verdict").text, permatool::Run({"check", "--", name}, image).out);

    // None of these is a number, so each is refused, and the refusal quotes what was typed: a tab,
    // another control character, a quote and a backslash.
    for (const char* typed : {"1\t2", "\x01", "2\"", "3\\"}) {
        const Value value = Taken(page_pilot_value("sink", typed, "metric"));
        const permatool::PilotValue core = permatool::FromPilotUnits("sink", typed);
        EXPECT_EQ(Written(value.At("ok")), "false") << typed;
        EXPECT_EQ(value.At("error").text, core.error) << typed;
        EXPECT_EQ(value.At("reason").text, core.reason) << typed;
        // Agreement with the core alone would also hold if both had lost the typed text; this
        // shows that it is in the reason.
        EXPECT_NE(value.At("reason").text.find(typed), std::string::npos) << typed;
    }
}

// Every field of the views the page reads, for images that show each state.
TEST(PageApi, ViewsGiveEveryFieldThePageReads) {
    // The flights image has 5 records in use, listed by year as 0 with 2, 23 with 2 and 255 with
    // 1; years.3 is null because the list ends there. Record 0 lasts 1:23:45, which is 3600 + 1380
    // + 45 = 5025 s. Year 255 holds one flight of 259:19:15, or 933555 s; with the 5454 s of year
    // 23 that makes the total of 939009 s.
    const Bytes flights = permatool_test::FlightsImage();
    // Here stored and read values part: table 45 reads as 39, whose QNH is 1003.25 + 39 * 0.5 =
    // 1022.75 hPa, and sink 44 reads as 50, shown as 0.50 m/s or 98 ft/min. The text gives the
    // stored number and its range in the store's unit, and the value read in the pilot's.
    const Bytes outOfRange = permatool_test::OutOfRangeImage();
    // Bounds in the pilot's units are rounded too: 50 cm/s is 98.4 ft/min and shows as 98. The
    // table's range reaches half a step of 0.25 hPa beyond the QNH of the first and last table,
    // hence 1003.00 to 1023.00 hPa. In inHg the upper end is 30.209 and is shown as 30.20, since
    // 30.21 would already lie above it.
    const struct {
        const Bytes* image;
        const char* units;
        // Keys and indices parted by dots, as Value::At takes them. A path that leads nowhere
        // gives null, so a misspelt one fails unless null is what the row expects.
        const char* path;
        // In the form Written gives: texts in their quotes, numbers and flags bare.
        const char* written;
    } cases[] = {
        {&flights, "metric", "status", "0"},
        {&flights, "metric", "err", R"j("")j"},
        {&flights, "metric", "units.name", R"j("metric")j"},
        {&flights, "metric", "units.altitude", R"j("m")j"},
        {&flights, "metric", "units.rate", R"j("m/s")j"},
        {&flights, "metric", "units.pressure", R"j("hPa")j"},
        {&flights, "metric", "verdict", R"j("f.img: checksum ok (230)
")j"},
        {&flights, "metric", "checksum.bad", "false"},
        {&flights, "metric", "checksum.stored", "230"},
        {&flights, "metric", "checksum.computed", "230"},
        {&flights, "metric", "checksum.text", R"j("ok (230)")j"},
        {&flights, "metric", "checksum.fixKeeps",
         R"j("fix keeps every value as it is, possibly damaged, and sets the checksum to 230")j"},
        {&flights, "metric", "checksum.resetErases",
         R"j("reset erases all 50 flights of the log (5 in use) and puts every setting back to its factory value")j"},
        {&flights, "metric", "settings.1.name", R"j("sink")j"},
        {&flights, "metric", "settings.1.field", R"j("SinkThresholdCm")j"},
        {&flights, "metric", "settings.1.label", R"j("sink threshold")j"},
        {&flights, "metric", "settings.0.label", R"j("selected altitude table")j"},
        {&flights, "metric", "settings.1.stored", "250"},
        {&flights, "metric", "settings.1.value", "250"},
        {&flights, "metric", "settings.1.lo", "50"},
        {&flights, "metric", "settings.1.hi", "250"},
        {&flights, "metric", "settings.1.factory", "250"},
        {&flights, "metric", "settings.1.changed", "false"},
        {&flights, "metric", "settings.1.differsFromFactory", "false"},
        {&flights, "metric", "settings.3.stored", "3"},
        {&flights, "metric", "settings.3.changed", "true"},
        {&flights, "metric", "settings.3.differsFromFactory", "true"},
        {&flights, "metric", "settings.1.outOfRange", "false"},
        {&flights, "metric", "settings.1.outOfRangeText", R"j("")j"},
        {&flights, "metric", "settings.1.unit", R"j("cm/s")j"},
        {&flights, "metric", "settings.1.unitText", R"j("m/s")j"},
        {&flights, "metric", "settings.1.valueText", R"j("2.50 m/s")j"},
        {&flights, "metric", "settings.1.rangeText", R"j("0.50 to 2.50 m/s")j"},
        {&flights, "metric", "settings.1.factoryText", R"j("2.50 m/s")j"},
        {&flights, "metric", "settings.2.unitText", R"j("s")j"},
        {&flights, "metric", "settings.0.unitText", R"j("hPa")j"},
        {&flights, "metric", "table.index", "20"},
        {&flights, "metric", "table.qnhCentiHpa", "101325"},
        {&flights, "metric", "table.qnhText", R"j("1013.25 hPa")j"},
        {&flights, "metric", "table.shiftText",
         R"j("+0.0 m from table 20 (at 101325 Pa and 15 degrees C)")j"},
        {&flights, "metric", "table.lowestCentiHpa", "100300"},
        {&flights, "metric", "table.highestCentiHpa", "102300"},
        {&flights, "metric", "table.rangeText", R"j("1003.00 to 1023.00 hPa")j"},
        {&flights, "metric", "records.0.index", "0"},
        {&flights, "metric", "records.0.inUse", "true"},
        {&flights, "metric", "records.3.inUse", "false"},
        {&flights, "metric", "records.0.year", "23"},
        {&flights, "metric", "records.0.month", "7"},
        {&flights, "metric", "records.0.day", "14"},
        {&flights, "metric", "records.0.dateText", R"j("23-07-14")j"},
        {&flights, "metric", "records.2.dateText", R"j("255-255-255")j"},
        {&flights, "metric", "records.0.hour", "13"},
        {&flights, "metric", "records.0.minute", "5"},
        {&flights, "metric", "records.0.timeText", R"j("13:05")j"},
        {&flights, "metric", "records.0.durationSecs", "5025"},
        {&flights, "metric", "records.0.durationText", R"j("1:23:45")j"},
        {&flights, "metric", "records.0.launch", "1210"},
        {&flights, "metric", "records.0.launchShown", "1210"},
        {&flights, "metric", "records.0.launchText", R"j("1210 m")j"},
        {&flights, "metric", "records.0.max", "2874"},
        {&flights, "metric", "records.0.maxShown", "2874"},
        {&flights, "metric", "records.0.maxText", R"j("2874 m")j"},
        {&flights, "metric", "records.0.landing", "452"},
        {&flights, "metric", "records.0.lz", "452"},
        {&flights, "metric", "records.0.landingShown", "452"},
        {&flights, "metric", "records.0.landingText", R"j("452 m")j"},
        {&flights, "metric", "records.0.climb", "512"},
        {&flights, "metric", "records.0.climbShown", "5.12"},
        {&flights, "metric", "records.0.climbText", R"j("5.12 m/s")j"},
        {&flights, "metric", "records.0.sink", "730"},
        {&flights, "metric", "records.0.sinkShown", "7.30"},
        {&flights, "metric", "records.0.sinkText", R"j("7.30 m/s")j"},
        {&flights, "metric", "records.49.sinkText", R"j("0.01 m/s")j"},
        {&flights, "metric", "totals.inUse", "5"},
        {&flights, "metric", "totals.recordCount", "50"},
        {&flights, "metric", "totals.airSecs", "939009"},
        {&flights, "metric", "totals.airText", R"j("260:50:09")j"},
        {&flights, "metric", "totals.highestRecord", "2"},
        {&flights, "metric", "totals.climbRecord", "2"},
        {&flights, "metric", "totals.sinkRecord", "2"},
        {&flights, "metric", "totals.highestText", R"j("65535 m (record 2)")j"},
        {&flights, "metric", "totals.climbText", R"j("655.35 m/s (record 2)")j"},
        {&flights, "metric", "totals.sinkText", R"j("655.35 m/s (record 2)")j"},
        {&flights, "metric", "totals.years.0.year", "0"},
        {&flights, "metric", "totals.years.0.flights", "2"},
        {&flights, "metric", "totals.years.1.year", "23"},
        {&flights, "metric", "totals.years.1.flights", "2"},
        {&flights, "metric", "totals.years.1.airSecs", "5454"},
        {&flights, "metric", "totals.years.1.airText", R"j("1:30:54")j"},
        {&flights, "metric", "totals.years.2.year", "255"},
        {&flights, "metric", "totals.years.2.flights", "1"},
        {&flights, "metric", "totals.years.2.airText", R"j("259:19:15")j"},
        {&flights, "metric", "totals.years.3", "null"},
        {&flights, "metric", "resetErases", "5"},
        // The same in feet: 2874 m is 9429 ft, 512 cm/s 1008 ft/min.
        {&flights, "imperial", "units.name", R"j("imperial")j"},
        {&flights, "imperial", "units.altitude", R"j("ft")j"},
        {&flights, "imperial", "units.rate", R"j("ft/min")j"},
        {&flights, "imperial", "units.pressure", R"j("inHg")j"},
        {&flights, "imperial", "records.0.max", "2874"},
        {&flights, "imperial", "records.0.maxShown", "9429"},
        {&flights, "imperial", "records.0.maxText", R"j("9429 ft")j"},
        {&flights, "imperial", "records.0.climbShown", "1008"},
        {&flights, "imperial", "records.0.climbText", R"j("1008 ft/min")j"},
        {&flights, "imperial", "records.0.sinkText", R"j("1437 ft/min")j"},
        {&flights, "imperial", "settings.1.unitText", R"j("ft/min")j"},
        {&flights, "imperial", "settings.1.valueText", R"j("492 ft/min")j"},
        {&flights, "imperial", "settings.1.rangeText", R"j("98 to 492 ft/min")j"},
        {&flights, "imperial", "settings.1.factoryText", R"j("492 ft/min")j"},
        {&flights, "imperial", "settings.0.unitText", R"j("inHg")j"},
        {&flights, "imperial", "table.qnhText", R"j("29.92 inHg")j"},
        {&flights, "imperial", "table.rangeText", R"j("29.62 to 30.20 inHg")j"},
        {&flights, "imperial", "table.shiftText",
         R"j("+0.0 ft from table 20 (at 101325 Pa and 15 degrees C)")j"},
        {&flights, "imperial", "totals.highestText", R"j("215010 ft (record 2)")j"},
        {&flights, "imperial", "totals.climbText", R"j("129006 ft/min (record 2)")j"},
        // Anything but imperial is metric.
        {&flights, "", "units.name", R"j("metric")j"},
        // Stored outside the read ranges: what the instrument reads instead, and that fix
        // keeps it.
        {&outOfRange, "metric", "settings.0.outOfRange", "true"},
        {&outOfRange, "metric", "settings.0.outOfRangeText",
         R"j("stored 45, outside 0 to 39; the instrument reads 1022.75 hPa")j"},
        {&outOfRange, "metric", "settings.1.outOfRangeText",
         R"j("stored 44, outside 50 to 250 cm/s; the instrument reads 0.50 m/s")j"},
        {&outOfRange, "imperial", "settings.1.outOfRangeText",
         R"j("stored 44, outside 50 to 250 cm/s; the instrument reads 98 ft/min")j"},
        {&outOfRange, "metric", "settings.3.outOfRange", "false"},
        {&outOfRange, "metric", "settings.1.valueText", R"j("0.50 m/s")j"},
    };
    for (const auto& c : cases) {
        // The view is made anew for each row, so no row depends on the one before, and a failure
        // names the units and the path.
        const Value view = PageView(*c.image, "f.img", c.units);
        EXPECT_EQ(Written(view.At(c.path)), c.written) << c.units << " " << c.path;
    }
}

// Five bytes are no image. The reply is still JSON, with status 2 and the same message as the
// native show, and its settings read as null, so the page has no values to draw.
TEST(PageApi, AFileThatHoldsNoImageGivesTheRefusalAndNothingElse) {
    const Value view = PageView(Bytes(5, 0), "in.bin", "metric");
    EXPECT_EQ(Written(view.At("status")), "2");
    EXPECT_EQ(view.At("err").text, permatool::Run({"show", "in.bin"}, Bytes(5, 0)).err);
    EXPECT_EQ(Written(view.At("settings")), "null");
}

TEST(PageApi, PilotValuesRoundToWhatTheImageStoresAndShowItBack) {
    // An empty assignment marks a row that is refused; it then expects stored as 0, no storedText
    // and a reason. The same 1013.25 is taken in metric and refused in imperial, where it counts
    // as inHg.
    const struct {
        const char* name;
        const char* text;
        const char* units;
        // What the page hands to set afterwards. It mostly repeats the typed number, but a sink
        // comes back in whole cm/s, a window in whole seconds, and 1013,255 as the table's number.
        const char* assignment;
        const char* stored;
        const char* storedText;
        const char* reason;
    } cases[] = {
        {"sink", "1.234", "metric", "sink=123", "123", "1.23 m/s", ""},
        {"sink", "300", "imperial", "sink=152", "152", "299 ft/min", ""},
        {"sink", "97", "imperial", "", "0", "", "97 ft/min is outside 98 to 492 ft/min"},
        {"sink", "0.4", "metric", "", "0", "", "0.4 m/s is outside 0.50 to 2.50 m/s"},
        {"qnh", "1013.25", "metric", "qnh=1013.25", "20", "1013.25 hPa", ""},
        {"qnh", "1013,255", "metric", "table=20", "20", "1013.25 hPa", ""},
        {"qnh", "29.92", "imperial", "qnh=29.92", "20", "29.92 inHg", ""},
        {"qnh", "1013.25", "imperial", "", "0", "", "1013.25 inHg is outside 29.62 to 30.20 inHg"},
        {"qnh", "x", "metric", "", "0", "", "'x' is not a number of hPa"},
        {"window", "2.5", "metric", "window=2", "2", "2 s", ""},
        {"window", "9", "metric", "", "0", "", "9 s is outside 1 to 8 s"},
        {"filter", "", "metric", "", "0", "", "'' is not a number"},
    };
    for (const auto& c : cases) {
        const Value value = Taken(page_pilot_value(c.name, c.text, c.units));
        const std::string what = std::string(c.name) + "=" + c.text + " " + c.units;
        // Whether a row is accepted is read from its assignment, here and for the error below, so
        // ok and error can never both speak for the same outcome.
        EXPECT_EQ(Written(value.At("ok")), *c.assignment != '\0' ? "true" : "false") << what;
        EXPECT_EQ(value.At("assignment").text, c.assignment) << what;
        EXPECT_EQ(Written(value.At("stored")), c.stored) << what;
        EXPECT_EQ(value.At("storedText").text, c.storedText) << what;
        EXPECT_EQ(value.At("reason").text, c.reason) << what;
        EXPECT_EQ(value.At("error").text.empty(), *c.assignment != '\0') << what;
        // A refused value has nothing to hand to set.
        if (*c.assignment == '\0') {
            continue;
        }
        // What it gives, set takes, with the same units, and stores what it said.
        const PageResult set =
            PageRun(permatool_test::FactoryImage(), "u.img",
                    std::string("set\n--units=") + c.units + "\n" + c.assignment);
        // Fatal for the whole test, not only for this row: without a clean run of set the stored
        // byte means nothing.
        ASSERT_EQ(set.err, "") << what;
        // Offsets in the image: the table at 0, the sink threshold at 1, the window at 2. The
        // accepted rows name only these, as the filter row is refused; an accepted row for another
        // setting needs its own offset here.
        const int offset = std::string(c.name) == "qnh" ? 0 : std::string(c.name) == "sink" ? 1 : 2;
        // Indexing an empty file would be undefined behaviour, so the byte is compared only when
        // set gave one.
        if (!set.file.empty()) {
            EXPECT_EQ(std::to_string(set.file[offset]), c.stored) << what;
        }
    }
}

// Two images that differ in one flight and the checksum, then a pair that is refused, then the
// name for a download. Each reply is compared with values worked out by hand or with the native
// command.
TEST(PageApi, DiffAndDownloadName) {
    const Bytes a = permatool_test::FlightsImage();
    Bytes b = a;
    // The settings take 8 bytes and a record 18, so this is byte 36, the low byte of the altitude:
    // 1250 m becomes 1251 m.
    b[8 + 18 * 1 + 10] += 1;  // record 1's maximum altitude, one metre more
    // The last byte is the checksum; its change is reported by checksumDiffers and not among the
    // settings or flights.
    b[permatool_test::kImageSize - 1] += 1;
    const Value differ =
        Taken(page_diff(a.data(), a.size(), "a.img", b.data(), b.size(), "b.img", "metric"));
    // Status 1 says that the images differ; 2, further down, that one of them was refused.
    EXPECT_EQ(Written(differ.At("status")), "1");
    EXPECT_EQ(Written(differ.At("equal")), "false");
    EXPECT_EQ(Written(differ.At("checksumDiffers")), "true");
    // Only settings that differ are listed, so the list is empty here and its first entry reads as
    // null.
    EXPECT_EQ(Written(differ.At("settings.0")), "null");
    // flights.0 is the first record that differs, not record 0: its index tells which one it is.
    EXPECT_EQ(Written(differ.At("flights.0.index")), "1");
    EXPECT_EQ(differ.At("flights.0.fields.0").text, "maximum altitude");
    EXPECT_EQ(differ.At("flights.0.a.maxText").text, "1250 m");
    EXPECT_EQ(differ.At("flights.0.b.maxText").text, "1251 m");
    EXPECT_EQ(
        differ.At("out").text,
        permatool::RunDiff(permatool::ParseCommandLine({"diff", "a.img", "b.img"}), a, b).out);
    // The second image is the first one's buffer with a length of 5, so it is the length passed
    // that decides, however many bytes lie behind the pointer.
    const Value refused =
        Taken(page_diff(a.data(), a.size(), "a.img", a.data(), 5, "short.img", "metric"));
    EXPECT_EQ(Written(refused.At("status")), "2");
    // The message must name the file at fault, here the second one.
    EXPECT_NE(refused.At("err").text.find("short.img: size 5 bytes"), std::string::npos);

    // This reply is a bare text rather than JSON, so it does not go through Taken and is given
    // back by hand below. A failed EXPECT does not leave the test, so page_free is reached either
    // way.
    char* name = page_download_name("flight.sav", 2027, 1, 2, 14, 5, 12);
    EXPECT_STREQ(name, "flight-2027-01-02-140512.sav");
    page_free(name);
}

}  // namespace
