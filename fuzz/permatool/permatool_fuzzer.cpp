// Feeds permatool's library the input as a file and runs every command on it. A file is
// refused exactly when its size is wrong; a file taken has exactly its image in backup
// memory and nothing else there changes; every report shows the values the reference of the
// image gives, show's settings in use and log's totals included (its wording is for
// permatool's own output tests); fix, reset and set write the image the reference gives
// and keep the file as it was in FILE.bak, or write nothing when the image stays as it is;
// set refuses a bad checksum and a value out of range; the core, run on the input's bytes as
// the web page runs it, gives the same words and the file written. Backup memory is
// scribbled over before each command, so a result that depends on anything but the image
// shows.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "backup_memory_host.h"
#include "command_line.h"
#include "commands.h"
#include "file_problem.h"
#include "first_difference.h"
#include "image_file.h"
#include "image_memory.h"
#include "image_reference.h"
#include "perma_model.h"
#include "permatool_core.h"
#include "report.h"
#include "text_reader.h"

namespace {

using namespace permatool_fuzz;
using perma_fuzz::FirstDifference;
using perma_model::Image;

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
    const std::size_t k = FirstDifference(got.data(), expected->data(), got.size());
    if (k < got.size()) {
        Fail("%s byte %zu is %d, expected %d", path.c_str(), k, got[k], (*expected)[k]);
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

// Backup memory as scribbled, but for the window holding `image` when one is given. Compared
// a range at a time: byte by byte, the 64 KiB were a third of the fuzzer's time.
void ExpectMemory(const std::uint8_t* image) {
    constexpr std::size_t kAfterImage = kDumpImageAt + kImageSize;
    const struct {
        std::size_t at, size;
        const std::uint8_t* want;
        const char* what;
    } ranges[] = {
        {0, kDumpImageAt, gScribbled.data(), "outside the image"},
        {kDumpImageAt, kImageSize, image != nullptr ? image : gScribbled.data() + kDumpImageAt,
         "image"},
        {kAfterImage, sizeof gBackupMemory - kAfterImage, gScribbled.data() + kAfterImage,
         "outside the image"},
    };
    for (const auto& range : ranges) {
        const std::uint8_t* got = gBackupMemory + range.at;
        const std::size_t k = FirstDifference(got, range.want, range.size);
        if (k < range.size) {
            Fail("backup memory byte 0x%04zX is %d, expected %d (%s)", range.at + k, got[k],
                 range.want[k], range.what);
        }
    }
}

// ---- Reports -----------------------------------------------------------------------------
//
// A report is read for its values alone: the numbers of each line in order, and whatever
// follows a line's last number (a mark such as "unused"), which must be the same on every
// line in the same state and differ between the states. Headings, alignment and wording are
// for permatool's own output tests.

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

// A line's numbers, as runs of decimal digits (a sign is read apart, see SignOf), where
// each starts and ends, and the line's text after the last of them.
struct NumberLine {
    std::vector<int> numbers;
    std::vector<std::size_t> starts, ends;
    std::string mark;
    std::string text;
};

NumberLine ReadNumbers(const std::string& line) {
    NumberLine read{{}, {}, {}, "", line};
    std::size_t end = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] < '0' || line[at] > '9') {
            ++at;
            continue;
        }
        read.starts.push_back(at);
        long value = 0;
        for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
            value = std::min(value * 10 + (line[at] - '0'), 1L << 30);
        }
        read.numbers.push_back(static_cast<int>(value));
        read.ends.push_back(at);
        end = at;
    }
    read.mark = line.substr(end);
    return read;
}

// Numbers k and k + 1 make one decimal with exactly `places` digits after its point, so
// "2.05" and "2.5" tell apart.
bool IsDecimal(const NumberLine& line, std::size_t k, std::size_t places) {
    return k + 1 < line.numbers.size() && line.starts[k + 1] == line.ends[k] + 1 &&
           line.text[line.ends[k]] == '.' && line.ends[k + 1] - line.starts[k + 1] == places;
}

// The character just before number k: its sign, where one is shown.
char SignOf(const NumberLine& line, std::size_t k) {
    return line.starts[k] == 0 ? '\0' : line.text[line.starts[k] - 1];
}

