// Feeds permatool's library the input as a file and runs every command on it. A file is
// refused exactly when its size is wrong; a file taken has exactly its image in backup
// memory and nothing else there changes; every report parses back to the values the layout
// gives; fix, reset and set write the image the layout gives and keep the file as it was in
// FILE.bak, or write nothing when the image stays as it is. Backup memory is scribbled
// over before each command, so a result that depends on anything but the image shows.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "backup_memory_host.h"
#include "command_line.h"
#include "commands.h"
#include "file_problem.h"
#include "image_file.h"
#include "image_reference.h"
#include "report.h"
#include "text_reader.h"

namespace {

using namespace permatool_fuzz;

const char* gStep = "setup";  // what is being checked, for the message of a failure

void RemoveScratch();

[[noreturn]] __attribute__((format(printf, 1, 2))) void Fail(const char* format, ...) {
    std::fprintf(stderr, "%s: ", gStep);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    // libFuzzer keeps the input; abort skips the exit handlers.
    RemoveScratch();
    std::abort();
}

// The report's own names, indexed as the test tables' settings and fields.
const char* const kSettingNames[perma_cases::kSettingCount] = {
    "altitude table", "sink threshold (cm/s)",    "time window (s)",
    "current record", "low-pass filter constant",
};
const char* const kCsvHeadings[perma_cases::kFieldCount] = {
    "year",
    "month",
    "day",
    "duration hours",
    "duration minutes",
    "duration seconds",
    "logged hour",
    "logged minute",
    "launch altitude (m)",
    "maximum altitude (m)",
    "landing-zone altitude (m)",
    "maximum climb (cm/s)",
    "maximum sink (cm/s)",
};
const char* const kTableHeadings[] = {
    "#",           "date (y-m-d)", "duration",         "logged",          "launch alt (m)",
    "max alt (m)", "LZ alt (m)",   "max climb (cm/s)", "max sink (cm/s)",
};
constexpr std::size_t kTableColumns = sizeof kTableHeadings / sizeof kTableHeadings[0];

// ---- Files -------------------------------------------------------------------------------

struct Scratch {
    std::string dir;
    std::string file;    // the input as permatool sees it
    std::string backup;  // file.bak
};

std::string gScratchDir;  // set once the directory exists

// A private directory, made once per process and removed at its exit.
const Scratch& TheScratch() {
    static const Scratch scratch = [] {
        const char* base = std::getenv("TMPDIR");
        if (base == nullptr || *base == '\0') {
            base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        }
        std::string dir = std::string(base) + "/permatool_fuzzer.XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr) {
            Fail("cannot make a directory in %s: %s", base, std::strerror(errno));
        }
        gScratchDir = dir;
        std::atexit(RemoveScratch);
        return Scratch{dir, dir + "/image", dir + "/image.bak"};
    }();
    return scratch;
}

