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
    std::string converted;
    for (const char c : text) {
        converted += c == '\n' ? kEol : std::string(1, c);
    }
    return converted;
}

const std::string kHint =
    "Usage: permatool check|show|log|fix|reset FILE (permatool --help tells more)";

struct ErrorCase {
    const char* args;
    const char* message;  // the first line on stderr
};

const ErrorCase kErrors[] = {
    {"", "permatool: missing command"},
    {"chek x.img", "permatool: unknown command 'chek'"},
    {"-x", "permatool: unknown option '-x'"},
    {"check", "permatool: check: missing FILE"},
    {"check --", "permatool: check: missing FILE"},
    {"check a.img b.img", "permatool: check: one FILE only, got 2"},
    {"show --csv x", "permatool: show: unknown option '--csv'"},
    {"check -x.img", "permatool: check: unknown option '-x.img'"},
    {"fix --force a.img", "permatool: fix: unknown option '--force'"},
};

using Usage = PermatoolDir;

TEST_F(Usage, ErrorsSayWhatIsWrongAndHowToAskForHelpWithStatus2) {
    Write("-x.img", FlightsImage());
    for (const ErrorCase& c : kErrors) {
        const RunResult run = Permatool(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
        EXPECT_EQ(Lines(run.err), (std::vector<std::string>{c.message, kHint})) << c.args;
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"-x.img"});
}

TEST_F(Usage, HelpGoesToStandardOutputWithStatus0AndTouchesNoFile) {
    Write("bad.img", BadChecksumImage());
    const std::string whole = permatool::HelpText(permatool::Command::kNone);
    for (const char* command : {"check FILE", "show FILE", "log [--csv] FILE", "fix FILE",
                                "reset FILE", "--help", "--version", "--"}) {
        EXPECT_NE(whole.find(command), std::string::npos) << command;
    }
    struct HelpCase {
        const char* args;
        permatool::Command command;
    };
    const HelpCase cases[] = {
        {"--help", permatool::Command::kNone},
        {"-h", permatool::Command::kNone},
        {"--help fix bad.img", permatool::Command::kNone},
        {"log --help", permatool::Command::kLog},
        {"fix -h bad.img", permatool::Command::kFix},
        {"reset bad.img --help", permatool::Command::kReset},
        {"check --help", permatool::Command::kCheck},
    };
    for (const HelpCase& c : cases) {
        const RunResult run = Permatool(c.args);
        EXPECT_EQ(run.status, 0) << c.args;
        EXPECT_EQ(run.err, "") << c.args;
        EXPECT_EQ(run.out, InTextMode(permatool::HelpText(c.command))) << c.args;
    }
    EXPECT_NE(Permatool("log --help").out.find("--csv"), std::string::npos);
    EXPECT_EQ(Read("bad.img"), BadChecksumImage());
    EXPECT_EQ(Files(), std::vector<std::string>{"bad.img"});
}

TEST_F(Usage, VersionIsTheProjectVersion) {
    const RunResult run = Permatool("--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "permatool " PERMATOOL_VERSION + kEol);
}

TEST_F(Usage, DoubleDashEndsTheOptions) {
    Write("-x.img", FlightsImage());
    Write("--csv", BadChecksumImage());
    const RunResult check = Permatool("check -- -x.img");
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "-x.img: checksum ok (230)" + kEol);
    const RunResult log = Permatool("log --csv -- --csv");
    EXPECT_EQ(log.status, 0);
    EXPECT_EQ(Lines(log.out, "\r\n").size(), 51u);
    // Options may also follow FILE.
    EXPECT_EQ(Permatool("log -x.img --csv --").status, 2);
    EXPECT_EQ(Permatool("log -- -x.img --csv").status, 2);
    const RunResult after = Permatool("log ./-x.img --csv");
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.out, log.out);
}

}  // namespace
}  // namespace permatool_test