// The lines of a report that show a number; each line ends with `eol`.
std::vector<NumberLine> NumberLines(const std::string& text, const char* eol) {
    std::vector<std::string> lines;
    Expect(SplitLines(text, eol, &lines), "line ends", text);
    std::vector<NumberLine> read;
    for (const std::string& line : lines) {
        NumberLine numbers = ReadNumbers(line);
        if (!numbers.numbers.empty()) {
            read.push_back(numbers);
        }
    }
    return read;
}

void ExpectNumbers(const char* what, const NumberLine& line, const std::vector<int>& want) {
    if (line.numbers != want) {
        std::string expected;
        for (int v : want) {
            expected += (expected.empty() ? "" : " ") + std::to_string(v);
        }
        Fail("%s: \"%s\" shows other numbers than %s", what, line.text.c_str(), expected.c_str());
    }
}

// The marks of lines in two states: one text for each state, and not the same one.
class Marks {
  public:
    explicit Marks(const char* what) : what_(what) {}
    void Add(bool state, const NumberLine& line) {
        std::string& mark = mark_[state ? 1 : 0];
        if (!seen_[state ? 1 : 0]) {
            seen_[state ? 1 : 0] = true;
            mark = line.mark;
        }
        Expect(line.mark == mark, what_, line.text);
        Expect(!seen_[state ? 0 : 1] || mark_[0] != mark_[1], what_, line.text);
    }

  private:
    const char* what_;
    bool seen_[2] = {false, false};
    std::string mark_[2];
};

// A checksum description's numbers: the stored byte, and the data sum when they differ.
std::vector<int> ChecksumNumbers(const Image& image) {
    if (image.Bad()) {
        return {image.Checksum(), image.DataSum()};
    }
    return {image.Checksum()};
}

void CheckChecksumText(const std::string& text, const Image& image) {
    ExpectNumbers("checksum", ReadNumbers(text), ChecksumNumbers(image));
}

constexpr int kCmPerM = 100;

// cm/s as shown in m/s: whole metres, then exactly two decimals.
std::vector<int> MetresPerSecNumbers(int cmPerSec) {
    return {cmPerSec / kCmPerM, cmPerSec % kCmPerM};
}

void ExpectMetresPerSec(const char* what, const NumberLine& line, std::size_t k) {
    Expect(IsDecimal(line, k, 2), what, line.text);
}

// Sea-level reference pressure of an altitude table: 50 Pa a table up from 100325 Pa.
int TablePressurePa(int table) {
    return 100325 + 50 * table;
}

// The altitude table in use: its index and QNH (its reference pressure in hPa with two
// decimals), then its altitude shift from the nominal table, in metres with one decimal,
// about 3.9 to 4.3 m a table in the direction of the index (+0.0 for the nominal one), and
// the nominal table, its pressure and the temperature the shift is for.
void CheckTableInUse(const NumberLine& line, int table) {
    constexpr int kNominalTable = 20;
    constexpr int kShiftTemperatureC = 15;  // hypso's default
    constexpr int kLeastDmPerTable = 39, kMostDmPerTable = 43;
    constexpr int kPaPerHpa = 100;
    Expect(line.numbers.size() == 8, "not table, QNH, shift and its conditions", line.text);
    const std::vector<int> shown = {line.numbers[0], line.numbers[1], line.numbers[2],
                                    line.numbers[5], line.numbers[6], line.numbers[7]};
    const std::vector<int> want = {
        table,         TablePressurePa(table) / kPaPerHpa, TablePressurePa(table) % kPaPerHpa,
        kNominalTable, TablePressurePa(kNominalTable),     kShiftTemperatureC};
    if (shown != want) {
        Fail("altitude table %d: \"%s\" shows other values", table, line.text.c_str());
    }
    Expect(IsDecimal(line, 1, 2), "QNH in hPa with two decimals", line.text);
    Expect(IsDecimal(line, 3, 1), "shift in metres with one decimal", line.text);
    const char sign = SignOf(line, 3);
    Expect(sign == '+' || sign == '-', "shift without its sign", line.text);
    const int steps = table - kNominalTable;
    const int shiftDm = 10 * line.numbers[3] + line.numbers[4];
    Expect(steps == 0 ? shiftDm == 0 && sign == '+' : (sign == '+') == (steps > 0),
           "shift direction", line.text);
    Expect(shiftDm >= kLeastDmPerTable * std::abs(steps) &&
               shiftDm <= kMostDmPerTable * std::abs(steps),
           "shift size", line.text);
}

