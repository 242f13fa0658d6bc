// The command line as users type it: help, version, errors, and FILE names that look like
// options.
#include <string>
#include <vector>

#include "command_line.h"
#include "permatool_run.h"

namespace permatool_test {
namespace {

// `text` with its LF line ends as the program's text-mode output has them.
std::string InTextMode(const std::string& text) {
    // The expected text is built one character at a time, so each LF becomes kEol and every other
    // character is copied as it is. Where kEol is a plain LF, the text comes back unchanged.
    std::string converted;
    for (const char c : text) {
        converted += c == '\n' ? kEol : std::string(1, c);
    }
    return converted;
}

// Expected word for word as the second line of stderr after every error in the table below, so a
// change to the program's usage line has to be made here too.
const std::string kHint =
    "Usage: permatool check|show|log|fix|reset FILE, permatool set FILE NAME=VALUE... (permatool "
    "--help tells more)";

// One refused command line. Only the message differs from case to case; the hint that follows it
// is checked from kHint.
struct ErrorCase {
    const char* args;
    const char* message;  // the first line on stderr
};

const ErrorCase kErrors[] = {
    {"", "permatool: missing command"},
    {"chek x.img", "permatool: unknown command 'chek'"},
    // Commands and settings are whole words, never prefixes.
    {"re x.img", "permatool: unknown command 're'"},
    {"set x.img tab=1",
     "permatool: set: unknown setting 'tab'; settings: table, qnh, sink, window, "
     "record, filter"},
    {"-x", "permatool: unknown option '-x'"},
    {"check", "permatool: check: missing FILE"},
    {"check --", "permatool: check: missing FILE"},
    {"check a.img b.img", "permatool: check: one FILE only, got 2"},
    {"check - a.img", "permatool: check: one FILE only, got 2"},  // a bare - is a FILE
    {"show a.img table=1", "permatool: show: one FILE only, got 2"},
    {"show --csv x", "permatool: show: unknown option '--csv'"},
    {"check -x.img", "permatool: check: unknown option '-x.img'"},
    {"fix --force a.img", "permatool: fix: unknown option '--force'"},
    {"set", "permatool: set: missing FILE"},
    {"set a.img", "permatool: set: missing NAME=VALUE"},
    {"set a.img table", "permatool: set: 'table' is not NAME=VALUE"},
    {"set a.img --csv table=1", "permatool: set: unknown option '--csv'"},
    {"set a.img Table=1",
     "permatool: set: unknown setting 'Table'; settings: table, qnh, sink, "
     "window, record, filter"},
    {"set a.img =1",
     "permatool: set: unknown setting ''; settings: table, qnh, sink, window, record, "
     "filter"},
    {"set a.img table=", "permatool: set: table: '' is not a whole number; table takes 0 to 39"},
    // A value in the pilot's unit gets the stored one to type instead, if there is one.
    {"set a.img sink=1.5",
     "permatool: set: sink: '1.5' is not a whole number; sink takes 50 to "
     "250 cm/s (1.5 m/s is sink=150)"},
    {"set a.img sink=2",
     "permatool: set: sink: 2 is out of range; sink takes 50 to 250 cm/s (2 m/s is sink=200)"},
    {"set a.img SinkThresholdCm=0.5",
     "permatool: set: SinkThresholdCm: '0.5' is not a whole number; SinkThresholdCm takes 50 to "
     "250 cm/s (0.5 m/s is SinkThresholdCm=50)"},
    {"set a.img sink=2.555",
     "permatool: set: sink: '2.555' is not a whole number; sink takes 50 to 250 cm/s"},
    {"set a.img sink=3", "permatool: set: sink: 3 is out of range; sink takes 50 to 250 cm/s"},
    {"set a.img sink=0.49",
     "permatool: set: sink: '0.49' is not a whole number; sink takes 50 to 250 cm/s"},
    {"set a.img table=1013",
     "permatool: set: table: 1013 is out of range; table takes 0 to 39 (QNH 1013.00 hPa is "
     "table=19)"},
    {"set a.img HypsoSel=1013.25",
     "permatool: set: HypsoSel: '1013.25' is not a whole number; HypsoSel takes 0 to 39 (QNH "
     "1013.25 hPa is HypsoSel=20)"},
    {"set a.img window=1.5",
     "permatool: set: window: '1.5' is not a whole number; window takes 1 to 8 s"},
    // The QNH: hPa with at most two decimals, from half a table below the first to half a
    // table above the last.
    {"set a.img qnh=1002.99",
     "permatool: set: qnh: 1002.99 is out of range; qnh takes 1003.00 to 1023.00 hPa"},
    {"set a.img qnh=1023.01",
     "permatool: set: qnh: 1023.01 is out of range; qnh takes 1003.00 to 1023.00 hPa"},
    {"set a.img qnh=99999999999999999999",
     "permatool: set: qnh: 99999999999999999999 is out of range; qnh takes 1003.00 to 1023.00 "
     "hPa"},
    {"set a.img qnh=1013.255",
     "permatool: set: qnh: '1013.255' is not hPa with at most two decimals; qnh takes 1003.00 to "
     "1023.00 hPa"},
    {"set a.img qnh=1013.",
     "permatool: set: qnh: '1013.' is not hPa with at most two decimals; qnh takes 1003.00 to "
     "1023.00 hPa"},
    {"set a.img qnh=+1013",
     "permatool: set: qnh: '+1013' is not hPa with at most two decimals; qnh takes 1003.00 to "
     "1023.00 hPa"},
    {"set a.img qnh=1013,25",
     "permatool: set: qnh: '1013,25' is not hPa with at most two decimals; qnh takes 1003.00 to "
     "1023.00 hPa"},
    {"set a.img qnh=.5",
     "permatool: set: qnh: '.5' is not hPa with at most two decimals; qnh takes 1003.00 to "
     "1023.00 hPa"},
    {"set a.img qnh=1e3",
     "permatool: set: qnh: '1e3' is not hPa with at most two decimals; qnh takes 1003.00 to "
     "1023.00 hPa"},
    {"set a.img qnh=1013 table=3", "permatool: set: table given twice (qnh sets it too)"},
    {"set a.img QNH=1013",
     "permatool: set: unknown setting 'QNH'; settings: table, qnh, sink, window, record, "
     "filter"},
    {"help chek", "permatool: help: unknown command 'chek'"},
    {"help check fix", "permatool: help: one COMMAND only, got 2"},
    {"version x.img", "permatool: version: unexpected 'x.img'"},
    {"set a.img window=+2",
     "permatool: set: window: '+2' is not a whole number; window takes 1 "
     "to 8 s"},
    {"set a.img KLPFC=0x10",
     "permatool: set: KLPFC: '0x10' is not a whole number; KLPFC takes 1 "
     "to 16"},
    {"set a.img record=-",
     "permatool: set: record: '-' is not a whole number; record takes 0 to "
     "49"},
    {"set a.img CurInx=99999999999999999999",
     "permatool: set: CurInx: 99999999999999999999 is "
     "out of range; CurInx takes 0 to 49"},
    {"set a.img table=1=2",
     "permatool: set: table: '1=2' is not a whole number; table takes 0 "
     "to 39"},
    {"check --units x.img", "permatool: check: --units takes metric, imperial, not 'x.img'"},
    {"check x.img --units", "permatool: check: --units needs metric, imperial"},
    {"log --units=feet x.img", "permatool: log: --units takes metric, imperial, not 'feet'"},
    {"log --units= x.img", "permatool: log: --units takes metric, imperial, not ''"},
    {"diff", "permatool: diff: missing FILE"},
    {"diff a.img", "permatool: diff: two FILEs, got 1"},
    {"diff a.img b.img c.img", "permatool: diff: two FILEs, got 3"},
    {"diff --csv a.img b.img", "permatool: diff: unknown option '--csv'"},
    {"set a.img --units imperial qnh=1013",
     "permatool: set: qnh: 1013 is out of range; qnh takes 29.62 to 30.20 inHg"},
    {"set a.img --units imperial qnh=29.925",
     "permatool: set: qnh: '29.925' is not inHg with at most two decimals; qnh takes 29.62 to "
     "30.20 inHg"},
    // Either name names the same setting.
    {"set a.img table=1 HypsoSel=2", "permatool: set: table given twice"},
    // One bad value refuses them all.
    {"set a.img table=1 sink=251",
     "permatool: set: sink: 251 is out of range; sink takes 50 to "
     "250 cm/s"},
};

using Usage = PermatoolDir;

// Each case runs as its own command in one shared directory, so a file left behind by any of them
// shows up in the listing at the end.
TEST_F(Usage, ErrorsSayWhatIsWrongAndHowToAskForHelpWithStatus2) {
    // This file exists so that "check -x.img" could succeed if the name were taken as a FILE. The
    // table expects an unknown option instead: a leading dash wins even over a file of that name.
    Write("-x.img", FlightsImage());
    for (const ErrorCase& c : kErrors) {
        const RunResult run = Permatool(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
        // Comparing the whole list of lines also fails on an extra line, a missing hint or the two
        // in the wrong order.
        EXPECT_EQ(Lines(run.err), (std::vector<std::string>{c.message, kHint})) << c.args;
    }
    // Only names are compared here: no case may create a backup or any other file, whatever it was
    // asked to set.
    EXPECT_EQ(Files(), std::vector<std::string>{"-x.img"});
}

TEST_F(Usage, HelpGoesToStandardOutputWithStatus0AndTouchesNoFile) {
    // A damaged image makes an ignored help option visible: fix would change the checksum byte
    // from 231 to 230, and set would refuse with status 2 instead of 0.
    Write("bad.img", BadChecksumImage());
    // The text is taken in this process, straight from the function. The loop over the cases below
    // then holds the program's real output to the same function, so what is found here holds for
    // the program too.
    const std::string whole = permatool::HelpText(permatool::Command::kNone);
    for (const char* command :
         {"check FILE", "show FILE", "log [--csv] FILE", "fix FILE", "reset FILE",
          "set FILE NAME=VALUE...", "diff FILE OTHER", "help [COMMAND]", "version", "--help",
          "--version", "--units U", "--"}) {
        EXPECT_NE(whole.find(command), std::string::npos) << command;
    }
    // Both help texts name every setting both ways, with its range.
    const std::string set = permatool::HelpText(permatool::Command::kSet);
    // The padding is part of the match: names fill a column of 24 characters, so a new column
    // width means editing these strings. The space after each range keeps "0 to 39" from matching
    // a longer number such as 390.
    for (const char* setting :
         {"table, HypsoSel         0 to 39 ", "qnh                     1003.00 to 1023.00 hPa ",
          "sink, SinkThresholdCm   50 to 250 cm/s ", "window, WindowSecs      1 to 8 s ",
          "record, CurInx          0 to 49 ", "filter, KLPFC           1 to 16 "}) {
        EXPECT_NE(whole.find(setting), std::string::npos) << setting;
        EXPECT_NE(set.find(setting), std::string::npos) << setting;
    }
    // Arguments that ask for help, and the command whose text they must print; kNone stands for
    // the general text.
    struct HelpCase {
        const char* args;
        permatool::Command command;
    };
    // Position decides: --help ahead of any command gives the general text even when a command
    // follows, as in "--help fix bad.img", while after a command it gives that command's own,
    // wherever it stands among the arguments.
    const HelpCase cases[] = {
        {"--help", permatool::Command::kNone},
        {"-h", permatool::Command::kNone},
        {"--help fix bad.img", permatool::Command::kNone},
        {"log --help", permatool::Command::kLog},
        {"fix -h bad.img", permatool::Command::kFix},
        {"reset bad.img --help", permatool::Command::kReset},
        {"check --help", permatool::Command::kCheck},
        {"set bad.img table=1 -h", permatool::Command::kSet},
        // help COMMAND as COMMAND --help.
        {"help", permatool::Command::kNone},
        {"help set", permatool::Command::kSet},
        {"help log", permatool::Command::kLog},
        {"help help", permatool::Command::kHelp},
        {"help --help", permatool::Command::kHelp},
        {"version --help", permatool::Command::kVersion},
    };
    for (const HelpCase& c : cases) {
        const RunResult run = Permatool(c.args);
        EXPECT_EQ(run.status, 0) << c.args;
        EXPECT_EQ(run.err, "") << c.args;
        // HelpText has bare LF line ends but the program's output has the platform's, so the
        // expected side is converted before comparing.
        EXPECT_EQ(run.out, InTextMode(permatool::HelpText(c.command))) << c.args;
    }
    // The comparisons above would still pass if HelpText itself lost this option, so it is looked
    // for by name.
    EXPECT_NE(Permatool("log --help").out.find("--csv"), std::string::npos);
    // Together with the file listing, this shows that none of the fix, reset and set lines above
    // did their work.
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Files(), std::vector<std::string>{"bad.img"});
}

TEST_F(Usage, VersionIsTheProjectVersion) {
    for (const char* args : {"--version", "version"}) {
        const RunResult run = Permatool(args);
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_EQ(run.err, "") << args;
        // PERMATOOL_VERSION has to be a string literal: it is joined to "permatool " at compile
        // time, before kEol is added.
        EXPECT_EQ(run.out, "permatool " PERMATOOL_VERSION + kEol) << args;
    }
}

TEST_F(Usage, DoubleDashEndsTheOptions) {
    // Both names start with a dash and hold a good image, so a failure below comes from how the
    // arguments are read, not from the data.
    Write("-x.img", FlightsImage());
    Write("-", FlightsImage());
    // A bare - is a FILE like any other, not an option.
    const RunResult bare = Permatool("check -");
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out, "-: checksum ok (230)" + kEol);
    // A FILE named exactly like an option of log. Its image differs from the one in -x.img only in
    // the checksum byte, which lets the two logs be compared at the end.
    Write("--csv", BadChecksumImage());
    const RunResult check = Permatool("check -- -x.img");
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "-x.img: checksum ok (230)" + kEol);
    // The first --csv is the option and the one after -- is the FILE. Status 0 also shows that log
    // still prints an image whose checksum is bad.
    const RunResult log = Permatool("log --csv -- --csv");
    EXPECT_EQ(log.status, 0);
    // Split at CRLF explicitly, whatever kEol is on this platform. 51 is one more than the 50
    // records of the log.
    EXPECT_EQ(Lines(log.out, "\r\n").size(), 51u);
    // Options may also follow FILE.
    EXPECT_EQ(Permatool("log -x.img --csv --").status, 2);
    // After -- the trailing --csv is a second FILE, and log takes one. Both files exist, so the
    // refusal is about the count, not about a missing file.
    EXPECT_EQ(Permatool("log -- -x.img --csv").status, 2);
    // With ./ in front the name no longer starts with a dash, so it needs no -- and the --csv
    // after it still counts as an option.
    const RunResult after = Permatool("log ./-x.img --csv");
    EXPECT_EQ(after.status, 0);
    // Equal output proves that --csv took effect after FILE, since log.out is the CSV of the same
    // records.
    EXPECT_EQ(after.out, log.out);
}

}  // namespace
}  // namespace permatool_test
