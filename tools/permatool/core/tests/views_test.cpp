// What a form and a chart read of an image: the same values and words as the reports.
#include <gtest/gtest.h>

#include <string>

#include "permatool_views.h"
#include "test_images.h"

namespace {

using permatool::ImageView;
using permatool::View;

// The line of `text` that starts with `start`, without its end.
std::string LineStarting(const std::string& text, const std::string& start) {
    // Searching with the line break in front keeps `start` from matching in the middle of a line.
    // It also means the very first line of `text` is never found.
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) {
        return "";
    }
    // The count runs from the character after the break up to the next break. If the last line has
    // none, npos makes the count huge and substr stops at the end of the text.
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(Views, SettingsInStoredAndPilotUnits) {
    const ImageView view = View("o.img", permatool_test::OutOfRangeImage());
    ASSERT_EQ(view.status, 0);
    // The loop below indexes five settings, so a wrong count has to stop the test here.
    ASSERT_EQ(view.settings.size(), 5u);
    // `stored` is the byte as the image has it and `value` is that byte held to the setting's
    // range: 45 becomes 39, 44 becomes 50, 0 becomes 1 and 200 becomes 16. The record setting, 49,
    // is at the end of its range and stays.
    const struct {
        const char* name;
        int stored, value, factory;
        // Follows the stored byte, not the held value: window stores 0, which reads as 1 and
        // equals the factory's 1, yet it counts as changed.
        bool changed;
        const char* valueText;
        const char* rangeText;
        const char* factoryText;
    } cases[] = {
        {"table", 45, 39, 20, true, "1022.75 hPa", "1003.25 to 1022.75 hPa", "1013.25 hPa"},
        {"sink", 44, 50, 250, true, "0.50 m/s", "0.50 to 2.50 m/s", "2.50 m/s"},
        {"window", 0, 1, 1, true, "1 s", "1 to 8 s", "1 s"},
        {"record", 49, 49, 0, true, "49", "0 to 49", "0"},
        {"filter", 200, 16, 8, true, "16", "1 to 16", "8"},
    };
    // Row k is compared with setting k, so the order of the settings is checked as well as their
    // contents.
    for (std::size_t k = 0; k < 5; ++k) {
        const permatool::SettingView& s = view.settings[k];
        EXPECT_EQ(s.name, cases[k].name);
        EXPECT_EQ(s.stored, cases[k].stored) << s.name;
        EXPECT_EQ(s.value, cases[k].value) << s.name;
        EXPECT_EQ(s.factory, cases[k].factory) << s.name;
        EXPECT_EQ(s.changed, cases[k].changed) << s.name;
        EXPECT_EQ(s.valueText, cases[k].valueText) << s.name;
        EXPECT_EQ(s.rangeText, cases[k].rangeText) << s.name;
        EXPECT_EQ(s.factoryText, cases[k].factoryText) << s.name;
    }
    // Setting 1 is sink. Its scale is the number of stored steps in one pilot unit: 50 cm/s over
    // 100 is the 0.50 m/s above.
    EXPECT_EQ(view.settings[1].pilotScale, 100);
    EXPECT_EQ(view.settings[1].unit, "cm/s");
    EXPECT_EQ(view.settings[1].pilotUnit, "m/s");
    // Only what differs from the factory is marked.
    const ImageView factory = View("f.img", permatool_test::FactoryImage());
    for (const permatool::SettingView& s : factory.settings) {
        EXPECT_FALSE(s.changed) << s.name;
    }
}

TEST(Views, AltitudeTableByQnh) {
    const ImageView view = View("o.img", permatool_test::OutOfRangeImage());
    EXPECT_EQ(view.table.index, 39);
    // Table 39 is for 1003.25 + 0.5 * 39 = 1022.75 hPa, here in hundredths.
    EXPECT_EQ(view.table.qnhCentiHpa, 102275);
    EXPECT_EQ(view.table.qnhText, "1022.75 hPa");
    // The QNH accepted reaches a quarter hPa, half the step between tables, beyond the first and
    // last table: 1003.25 - 0.25 and 1022.75 + 0.25.
    EXPECT_EQ(view.table.lowestCentiHpa, 100300);
    EXPECT_EQ(view.table.highestCentiHpa, 102300);
    EXPECT_EQ(view.table.rangeText, "1003.00 to 1023.00 hPa");
    const std::string show =
        permatool::Run({"show", "o.img"}, permatool_test::OutOfRangeImage()).out;
    // The shift is compared with the report's line instead of a fixed text, so the two cannot
    // drift apart. A missing line comes back empty and fails too.
    EXPECT_EQ(LineStarting(show, "  altitude table"),
              "  altitude table   39: QNH 1022.75 hPa, altitude " + view.table.shiftText);
}

TEST(Views, ChecksumAndWhatTheRepairsDo) {
    const ImageView bad = View("b.img", permatool_test::BadChecksumImage());
    EXPECT_TRUE(bad.checksum.bad);
    EXPECT_EQ(bad.checksum.stored, 231);
    EXPECT_EQ(bad.checksum.computed, 230);
    EXPECT_EQ(bad.checksum.text, "bad (stored 231, data sum 230)");
    // The view gives the sentence alone; the two blanks put in front are the indent the report
    // prints.
    EXPECT_EQ("  " + bad.checksum.fixKeeps, permatool_test::kBadChecksumRepairs[0]);
    EXPECT_EQ("  " + bad.checksum.resetErases, permatool_test::kBadChecksumRepairs[1]);
    // Counts the flights a reset would erase, not the 50 record slots.
    EXPECT_EQ(bad.resetErases, 5);
    const ImageView good = View("g.img", permatool_test::FlightsImage());
    EXPECT_FALSE(good.checksum.bad);
    EXPECT_EQ(good.checksum.text, "ok (230)");
}

TEST(Views, RecordsAndTotalsAsLogHasThem) {
    const ImageView view = View("f.img", permatool_test::FlightsImage());
    // Slots up to 49 are read directly below, so the full count must hold first.
    ASSERT_EQ(view.records.size(), 50u);
    const permatool::RecordView& r = view.records[0];
    EXPECT_TRUE(r.inUse);
    // Both sides are made vectors of int so that one comparison covers the number of fields, their
    // order and their values.
    EXPECT_EQ((std::vector<int>(r.fields.begin(), r.fields.end())),
              (std::vector<int>{23, 7, 14, 1, 23, 45, 13, 5, 1210, 2874, 452, 512, 730}));
    EXPECT_EQ(view.records[2].fields[permatool::kFieldMaxAltM], 65535);
    // Slots in use need not be adjacent: slot 3 is free while slot 49 holds a flight, so a reader
    // must test inUse on each slot and not stop at the first free one.
    EXPECT_FALSE(view.records[3].inUse);
    EXPECT_TRUE(view.records[49].inUse);
    int inUse = 0;
    for (const permatool::RecordView& record : view.records) {
        inUse += record.inUse ? 1 : 0;
    }
    EXPECT_EQ(inUse, 5);
    const std::string log = permatool::Run({"log", "f.img"}, permatool_test::FlightsImage()).out;
    const permatool::TotalsView& t = view.totals;
    EXPECT_EQ(t.inUse, 5);
    EXPECT_EQ(t.recordCount, 50);
    // The expected side always carries the label, so a line missing from the log, which
    // LineStarting returns as "", cannot pass as equal.
    EXPECT_EQ(LineStarting(log, "total time"), "total time in the air: " + t.airText);
    EXPECT_EQ(LineStarting(log, "highest"), "highest maximum altitude: " + t.highestText);
    EXPECT_EQ(LineStarting(log, "strongest climb"), "strongest climb: " + t.climbText);
    EXPECT_EQ(LineStarting(log, "strongest sink"), "strongest sink: " + t.sinkText);
    // An index into `records`, counted from 0: slot 2 is the one whose maximum altitude is 65535
    // above.
    EXPECT_EQ(t.highestRecord, 2);
    EXPECT_EQ(view.resetErases, 5);
}

TEST(Views, BytesThatHoldNoImageGiveTheRefusal) {
    const ImageView view = View("in.bin", permatool::Bytes(5, 0));
    EXPECT_EQ(view.status, 2);
    // The refusal names the file, so both calls must be given the same name for the texts to
    // match.
    EXPECT_EQ(view.err, permatool::Run({"show", "in.bin"}, permatool::Bytes(5, 0)).err);
    EXPECT_TRUE(view.settings.empty());
    EXPECT_TRUE(view.records.empty());
}

// What a pilot types in the form becomes what set takes, and set takes it.
TEST(Views, PilotUnitsBecomeSetsValues) {
    const struct {
        const char* name;
        const char* text;
        // Holds the number in the step the image stores, so 1.2 m/s gives 120; a qnh keeps the hPa
        // that were typed. The range applies after rounding: 2.504 m/s becomes 250 and passes,
        // 2.51 becomes 251 and is refused.
        const char* assignment;  // "" when refused
        const char* error;
    } cases[] = {
        {"sink", "1.2", "sink=120", ""},
        {"sink", "0.5", "sink=50", ""},
        {"sink", "2.50", "sink=250", ""},
        {"sink", "2.51", "", "set: sink: 2.51 is out of range; sink takes 0.50 to 2.50 m/s"},
        // Rounded to the step the image stores, of two equally near the lower.
        {"sink", "1.234", "sink=123", ""},
        {"sink", "1.235", "sink=123", ""},
        {"sink", "1.2351", "sink=124", ""},
        {"sink", "1,2", "sink=120", ""},
        {"sink", "2.504", "sink=250", ""},
        {"sink", "-1", "", "set: sink: '-1' is not a number of m/s; sink takes 0.50 to 2.50 m/s"},
        {"window", "3", "window=3", ""},
        {"window", "1.5", "window=1", ""},
        {"window", "1.51", "window=2", ""},
        {"window", "3s", "", "set: window: '3s' is not a number of s; window takes 1 to 8 s"},
        {"table", "20", "table=20", ""},
        {"record", "50", "", "set: record: 50 is out of range; record takes 0 to 49"},
        {"qnh", "1013.25", "qnh=1013.25", ""},
        {"qnh", "1030", "", "set: qnh: 1030 is out of range; qnh takes 1003.00 to 1023.00 hPa"},
        {"speed", "1", "",
         "set: unknown setting 'speed'; settings: table, qnh, sink, window, record, filter"},
    };
    for (const auto& c : cases) {
        const permatool::PilotValue value = permatool::FromPilotUnits(c.name, c.text);
        // A value is either ok with an assignment or refused with an error, so an empty assignment
        // in the row stands for a refusal.
        EXPECT_EQ(value.ok, *c.assignment != '\0') << c.name << "=" << c.text;
        EXPECT_EQ(value.assignment, c.assignment) << c.name << "=" << c.text;
        EXPECT_EQ(value.error, c.error) << c.name << "=" << c.text;
        if (value.ok) {
            // Feeds each accepted assignment to the real command, so the form cannot produce text
            // that set would refuse. The image needs a good checksum, because set stops on a bad
            // one.
            const permatool::Result set = permatool::Run({"set", "i.img", value.assignment},
                                                         permatool_test::InsideRangesImage());
            EXPECT_EQ(set.status, 0) << value.assignment << ": " << set.err;
        }
    }
}

}  // namespace