// The settings in use, as read: the table, the sink threshold in m/s, the time window, the
// filter constant and the current record.
void CheckInUse(const std::vector<NumberLine>& lines, std::size_t first, const Image& image) {
    using namespace perma_cases;
    auto read = [&](int setting) { return image.ReadSetting(kSettings[setting]); };
    CheckTableInUse(lines[first], read(kSettingHypsoSel));
    const NumberLine& sink = lines[first + 1];
    ExpectNumbers("sink threshold in use", sink,
                  MetresPerSecNumbers(read(kSettingSinkThresholdCm)));
    ExpectMetresPerSec("sink threshold in use", sink, 0);
    ExpectNumbers("time window in use", lines[first + 2], {read(kSettingWindowSecs)});
    ExpectNumbers("filter constant in use", lines[first + 3], {read(kSettingKLPFC)});
    ExpectNumbers("current record in use", lines[first + 4], {read(kSettingCurInx)});
}

// show: each setting's stored byte and the value read, in offset order, marked when they
// differ; then the checksum; then the settings in use.
void CheckSettings(const std::string& text, const Image& image) {
    const std::vector<NumberLine> lines = NumberLines(text, "\n");
    constexpr std::size_t kInUseAt = perma_cases::kSettingCount + 1;
    Expect(lines.size() == kInUseAt + perma_cases::kSettingCount,
           "not five settings, the checksum and the five in use", text);
    Marks outOfRange("out-of-range mark");
    for (int s = 0; s < perma_cases::kSettingCount; ++s) {
        const perma_cases::Setting& setting = perma_cases::kSettings[s];
        const int stored = image.byte[setting.offset];
        const int read = image.ReadSetting(setting);
        ExpectNumbers(setting.name, lines[s], {stored, read});
        outOfRange.Add(stored != read, lines[s]);
    }
    ExpectNumbers("checksum", lines[kInUseAt - 1], ChecksumNumbers(image));
    CheckInUse(lines, kInUseAt, image);
}

// The first record in use with the largest `field`; -1 when none is in use.
int BestRecord(const Image& image, const perma_cases::Field& field) {
    int best = -1;
    for (int i = 0; i < kRecordCount; ++i) {
        if (!image.Unused(i) &&
            (best < 0 || image.ReadField(i, field) > image.ReadField(best, field))) {
            best = i;
        }
    }
    return best;
}