void RemoveScratch() {
    if (gScratchDir.empty()) {
        return;
    }
    for (const char* name : {"/image", "/image.bak"}) {
        ::unlink((gScratchDir + name).c_str());
    }
    ::rmdir(gScratchDir.c_str());
    gScratchDir.clear();
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail("cannot create %s: %s", path.c_str(), std::strerror(errno));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            Fail("cannot write %s: %s", path.c_str(), std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The file's bytes; false when there is no such file.
bool ReadFile(const std::string& path, Bytes* bytes) {
    bytes->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::uint8_t chunk[1 << 16];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

void ExpectFile(const std::string& path, const Bytes* expected) {
    Bytes got;
    const bool exists = ReadFile(path, &got);
    if (expected == nullptr) {
        if (exists) {
            Fail("%s exists (%zu bytes), expected none", path.c_str(), got.size());
        }
        return;
    }
    if (!exists) {
        Fail("%s missing", path.c_str());
    }
    if (got.size() != expected->size()) {
        Fail("%s has %zu bytes, expected %zu", path.c_str(), got.size(), expected->size());
    }
    const auto diff = std::mismatch(got.begin(), got.end(), expected->begin());
    if (diff.first != got.end()) {
        Fail("%s byte %td is %d, expected %d", path.c_str(), diff.first - got.begin(), *diff.first,
             *diff.second);
    }
}

// Nothing but the file and its backup is left in the directory.
void ExpectNoStrayFiles() {
    DIR* dir = ::opendir(TheScratch().dir.c_str());
    if (dir == nullptr) {
        Fail("cannot list %s", TheScratch().dir.c_str());
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "image" && name != "image.bak") {
            Fail("left behind: %s", name.c_str());
        }
    }
    ::closedir(dir);
}

// ---- Backup memory -----------------------------------------------------------------------

std::uint64_t gRandom = 1;
Bytes gScribbled(sizeof gBackupMemory);  // backup memory as the last Scribble left it

std::uint64_t NextRandom() {
    gRandom ^= gRandom << 13;
    gRandom ^= gRandom >> 7;
    gRandom ^= gRandom << 17;
    return gRandom;
}

void Scribble() {
    for (std::size_t k = 0; k < sizeof gBackupMemory; k += sizeof(std::uint64_t)) {
        const std::uint64_t r = NextRandom();
        std::memcpy(gScribbled.data() + k, &r, sizeof r);
    }
    std::memcpy(gBackupMemory, gScribbled.data(), sizeof gBackupMemory);
}

// Backup memory as scribbled, but for the window holding `image` when one is given.
void ExpectMemory(const std::uint8_t* image) {
    for (std::size_t k = 0; k < sizeof gBackupMemory; ++k) {
        const bool inWindow = k >= kDumpImageAt && k < kDumpImageAt + kImageSize;
        const int want = image != nullptr && inWindow ? image[k - kDumpImageAt] : gScribbled[k];
        if (gBackupMemory[k] != want) {
            Fail("backup memory byte 0x%04zX is %d, expected %d%s", k, gBackupMemory[k], want,
                 inWindow ? " (image)" : " (outside the image)");
        }
    }
}

// ---- Reports -----------------------------------------------------------------------------

void Expect(bool ok, const char* what, const std::string& text) {
    if (!ok) {
        Fail("%s in:\n%s", what, text.c_str());
    }
}

void ExpectValue(const char* what, int got, int want) {
    if (got != want) {
        Fail("%s is %d, expected %d", what, got, want);
    }
}

// DescribeChecksum's text at the reader.
void ReadChecksumText(TextReader& r, const Decoded& d, const std::string& text) {
    int stored = 0, sum = 0;
    if (r.Literal("ok (")) {
        Expect(r.Number(&stored) && r.Literal(")"), "bad checksum text", text);
        Expect(!d.Bad(), "checksum said ok", text);
    } else {
        Expect(r.Literal("bad (stored ") && r.Number(&stored) && r.Literal(", data sum ") &&
                   r.Number(&sum) && r.Literal(")"),
               "bad checksum text", text);
        Expect(d.Bad(), "checksum said bad", text);
        ExpectValue("data sum", sum, d.dataSum);
    }
    ExpectValue("stored checksum", stored, d.checksum);
}

void CheckChecksumText(const std::string& text, const Decoded& d) {
    TextReader r(text);
    ReadChecksumText(r, d, text);
    Expect(r.AtEnd(), "text after the checksum", text);
}

// A number right-aligned in the `width` characters at `at`, after at least `indent` spaces.
bool RightAligned(const std::string& line, std::size_t at, std::size_t width, std::size_t indent,
                  int* value) {
    if (at + width > line.size()) {
        return false;
    }
    const std::string cell = line.substr(at, width);
    const std::size_t digits = cell.find_first_not_of(' ');
    TextReader r(digits == std::string::npos ? "" : cell.substr(digits));
    return digits != std::string::npos && digits >= indent && r.Number(value) && r.AtEnd();
}

// "2.50 m/s": cm/s in metres, exactly two decimals.
bool ReadMetresPerSec(TextReader& r, int* cmPerSec) {
    int whole = 0, hundredths = 0;
    const bool ok =
        r.Number(&whole) && r.Literal(".") && r.Number(&hundredths, 2) && r.Literal(" m/s");
    *cmPerSec = whole * 100 + hundredths;
    return ok;
}

// The altitude table's line: its reference pressure, and a shift from table 20 of about
// 4.2 m a table in the direction of the index.
void CheckTableInUse(TextReader& r, const std::string& line, int table) {
    constexpr int kNominalTable = 20;
    int index = 0, pressure = 0, metres = 0, tenths = 0;
    Expect(r.Number(&index) && r.Literal(": sea-level pressure ") && r.Number(&pressure) &&
               r.Literal(" Pa, altitude "),
           "altitude table in use", line);
    ExpectValue("table in use", index, table);
    ExpectValue("reference pressure", pressure, 100325 + 50 * table);
    const bool up = r.Literal("+");
    Expect(up || r.Literal("-"), "shift sign", line);
    Expect(r.Number(&metres) && r.Literal(".") && r.Number(&tenths) &&
               r.Literal(" m from table 20 (at 101325 Pa and 15 degrees C)") && r.AtEnd(),
           "altitude shift", line);
    const int steps = table - kNominalTable;
    const int shiftDm = 10 * metres + tenths;
    Expect(steps == 0 ? shiftDm == 0 && up : up == (steps > 0), "shift direction", line);
    Expect(shiftDm >= 39 * std::abs(steps) && shiftDm <= 43 * std::abs(steps), "shift size", line);
}

// The lines after "In use:": the values as read, in a pilot's words.
void CheckInUse(const std::vector<std::string>& lines, std::size_t first, const Decoded& d) {
    using namespace perma_cases;
    const struct {
        const char* label;
        int setting;
    } kInUse[] = {
        {"  altitude table   ", kSettingHypsoSel},
        {"  sink threshold   ", kSettingSinkThresholdCm},
        {"  time window      ", kSettingWindowSecs},
        {"  filter constant  ", kSettingKLPFC},
        {"  current record   ", kSettingCurInx},
    };
    for (std::size_t k = 0; k < sizeof kInUse / sizeof kInUse[0]; ++k) {
        const std::string& line = lines[first + k];
        const int want = d.read[kInUse[k].setting];
        TextReader r(line);
        Expect(r.Literal(kInUse[k].label), "in-use label", line);
        int value = 0;
        switch (kInUse[k].setting) {
            case kSettingHypsoSel:
                CheckTableInUse(r, line, want);
                continue;
            case kSettingSinkThresholdCm:
                Expect(ReadMetresPerSec(r, &value), "sink threshold in use", line);
                break;
            case kSettingWindowSecs:
                Expect(r.Number(&value) && r.Literal(" s"), "time window in use", line);
                break;
            default:
                Expect(r.Number(&value), "value in use", line);
                break;
        }
        Expect(r.AtEnd(), "text after the value in use", line);
        ExpectValue(kInUse[k].label, value, want);
    }
}

void CheckSettings(const std::string& text, const Decoded& d) {
    std::vector<std::string> lines;
    constexpr std::size_t kInUseAt = perma_cases::kSettingCount + 4;
    Expect(SplitLines(text, "\n", &lines) && lines.size() == kInUseAt + perma_cases::kSettingCount,
           "not a heading, five settings, the checksum and the five in use", text);
    std::size_t nameWidth = 0;
    for (const char* name : kSettingNames) {
        nameWidth = std::max(nameWidth, std::strlen(name));
    }
    const std::string tail = "  stored  read";
    Expect(lines[0] == ("setting" + std::string(nameWidth - 7, ' ') + tail), "bad heading", text);
    for (int s = 0; s < perma_cases::kSettingCount; ++s) {
        const std::string& line = lines[1 + s];
        std::string name = kSettingNames[s];
        name.resize(nameWidth, ' ');
        int stored = 0, read = 0;
        Expect(line.compare(0, nameWidth, name) == 0, "setting name", line);
        Expect(RightAligned(line, nameWidth, 8, 2, &stored) &&
                   RightAligned(line, nameWidth + 8, 6, 2, &read),
               "setting values", line);
        ExpectValue(kSettingNames[s], stored, d.stored[s]);
        ExpectValue(kSettingNames[s], read, d.read[s]);
        const std::string mark = line.substr(nameWidth + 14);
        Expect(mark == (d.stored[s] != d.read[s] ? "  out of range" : ""), "range mark", line);
    }
    TextReader r(lines[perma_cases::kSettingCount + 1]);
    Expect(r.Literal("checksum: "), "checksum line", text);
    ReadChecksumText(r, d, text);
    Expect(r.AtEnd(), "text after the checksum", text);
    Expect(lines[kInUseAt - 2].empty() && lines[kInUseAt - 1] == "In use:", "in use heading", text);
    CheckInUse(lines, kInUseAt, d);
}

// One table cell's values in image order of the fields it shows.
void CheckCell(std::size_t column, const std::string& cell, int i, const Record& rec) {
    using namespace perma_cases;
    TextReader r(cell);
    int a = 0, b = 0, c = 0;
    bool ok = false;
    switch (column) {
        case 0:
            ok = r.Number(&a) && a == i;
            break;
        case 1:
            ok = r.Number(&a, 2) && r.Literal("-") && r.Number(&b, 2) && r.Literal("-") &&
                 r.Number(&c, 2) && a == rec[kFieldYear] && b == rec[kFieldMon] &&
                 c == rec[kFieldDom];
            break;
        case 2:
            ok = r.Number(&a) && r.Literal(":") && r.Number(&b, 2) && r.Literal(":") &&
                 r.Number(&c, 2) && a == rec[kFieldFHrs] && b == rec[kFieldFMin] &&
                 c == rec[kFieldFSec];
            break;
        case 3:
            ok = r.Number(&a, 2) && r.Literal(":") && r.Number(&b, 2) && a == rec[kFieldLHr] &&
                 b == rec[kFieldLMin];
            break;
        default:
            ok = r.Number(&a) && a == rec[kFieldLaunchAltM + static_cast<int>(column) - 4];
            break;
    }
    if (!ok || !r.AtEnd()) {
        Fail("record %d: column \"%s\" shows \"%s\"", i, kTableHeadings[column], cell.c_str());
    }
}

// "2874 m (record 1)" or "none": the first record in use with the largest `field`.
void CheckBest(const std::string& line, const std::string& label, int field, const Decoded& d) {
    int best = -1;
    for (int i = 0; i < kRecordCount; ++i) {
        if (!d.unused[i] && (best < 0 || d.records[i][field] > d.records[best][field])) {
            best = i;
        }
    }
    TextReader r(line);
    Expect(r.Literal(label + ": "), "best label", line);
    if (best < 0) {
        Expect(r.Literal("none") && r.AtEnd(), "best of nothing", line);
        return;
    }
    int value = 0, record = 0;
    const bool metres = field == perma_cases::kFieldMaxAltM;
    Expect((metres ? r.Number(&value) && r.Literal(" m") : ReadMetresPerSec(r, &value)) &&
               r.Literal(" (record ") && r.Number(&record) && r.Literal(")") && r.AtEnd(),
           "best", line);
    ExpectValue(label.c_str(), value, d.records[best][field]);
    ExpectValue("record of the best", record, best);
}

// The totals after the table, over the records in use.
void CheckTotals(const std::vector<std::string>& lines, std::size_t first, const Decoded& d) {
    using perma_cases::kFieldFHrs;
    using perma_cases::kFieldFMin;
    using perma_cases::kFieldFSec;
    using perma_cases::kFieldMaxAltM;
    using perma_cases::kFieldMaxCRCm;
    using perma_cases::kFieldMaxSRCm;
    int inUse = 0;
    long secs = 0;
    for (int i = 0; i < kRecordCount; ++i) {
        if (!d.unused[i]) {
            const Record& rec = d.records[i];
            ++inUse;
            secs += rec[kFieldFHrs] * 3600L + rec[kFieldFMin] * 60L + rec[kFieldFSec];
        }
    }
    Expect(lines[first].empty(), "empty line before the totals", lines[first]);
    Expect(lines[first + 1] ==
               "records in use: " + std::to_string(inUse) + " of " + std::to_string(kRecordCount),
           "records in use", lines[first + 1]);
    TextReader r(lines[first + 2]);
    int hours = 0, mins = 0, s = 0;
    Expect(r.Literal("total time in the air: ") && r.Number(&hours) && r.Literal(":") &&
               r.Number(&mins, 2) && r.Literal(":") && r.Number(&s, 2) && r.AtEnd() && mins < 60 &&
               s < 60,
           "time in the air", lines[first + 2]);
    ExpectValue("seconds in the air", static_cast<int>(hours * 3600L + mins * 60L + s),
                static_cast<int>(secs));
    CheckBest(lines[first + 3], "highest maximum altitude", kFieldMaxAltM, d);
    CheckBest(lines[first + 4], "strongest climb", kFieldMaxCRCm, d);
    CheckBest(lines[first + 5], "strongest sink", kFieldMaxSRCm, d);
}

void CheckLogTable(const std::string& text, const Decoded& d) {
    std::vector<std::string> lines;
    constexpr std::size_t kTotalsAt = kRecordCount + 1;
    Expect(SplitLines(text, "\n", &lines) && lines.size() == kTotalsAt + 6,
           "not a heading, fifty records and the totals", text);
    // The heading gives each column's width: right-aligned, two spaces apart.
    std::size_t start[kTableColumns], width[kTableColumns], widest[kTableColumns];
    std::size_t at = 0;
    for (std::size_t c = 0; c < kTableColumns; ++c) {
        const std::size_t sep = c == 0 ? 0 : 2;
        const std::size_t heading = std::strlen(kTableHeadings[c]);
        const std::size_t headingAt = lines[0].find_first_not_of(' ', at);
        Expect(headingAt != std::string::npos && headingAt >= at + sep &&
                   lines[0].compare(headingAt, heading, kTableHeadings[c]) == 0,
               "table heading", lines[0]);
        start[c] = at + sep;
        width[c] = headingAt + heading - start[c];
        widest[c] = heading;
        at = headingAt + heading;
    }
    Expect(at == lines[0].size(), "text after the heading", lines[0]);
    for (int i = 0; i < kRecordCount; ++i) {
        const std::string& line = lines[1 + i];
        for (std::size_t c = 0; c < kTableColumns; ++c) {
            Expect(line.size() >= start[c] + width[c], "short row", line);
            Expect(c == 0 || line.compare(start[c] - 2, 2, "  ") == 0, "column gap", line);
            const std::string cell = line.substr(start[c], width[c]);
            const std::size_t first = cell.find_first_not_of(' ');
            Expect(first != std::string::npos, "empty cell", line);
            CheckCell(c, cell.substr(first), i, d.records[i]);
            widest[c] = std::max(widest[c], width[c] - first);
        }
        const std::string mark = line.substr(at);
        Expect(mark == (d.unused[i] ? "  unused" : ""), "unused mark", line);
    }
    for (std::size_t c = 0; c < kTableColumns; ++c) {
        if (widest[c] != width[c]) {
            Fail("column \"%s\" is %zu wide for %zu characters", kTableHeadings[c], width[c],
                 widest[c]);
        }
    }
    CheckTotals(lines, kTotalsAt, d);
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (const char ch : line) {
        if (ch == ',') {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

int NumberIn(const std::string& field, const std::string& line) {
    TextReader r(field);
    int value = 0;
    Expect(r.Number(&value) && r.AtEnd(), "not a number", line);
    return value;
}

void CheckLogCsv(const std::string& text, const Decoded& d) {
    std::vector<std::string> lines;
    Expect(SplitLines(text, "\r\n", &lines) && lines.size() == kRecordCount + 1,
           "not a header row and fifty records, CR LF each", text);
    const std::vector<std::string> header = SplitFields(lines[0]);
    constexpr std::size_t kColumns = perma_cases::kFieldCount + 2;
    Expect(header.size() == kColumns && header.front() == "record" && header.back() == "state",
           "header row", lines[0]);
    // The field each column holds, found by its heading.
    int fieldOf[kColumns] = {};
    for (std::size_t c = 1; c + 1 < kColumns; ++c) {
        const auto* found = std::find_if(std::begin(kCsvHeadings), std::end(kCsvHeadings),
                                         [&](const char* h) { return header[c] == h; });
        Expect(found != std::end(kCsvHeadings), "unknown heading", lines[0]);
        fieldOf[c] = static_cast<int>(found - std::begin(kCsvHeadings));
        for (std::size_t e = 1; e < c; ++e) {
            Expect(fieldOf[e] != fieldOf[c], "heading twice", lines[0]);
        }
    }
    for (int i = 0; i < kRecordCount; ++i) {
        const std::string& line = lines[1 + i];
        const std::vector<std::string> fields = SplitFields(line);
        Expect(fields.size() == kColumns, "field count", line);
        ExpectValue("record number", NumberIn(fields[0], line), i);
        for (std::size_t c = 1; c + 1 < kColumns; ++c) {
            if (NumberIn(fields[c], line) != d.records[i][fieldOf[c]]) {
                Fail("record %d: %s is %s, expected %d", i, kCsvHeadings[fieldOf[c]],
                     fields[c].c_str(), d.records[i][fieldOf[c]]);
            }
        }
        Expect(fields.back() == (d.unused[i] ? "unused" : "used"), "state", line);
    }
}

// ---- Commands ----------------------------------------------------------------------------

struct Output {
    int status;
    std::string out;
    std::string err;
};

Output RunTool(const std::vector<std::string>& args) {
    const permatool::CommandLine line = permatool::ParseCommandLine(args);
    if (line.action != permatool::CommandLine::Action::kRun) {
        Fail("command line not taken: %s", line.error.c_str());
    }
    std::ostringstream out, err;
    const int status = permatool::Run(line, out, err);
    return {status, out.str(), err.str()};
}

std::string SizeRefusal(std::size_t size) {
    char text[160];
    std::snprintf(text, sizeof text,
                  ": size %zu bytes; expected %zu (the image) or %zu to %zu (backup memory, "
                  "image at 0x%zX)",
                  size, kImageSize, kMinDumpSize, kMaxDumpSize, kDumpImageAt);
    return TheScratch().file + text;
}

void ExpectRefused(const Output& o, std::size_t size) {
    if (o.status != permatool::kNothingWritten || !o.out.empty() ||
        o.err != "permatool: " + SizeRefusal(size) + "\n") {
        Fail("not refused for its size: status %d, out \"%s\", err \"%s\"", o.status, o.out.c_str(),
             o.err.c_str());
    }
}

void ExpectStatus(const Output& o, int status, bool quiet) {
    if (o.status != status || (quiet && !o.err.empty())) {
        Fail("status %d, expected %d; err \"%s\"", o.status, status, o.err.c_str());
    }
}

// The warning show and log give on standard error for a bad checksum.
void CheckWarning(const std::string& err, const Decoded& d) {
    if (!d.Bad()) {
        Expect(err.empty(), "a warning for a good checksum", err);
        return;
    }
    TextReader r(err);
    Expect(r.Literal("permatool: " + TheScratch().file + ": warning: checksum "), "warning", err);
    ReadChecksumText(r, d, err);
    Expect(r.Literal(", showing the bytes as stored\n") && r.AtEnd(), "warning", err);
}

// The file layer itself: what LoadImage refuses, reads and puts into backup memory.
void CheckLoad(const Bytes& input, long imageAt) {
    gStep = "LoadImage";
    Scribble();
    permatool::ImageFile file;
    const permatool::FileProblem problem = permatool::LoadImage(TheScratch().file, &file);
    if (!problem.ok()) {
        const std::string message =
            permatool::DescribeProblem(TheScratch().file, TheScratch().file, problem);
        if (imageAt != kNotAnImage) {
            Fail("refused a file of %zu bytes: %s", input.size(), message.c_str());
        }
        Expect(message == SizeRefusal(input.size()), "size refusal", message);
        ExpectValue("refusal leaves", permatool::OlderBackupInPlace(problem), true);
        ExpectMemory(nullptr);
        return;
    }
    if (imageAt == kNotAnImage) {
        Fail("took a file of %zu bytes", input.size());
    }
    if (file.bytes != input || file.imageAt != static_cast<std::size_t>(imageAt) ||
        file.path != TheScratch().file) {
        Fail("read %zu bytes, image at %zu, for %zu bytes, image at %ld", file.bytes.size(),
             file.imageAt, input.size(), imageAt);
    }
    const std::uint8_t* image = input.data() + imageAt;
    ExpectMemory(image);
    const Decoded d = Decode(image);
    const permatool::ChecksumState checksum = permatool::ReadChecksum();
    ExpectValue("checksum bad", checksum.bad, d.Bad());
    ExpectValue("stored checksum", checksum.stored, d.checksum);
    ExpectValue("computed checksum", checksum.computed, d.dataSum);
    CheckChecksumText(permatool::DescribeChecksum(checksum), d);
    ExpectMemory(image);
    ExpectValue("image changed", permatool::ImageChanged(file), false);
}

// check, show and log, which change nothing.
void CheckReports(const Bytes& input, long imageAt) {
    const std::string& path = TheScratch().file;
    const std::uint8_t* image = imageAt == kNotAnImage ? nullptr : input.data() + imageAt;
    const Decoded d = image == nullptr ? Decoded{} : Decode(image);
    const std::vector<std::string> commands[] = {
        {"check", path}, {"show", path}, {"log", path}, {"log", "--csv", path}};
    for (const std::vector<std::string>& args : commands) {
        gStep = args.size() == 3 ? "log --csv" : args[0].c_str();
        Scribble();
        const Output o = RunTool(args);
        ExpectMemory(image);
        if (image == nullptr) {
            ExpectRefused(o, input.size());
            continue;
        }
        if (args[0] == "check") {
            ExpectStatus(o, d.Bad() ? permatool::kMismatch : permatool::kDone, true);
            TextReader r(o.out);
            Expect(r.Literal(path + ": checksum "), "check", o.out);
            ReadChecksumText(r, d, o.out);
            Expect(r.Literal("\n") && r.AtEnd(), "check", o.out);
            continue;
        }
        ExpectStatus(o, permatool::kDone, false);
        CheckWarning(o.err, d);
        if (args[0] == "show") {
            CheckSettings(o.out, d);
        } else if (args.size() == 3) {
            CheckLogCsv(o.out, d);
        } else {
            CheckLogTable(o.out, d);
        }
    }
    ExpectFile(path, &input);
    ExpectFile(TheScratch().backup, nullptr);
}

// fix or reset: `result` is the image the command must leave; `older` an older FILE.bak.
// A changing command's run: its output and the older FILE.bak it found, if any.
struct ChangeRun {
    Output o;
    bool older;
    Bytes olderBackup;
    const Bytes* BackupBefore() const { return older ? &olderBackup : nullptr; }
};

// Writes the input as the file and, when `older`, an older FILE.bak made from it, scribbles
// over backup memory and runs `args`.
ChangeRun RunChange(const Bytes& input, bool older, const std::vector<std::string>& args) {
    const Scratch& s = TheScratch();
    WriteFile(s.file, input);
    ChangeRun run{{}, older, {}};
    if (older) {
        run.olderBackup.assign(input.begin(),
                               input.begin() + std::min<std::size_t>(input.size(), 7));
        run.olderBackup.push_back('~');
        WriteFile(s.backup, run.olderBackup);
    } else {
        ::unlink(s.backup.c_str());
    }
    Scribble();
    run.o = RunTool(args);
    return run;
}

// Nothing changed: neither the file nor FILE.bak, and backup memory holds `image`.
void ExpectNothingWritten(const Bytes& input, const ChangeRun& run, const std::uint8_t* image) {
    ExpectMemory(image);
    ExpectFile(TheScratch().file, &input);
    ExpectFile(TheScratch().backup, run.BackupBefore());
}

// True when the input is no image, after checking the run refused it for its size.
bool RefusedForSize(const Bytes& input, long imageAt, const ChangeRun& run) {
    if (imageAt != kNotAnImage) {
        return false;
    }
    ExpectRefused(run.o, input.size());
    ExpectNothingWritten(input, run, nullptr);
    return true;
}

void CheckChange(const Bytes& input, long imageAt, const char* command, bool older,
                 Bytes (*result)(const std::uint8_t* image)) {
    const Scratch& s = TheScratch();
    gStep = command;
    const ChangeRun run = RunChange(input, older, {command, s.file});
    if (RefusedForSize(input, imageAt, run)) {
        return;
    }
    const Output& o = run.o;
    const std::uint8_t* image = input.data() + imageAt;
    const Decoded d = Decode(image);
    const Bytes want = result(image);
    ExpectMemory(want.data());
    ExpectStatus(o, permatool::kDone, true);
    const bool reset = std::strcmp(command, "reset") == 0;
    if (std::equal(want.begin(), want.end(), image)) {
        const std::string said = reset ? "image already at factory values" : "checksum already ok";
        Expect(o.out == s.file + ": " + said + "; file not changed\n", "unchanged", o.out);
        ExpectFile(s.file, &input);
        ExpectFile(s.backup, run.BackupBefore());
        return;
    }
    TextReader r(o.out);
    if (reset) {
        Expect(r.Literal(s.file + ": image reset to factory values"), "reset", o.out);
    } else {
        int set = 0, was = 0;
        Expect(r.Literal(s.file + ": checksum set to ") && r.Number(&set) && r.Literal(" (was ") &&
                   r.Number(&was) && r.Literal(")"),
               "fix", o.out);
        ExpectValue("checksum set", set, d.dataSum);
        ExpectValue("checksum was", was, d.checksum);
    }
    Expect(r.Literal("; original kept as " + s.backup + "\n") && r.AtEnd(), command, o.out);
    Bytes updated = input;
    std::copy(want.begin(), want.end(), updated.begin() + imageAt);
    ExpectFile(s.file, &updated);
    ExpectFile(s.backup, &input);
}

// set with one setting at a value of its read range, both drawn from the input's hash:
// refused on a bad checksum, nothing written when the byte already holds the value, else
// exactly that byte and the checksum changed, FILE.bak the file as it was.
void CheckSet(const Bytes& input, long imageAt, bool older) {
    using perma_cases::kSettings;
    // The names set reports a change by, and the units it adds.
    const char* const kTyped[perma_cases::kSettingCount] = {"table", "sink", "window", "record",
                                                            "filter"};
    const char* const kUnits[perma_cases::kSettingCount] = {"", " cm/s", " s", "", ""};
    const Scratch& s = TheScratch();
    gStep = "set";
    const std::uint64_t draw = NextRandom();
    const int setting = static_cast<int>(draw % perma_cases::kSettingCount);
    const perma_cases::Setting& set = kSettings[setting];
    const int value = set.lo + static_cast<int>((draw >> 8) % (set.hi - set.lo + 1));
    const ChangeRun run = RunChange(
        input, older, {"set", s.file, set.name + std::string("=") + std::to_string(value)});
    if (RefusedForSize(input, imageAt, run)) {
        return;
    }
    const Output& o = run.o;
    const std::uint8_t* image = input.data() + imageAt;
    const Decoded d = Decode(image);
    if (d.Bad()) {
        ExpectStatus(o, permatool::kNothingWritten, false);
        TextReader r(o.err);
        Expect(o.out.empty() && r.Literal("permatool: " + s.file + ": checksum "), "refusal",
               o.err);
        ReadChecksumText(r, d, o.err);
        Expect(r.Literal("; run fix or reset first\n") && r.AtEnd(), "refusal", o.err);
        ExpectNothingWritten(input, run, image);
        return;
    }
    ExpectStatus(o, permatool::kDone, true);
    if (d.stored[setting] == value) {
        Expect(o.out == s.file + ": settings already hold those values; file not changed\n",
               "unchanged", o.out);
        ExpectNothingWritten(input, run, image);
        return;
    }
    Bytes want(image, image + kImageSize);
    want[set.offset] = static_cast<std::uint8_t>(value);
    want[kChecksum] = static_cast<std::uint8_t>(DataSum(want.data()));
    ExpectMemory(want.data());
    const std::string readAs = d.stored[setting] != d.read[setting]
                                   ? " (read as " + std::to_string(d.read[setting]) + ")"
                                   : "";
    Expect(o.out == s.file + ": " + kTyped[setting] + " " + std::to_string(d.stored[setting]) +
                        readAs + " -> " + std::to_string(value) + kUnits[setting] +
                        "; original kept as " + s.backup + "\n",
           "set", o.out);
    Bytes updated = input;
    std::copy(want.begin(), want.end(), updated.begin() + imageAt);
    ExpectFile(s.file, &updated);
    ExpectFile(s.backup, &input);
}

Bytes FactoryOf(const std::uint8_t*) {
    return FactoryImage();
}

std::uint64_t Hash(const Bytes& input) {
    std::uint64_t h = 14695981039346656037u;  // FNV-1a
    for (const std::uint8_t b : input) {
        h = (h ^ b) * 1099511628211u;
    }
    return h | 1;  // never zero, as the scribbler needs
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (FactoryImage()[kChecksum] != perma_cases::kDefaultChecksum) {
        Fail("the reference factory image has checksum %d", FactoryImage()[kChecksum]);
    }
    const Scratch& s = TheScratch();
    const Bytes input(data, data + size);
    const long imageAt = ImageOffset(size);
    // Backup memory's contents and whether older backups exist follow from the input alone,
    // so a failure replays.
    gRandom = Hash(input);
    const bool olderForFix = (gRandom & 2) != 0;
    const bool olderForReset = (gRandom & 4) != 0;

    WriteFile(s.file, input);
    CheckLoad(input, imageAt);
    CheckReports(input, imageAt);
    CheckChange(input, imageAt, "fix", olderForFix, Fixed);
    ExpectNoStrayFiles();
    CheckChange(input, imageAt, "reset", olderForReset, FactoryOf);
    ExpectNoStrayFiles();
    CheckSet(input, imageAt, olderForFix);
    ExpectNoStrayFiles();
    // Nothing of an input outlives its run, even when the process ends without exit handlers.
    ::unlink(s.file.c_str());
    ::unlink(s.backup.c_str());
    gStep = "setup";
    return 0;
}