// The table's totals over the records in use: how many of the fifty, the sum of their
// durations as hours, minutes and seconds, then, when any is in use, the highest maximum
// altitude in metres and the strongest climb and sink in m/s, each with its record; then a
// line a year: its flights and their time in the air.
void CheckTotals(const std::vector<NumberLine>& lines, std::size_t first, const Image& image) {
    using perma_cases::Field;
    using perma_cases::kFieldFHrs;
    using perma_cases::kFieldFMin;
    using perma_cases::kFieldFSec;
    using perma_cases::kFieldMaxAltM;
    using perma_cases::kFieldMaxCRCm;
    using perma_cases::kFieldMaxSRCm;
    using perma_cases::kFields;
    using perma_cases::kFieldYear;
    constexpr long kSecsPerMin = 60, kSecsPerHour = 3600;
    const auto hms = [](long secs) {
        return std::vector<int>{static_cast<int>(secs / kSecsPerHour),
                                static_cast<int>(secs / kSecsPerMin % kSecsPerMin),
                                static_cast<int>(secs % kSecsPerMin)};
    };
    int inUse = 0;
    long secs = 0;
    // Flights and seconds in the air by the year byte as stored, in ascending order.
    std::map<int, std::pair<int, long>> years;
    for (int i = 0; i < kRecordCount; ++i) {
        if (!image.Unused(i)) {
            const long flight = image.ReadField(i, kFields[kFieldFHrs]) * kSecsPerHour +
                                image.ReadField(i, kFields[kFieldFMin]) * kSecsPerMin +
                                image.ReadField(i, kFields[kFieldFSec]);
            ++inUse;
            secs += flight;
            std::pair<int, long>& year = years[image.ReadField(i, kFields[kFieldYear])];
            ++year.first;
            year.second += flight;
        }
    }
    // A best of no record shows no number.
    const std::size_t bests = inUse > 0 ? 3 : 0;
    Expect(lines.size() == first + 2 + bests + years.size(), "not the totals after the records",
           lines.back().text);
    ExpectNumbers("records in use", lines[first], {inUse, kRecordCount});
    ExpectNumbers("time in the air", lines[first + 1], hms(secs));
    std::size_t at = first + 2 + bests;
    for (const auto& [year, flights] : years) {
        std::vector<int> want = {year, flights.first};
        for (int n : hms(flights.second)) {
            want.push_back(n);
        }
        ExpectNumbers("a year's flights", lines[at++], want);
    }
    if (inUse == 0) {
        return;
    }
    const Field& highest = kFields[kFieldMaxAltM];
    const int high = BestRecord(image, highest);
    ExpectNumbers("highest maximum altitude", lines[first + 2],
                  {image.ReadField(high, highest), high});
    const struct {
        const char* what;
        int field;
    } kRates[] = {{"strongest climb", kFieldMaxCRCm}, {"strongest sink", kFieldMaxSRCm}};
    for (std::size_t k = 0; k < sizeof kRates / sizeof kRates[0]; ++k) {
        const Field& field = kFields[kRates[k].field];
        const int best = BestRecord(image, field);
        std::vector<int> want = MetresPerSecNumbers(image.ReadField(best, field));
        want.push_back(best);
        const NumberLine& line = lines[first + 3 + k];
        ExpectNumbers(kRates[k].what, line, want);
        ExpectMetresPerSec(kRates[k].what, line, 0);
    }
}

// log and log --csv: a row a record, its number and its fields in image order, marked when
// every field is at its factory value; the table then its totals.
void CheckLog(const std::string& text, bool csv, const Image& image) {
    const std::vector<NumberLine> lines = NumberLines(text, csv ? "\r\n" : "\n");
    Expect(csv ? lines.size() == static_cast<std::size_t>(kRecordCount)
               : lines.size() > static_cast<std::size_t>(kRecordCount),
           "not fifty records", text);
    Marks unused("unused mark");
    for (int i = 0; i < kRecordCount; ++i) {
        std::vector<int> want = {i};
        for (const perma_cases::Field& f : perma_cases::kFields) {
            want.push_back(image.ReadField(i, f));
        }
        ExpectNumbers("record", lines[i], want);
        unused.Add(image.Unused(i), lines[i]);
    }
    if (!csv) {
        CheckTotals(lines, kRecordCount, image);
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
    const int status = permatool::RunOnFile(line, out, err);
    return {status, out.str(), err.str()};
}

// The core on the input's bytes, as the web page runs it: the desktop's words but for where
// the original was kept, and the file the desktop writes, or none.
void ExpectCoreAlike(const std::vector<std::string>& args, const Bytes& input, const Output& o,
                     const Bytes* written) {
    const permatool::Result core = permatool::Run(args, input);
    std::string out = o.out;
    const std::size_t kept = out.find("; original kept as ");
    if (kept != std::string::npos) {
        out.erase(kept, out.size() - 1 - kept);
    }
    if (core.status != o.status || core.out != out || core.err != o.err) {
        Fail("core: status %d, out \"%s\", err \"%s\"", core.status, core.out.c_str(),
             core.err.c_str());
    }
    if (written == nullptr ? !core.file.empty() : core.file != *written) {
        Fail("core: a file of %zu bytes, expected %zu", core.file.size(),
             written == nullptr ? 0 : written->size());
    }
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

// A message with the file's and its backup's names taken out, which may hold digits.
std::string WithoutPaths(std::string text) {
    for (const std::string* path : {&TheScratch().backup, &TheScratch().file}) {
        for (std::size_t at; (at = text.find(*path)) != std::string::npos;) {
            text.erase(at, path->size());
        }
    }
    return text;
}

bool Mentions(const std::string& text, const std::string& path) {
    return text.find(path) != std::string::npos;
}

// The warning show and log give on standard error for a bad checksum, naming the file.
void CheckWarning(const std::string& err, const Image& image) {
    if (!image.Bad()) {
        Expect(err.empty(), "a warning for a good checksum", err);
        return;
    }
    Expect(Mentions(err, TheScratch().file), "warning without the file", err);
    CheckChecksumText(WithoutPaths(err), image);
}

// The file layer itself: what ReadImageFile refuses and reads, then what the core puts into
// backup memory.
void CheckLoad(const Bytes& input, long imageAt) {
    gStep = "ReadImageFile";
    Scribble();
    permatool::ImageFile file;
    const permatool::FileProblem problem = permatool::ReadImageFile(TheScratch().file, &file);
    if (!problem.ok()) {
        const std::string message = permatool::DescribeProblem(TheScratch().file, file, problem);
        if (imageAt != kNotAnImage) {
            Fail("refused a file of %zu bytes: %s", input.size(), message.c_str());
        }
        Expect(message == SizeRefusal(input.size()), "size refusal", message);
        ExpectValue("refusal leaves an older backup", permatool::BackupAsItWas(problem), true);
        ExpectMemory(nullptr);
        return;
    }
    if (imageAt == kNotAnImage) {
        Fail("took a file of %zu bytes", input.size());
    }
    const std::size_t at = permatool::ImageOffset(file.bytes.size());
    if (file.bytes != input || at != static_cast<std::size_t>(imageAt) ||
        file.path != TheScratch().file) {
        Fail("read %zu bytes, image at %zu, for %zu bytes, image at %ld", file.bytes.size(), at,
             input.size(), imageAt);
    }
    ExpectMemory(nullptr);
    permatool::LoadImage(file.bytes);
    const std::uint8_t* image = input.data() + imageAt;
    ExpectMemory(image);
    const Image reference = Image::From(image);
    const permatool::ChecksumState checksum = permatool::ReadChecksum();
    ExpectValue("checksum bad", checksum.bad, reference.Bad());
    ExpectValue("stored checksum", checksum.stored, reference.Checksum());
    ExpectValue("computed checksum", checksum.computed, reference.DataSum());
    CheckChecksumText(permatool::DescribeChecksum(checksum), reference);
    ExpectMemory(image);
    ExpectValue("image changed", !permatool::ChangedFile(file.bytes).empty(), false);
}

// The records in use: every field off its factory value counts.
int InUse(const Image& image) {
    int inUse = 0;
    for (int i = 0; i < kRecordCount; ++i) {
        inUse += image.Unused(i) ? 0 : 1;
    }
    return inUse;
}

// check: the checksum; a line for each setting stored outside its read range, with its
// byte and the range (then what the instrument reads, in the pilot's unit); on a bad
// checksum, then the sum fix would set and the fifty records reset would erase, with those
// in use.
void CheckCheck(const std::string& text, const Image& image) {
    const std::vector<NumberLine> lines = NumberLines(text, "\n");
    std::vector<std::vector<int>> outside;
    for (const perma_cases::Setting& setting : perma_cases::kSettings) {
        const int stored = image.byte[setting.offset];
        if (stored != image.ReadSetting(setting)) {
            outside.push_back({stored, setting.lo, setting.hi});
        }
    }
    Expect(lines.size() == 1 + outside.size() + (image.Bad() ? 2u : 0u),
           "not the checksum, the settings outside their ranges and the repairs", text);
    ExpectNumbers("checksum", lines[0], ChecksumNumbers(image));
    for (std::size_t k = 0; k < outside.size(); ++k) {
        NumberLine line = lines[1 + k];
        line.numbers.resize(std::min(line.numbers.size(), outside[k].size()));
        ExpectNumbers("a setting outside its range", line, outside[k]);
    }
    if (image.Bad()) {
        const std::size_t repairs = 1 + outside.size();
        ExpectNumbers("what fix sets", lines[repairs], {image.DataSum()});
        // With none in use, only the fifty are counted.
        const int inUse = InUse(image);
        ExpectNumbers(
            "what reset erases", lines[repairs + 1],
            inUse > 0 ? std::vector<int>{kRecordCount, inUse} : std::vector<int>{kRecordCount});
    }
}

// check, show and log, which change nothing.
void CheckReports(const Bytes& input, long imageAt) {
    const std::string& path = TheScratch().file;
    const std::uint8_t* image = imageAt == kNotAnImage ? nullptr : input.data() + imageAt;
    const Image reference = image == nullptr ? Image{} : Image::From(image);
    const std::vector<std::string> commands[] = {
        {"check", path}, {"show", path}, {"log", path}, {"log", "--csv", path}};
    for (const std::vector<std::string>& args : commands) {
        gStep = args.size() == 3 ? "log --csv" : args[0].c_str();
        Scribble();
        const Output o = RunTool(args);
        ExpectMemory(image);
        ExpectCoreAlike(args, input, o, nullptr);
        if (image == nullptr) {
            ExpectRefused(o, input.size());
            continue;
        }
        if (args[0] == "check") {
            ExpectStatus(o, reference.Bad() ? permatool::kMismatch : permatool::kDone, true);
            Expect(Mentions(o.out, path), "check without the file", o.out);
            CheckCheck(WithoutPaths(o.out), reference);
            continue;
        }
        ExpectStatus(o, permatool::kDone, false);
        CheckWarning(o.err, reference);
        if (args[0] == "show") {
            CheckSettings(o.out, reference);
        } else {
            CheckLog(o.out, args.size() == 3, reference);
        }
    }
    ExpectFile(path, &input);
    ExpectFile(TheScratch().backup, nullptr);
}

// A changing command's run: its output and the older FILE.bak it found, if any.
struct ChangeRun {
    std::vector<std::string> args;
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
    ChangeRun run{args, {}, older, {}};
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

// Nothing changed: neither the file nor FILE.bak, and backup memory holds `image` (nothing
// of it for none).
void ExpectNothingWritten(const Bytes& input, const ChangeRun& run, const std::uint8_t* image) {
    ExpectMemory(image);
    ExpectCoreAlike(run.args, input, run.o, nullptr);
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

// A changing command's report: unchanged, it names the file and no backup; changed, both;
// and it shows `numbers` besides.
void ExpectChangeReport(const char* command, const Output& o, bool changed,
                        const std::vector<int>& numbers) {
    const Scratch& s = TheScratch();
    ExpectStatus(o, permatool::kDone, true);
    Expect(Mentions(o.out, s.file) && Mentions(o.out, s.backup) == changed, command, o.out);
    ExpectNumbers(command, ReadNumbers(WithoutPaths(o.out)), numbers);
}

// Changed: backup memory holds `want`, the file has it in place of its image, and FILE.bak
// is the file as it was.
void ExpectReplaced(const Bytes& input, long imageAt, const ChangeRun& run, const Bytes& want) {
    ExpectMemory(want.data());
    Bytes updated = input;
    std::copy(want.begin(), want.end(), updated.begin() + imageAt);
    ExpectFile(TheScratch().file, &updated);
    ExpectFile(TheScratch().backup, &input);
    ExpectCoreAlike(run.args, input, run.o, &updated);
}

// fix or reset: `result` is the image the command must leave; `older` an older FILE.bak.
void CheckChange(const Bytes& input, long imageAt, const char* command, bool older,
                 Bytes (*result)(const std::uint8_t* image)) {
    gStep = command;
    const ChangeRun run = RunChange(input, older, {command, TheScratch().file});
    if (RefusedForSize(input, imageAt, run)) {
        return;
    }
    const std::uint8_t* image = input.data() + imageAt;
    const Image reference = Image::From(image);
    const Bytes want = result(image);
    const bool reset = std::strcmp(command, "reset") == 0;
    // Changed, fix shows the checksum it set and the one it replaced.
    const bool changed = !std::equal(want.begin(), want.end(), image);
    std::vector<int> numbers;
    if (changed) {
        numbers = reset ? std::vector<int>{InUse(reference)}
                        : std::vector<int>{reference.DataSum(), reference.Checksum()};
    }
    ExpectChangeReport(command, run.o, changed, numbers);
    if (!changed) {
        ExpectNothingWritten(input, run, image);
        return;
    }
    ExpectReplaced(input, imageAt, run, want);
}

// The names a pilot types for set, in the order of the settings; the store's field names
// are taken as well.
const char* const kTypedNames[perma_cases::kSettingCount] = {"table", "sink", "window", "record",
                                                             "filter"};

// A value for set from `draw`: mostly within the setting's read range, else just past
// either end, or far past the top, where its low byte may lie within the range again.
int SetValue(const perma_cases::Setting& setting, std::uint64_t draw) {
    constexpr int kFarPast = 1024;
    const int r = static_cast<int>(draw % kFarPast);
    switch ((draw / kFarPast) % 8) {
        case 0:
            return setting.lo - 1 - r % 3;
        case 1:
            return setting.hi + 1 + r % 3;
        case 2:
            return setting.hi + 1 + r;
        default:
            return setting.lo + r % (setting.hi - setting.lo + 1);
    }
}

constexpr int kPaPerHpa = 100, kLowestQnhPa = 100300, kHighestQnhPa = 102300;

// The table whose reference pressure is nearest to `qnhPa`, the lower of two.
int NearestTable(int qnhPa) {
    constexpr int kTables = 40;
    int nearest = 0;
    for (int table = 1; table < kTables; ++table) {
        if (std::abs(TablePressurePa(table) - qnhPa) < std::abs(TablePressurePa(nearest) - qnhPa)) {
            nearest = table;
        }
    }
    return nearest;
}

// The numbers of the hint a value out of range gets when it reads as one in a pilot's unit:
// a table index that is a QNH in whole hPa, 1003 to 1023, names it with its two decimals
// and the table nearest to it, the lower of two; a sink threshold in whole m/s, 0.50 to
// 2.50, names the cm/s to type. None for the others.
std::vector<int> PilotHint(int which, int value) {
    const perma_cases::Setting& setting = perma_cases::kSettings[which];
    if (which == perma_cases::kSettingHypsoSel && value * kPaPerHpa >= kLowestQnhPa &&
        value * kPaPerHpa <= kHighestQnhPa) {
        return {value, 0, NearestTable(value * kPaPerHpa)};
    }
    if (which == perma_cases::kSettingSinkThresholdCm && value >= 0 &&
        value * kCmPerM >= setting.lo && value * kCmPerM <= setting.hi) {
        return {value, value * kCmPerM};
    }
    return {};
}

void CheckSetTaken(const Bytes& input, long imageAt, bool older,
                   const std::vector<std::string>& args, const perma_cases::Setting& setting,
                   int value, const std::vector<int>& after);

// set with one setting and value drawn from the input's hash. A value out of range is
// refused on the command line, its error showing the value and the range. In range: refused
// on a bad checksum with nothing written, nothing written when the byte already holds the
// value, else the image as the store's own write leaves it, and the change shown as the
// stored byte, what it read as when that differs, and the new value.
void CheckSet(const Bytes& input, long imageAt, bool older) {
    using perma_cases::kSettings;
    gStep = "set";
    const std::uint64_t draw = NextRandom();
    const int which = static_cast<int>(draw % perma_cases::kSettingCount);
    const perma_cases::Setting& setting = kSettings[which];
    const int value = SetValue(setting, draw >> 8);
    const std::string name = (draw >> 40) % 2 == 0 ? kTypedNames[which] : setting.name;
    const std::vector<std::string> args = {"set", TheScratch().file,
                                           name + "=" + std::to_string(value)};
    if (value < setting.lo || value > setting.hi) {
        const permatool::CommandLine line = permatool::ParseCommandLine(args);
        Expect(line.action == permatool::CommandLine::Action::kError, "out of range taken",
               args.back());
        const NumberLine error = ReadNumbers(line.error);
        std::vector<int> want = {std::abs(value), setting.lo, setting.hi};
        const std::vector<int> hint = PilotHint(which, value);
        want.insert(want.end(), hint.begin(), hint.end());
        ExpectNumbers("out of range", error, want);
        Expect((SignOf(error, 0) == '-') == (value < 0), "sign of the value", line.error);
        return;
    }
    CheckSetTaken(input, imageAt, older, args, setting, value, {});
}

// set qnh=HPA with a QNH drawn in hundredths, typed with two decimals, from a little below
// the lowest it takes to a little above the highest. Out of range: refused, the error showing
// the value and the range. Else the table nearest to it, shown with its own QNH and, when
// that differs, the one typed.
void CheckSetQnh(const Bytes& input, long imageAt, bool older) {
    gStep = "set qnh";
    constexpr int kPast = 100;
    const int pa = kLowestQnhPa - kPast +
                   static_cast<int>(NextRandom() % (kHighestQnhPa - kLowestQnhPa + 2 * kPast + 1));
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", pa / kPaPerHpa, pa % kPaPerHpa);
    const std::vector<std::string> args = {"set", TheScratch().file, std::string("qnh=") + text};
    if (pa < kLowestQnhPa || pa > kHighestQnhPa) {
        const permatool::CommandLine line = permatool::ParseCommandLine(args);
        Expect(line.action == permatool::CommandLine::Action::kError, "out of range taken",
               args.back());
        ExpectNumbers("out of range", ReadNumbers(line.error),
                      {pa / kPaPerHpa, pa % kPaPerHpa, kLowestQnhPa / kPaPerHpa, 0,
                       kHighestQnhPa / kPaPerHpa, 0});
        return;
    }
    const int table = NearestTable(pa);
    const int tablePa = TablePressurePa(table);
    std::vector<int> after = {tablePa / kPaPerHpa, tablePa % kPaPerHpa};
    if (tablePa != pa) {
        after.insert(after.end(), {pa / kPaPerHpa, pa % kPaPerHpa});
    }
    CheckSetTaken(input, imageAt, older, args,
                  perma_cases::kSettings[perma_cases::kSettingHypsoSel], table, after);
}

// A set that its command line took, of `setting` to `value`: refused on a bad checksum with
// nothing written, nothing written when the byte already holds the value, else the image as
// the store's own write leaves it, and the change shown as the stored byte, what it read as
// when that differs, the new value and then the numbers `after`.
void CheckSetTaken(const Bytes& input, long imageAt, bool older,
                   const std::vector<std::string>& args, const perma_cases::Setting& setting,
                   int value, const std::vector<int>& after) {
    const ChangeRun run = RunChange(input, older, args);
    if (RefusedForSize(input, imageAt, run)) {
        return;
    }
    const Output& o = run.o;
    const std::uint8_t* image = input.data() + imageAt;
    const Image reference = Image::From(image);
    if (reference.Bad()) {
        ExpectStatus(o, permatool::kNothingWritten, false);
        Expect(o.out.empty() && Mentions(o.err, TheScratch().file), "refusal", o.err);
        CheckChecksumText(WithoutPaths(o.err), reference);
        ExpectNothingWritten(input, run, image);
        return;
    }
    const int stored = reference.byte[setting.offset];
    const int read = reference.ReadSetting(setting);
    const bool changed = stored != value;
    std::vector<int> numbers;
    if (changed) {
        numbers = stored != read ? std::vector<int>{stored, read, value}
                                 : std::vector<int>{stored, value};
        numbers.insert(numbers.end(), after.begin(), after.end());
    }
    ExpectChangeReport("set", o, changed, numbers);
    if (!changed) {
        ExpectNothingWritten(input, run, image);
        return;
    }
    Image want = reference;
    want.WriteBytes(setting.offset, 1, value);
    ExpectReplaced(input, imageAt, run, BytesOf(want));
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
    const bool olderForSet = (gRandom & 8) != 0;

    WriteFile(s.file, input);
    CheckLoad(input, imageAt);
    CheckReports(input, imageAt);
    CheckChange(input, imageAt, "fix", olderForFix, Fixed);
    ExpectNoStrayFiles();
    CheckChange(input, imageAt, "reset", olderForReset, FactoryOf);
    ExpectNoStrayFiles();
    CheckSet(input, imageAt, olderForSet);
    ExpectNoStrayFiles();
    CheckSetQnh(input, imageAt, !olderForSet);
    ExpectNoStrayFiles();
    // Nothing of an input outlives its run, even when the process ends without exit handlers.
    ::unlink(s.file.c_str());
    ::unlink(s.backup.c_str());
    gStep = "setup";
    return 0;
}
