// Feeds permatool's library the input as a file and runs every command on it. A file is
// refused exactly when its size is wrong; a file taken has exactly its image in backup
// memory and nothing else there changes; every report shows the values the reference of the
// image gives (its wording is for permatool's own output tests); fix and reset write the
// image the reference gives and keep the file as it was in FILE.bak, or write nothing when
// the image stays as it is. Backup memory is scribbled over before each command, so a
// result that depends on anything but the image shows.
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
#include "image_file.h"
#include "image_reference.h"
#include "perma_model.h"
#include "report.h"
#include "text_reader.h"

namespace {

using namespace permatool_fuzz;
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

// A line's numbers, as runs of decimal digits (no value shown is negative), and its text
// after the last of them.
struct NumberLine {
    std::vector<int> numbers;
    std::string mark;
    std::string text;
};

NumberLine ReadNumbers(const std::string& line) {
    NumberLine read{{}, "", line};
    std::size_t end = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] < '0' || line[at] > '9') {
            ++at;
            continue;
        }
        long value = 0;
        for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
            value = std::min(value * 10 + (line[at] - '0'), 1L << 30);
        }
        read.numbers.push_back(static_cast<int>(value));
        end = at;
    }
    read.mark = line.substr(end);
    return read;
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

// show: each setting's stored byte and the value read, in offset order, marked when they
// differ; then the checksum.
void CheckSettings(const std::string& text, const Image& image) {
    const std::vector<NumberLine> lines = NumberLines(text, "\n");
    Expect(lines.size() == perma_cases::kSettingCount + 1, "not five settings and the checksum",
           text);
    Marks outOfRange("out-of-range mark");
    for (int s = 0; s < perma_cases::kSettingCount; ++s) {
        const perma_cases::Setting& setting = perma_cases::kSettings[s];
        const int stored = image.byte[setting.offset];
        const int read = image.ReadSetting(setting);
        ExpectNumbers(setting.name, lines[s], {stored, read});
        outOfRange.Add(stored != read, lines[s]);
    }
    ExpectNumbers("checksum", lines.back(), ChecksumNumbers(image));
}

// log and log --csv: a row a record, its number and its fields in image order, marked when
// every field is at its factory value.
void CheckLog(const std::string& text, const char* eol, const Image& image) {
    const std::vector<NumberLine> lines = NumberLines(text, eol);
    Expect(lines.size() == static_cast<std::size_t>(kRecordCount), "not fifty records", text);
    Marks unused("unused mark");
    for (int i = 0; i < kRecordCount; ++i) {
        std::vector<int> want = {i};
        for (const perma_cases::Field& f : perma_cases::kFields) {
            want.push_back(image.ReadField(i, f));
        }
        ExpectNumbers("record", lines[i], want);
        unused.Add(image.Unused(i), lines[i]);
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

// The file layer itself: what LoadImage refuses, reads and puts into backup memory.
void CheckLoad(const Bytes& input, long imageAt) {
    gStep = "LoadImage";
    Scribble();
    try {
        const permatool::ImageFile file = permatool::LoadImage(TheScratch().file);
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
        const Image reference = Image::From(image);
        const permatool::ChecksumState checksum = permatool::ReadChecksum();
        ExpectValue("checksum bad", checksum.bad, reference.Bad());
        ExpectValue("stored checksum", checksum.stored, reference.Checksum());
        ExpectValue("computed checksum", checksum.computed, reference.DataSum());
        CheckChecksumText(permatool::DescribeChecksum(checksum), reference);
        ExpectMemory(image);
        ExpectValue("image changed", permatool::ImageChanged(file), false);
    } catch (const permatool::FileError& e) {
        if (imageAt != kNotAnImage) {
            Fail("refused a file of %zu bytes: %s", input.size(), e.what());
        }
        Expect(e.what() == SizeRefusal(input.size()), "size refusal", e.what());
        ExpectValue("refusal leaves", static_cast<int>(e.left()),
                    static_cast<int>(permatool::FileError::Left::kNothingWritten));
        ExpectMemory(nullptr);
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
        if (image == nullptr) {
            ExpectRefused(o, input.size());
            continue;
        }
        if (args[0] == "check") {
            ExpectStatus(o, reference.Bad() ? permatool::kMismatch : permatool::kDone, true);
            Expect(Mentions(o.out, path), "check without the file", o.out);
            CheckChecksumText(WithoutPaths(o.out), reference);
            continue;
        }
        ExpectStatus(o, permatool::kDone, false);
        CheckWarning(o.err, reference);
        if (args[0] == "show") {
            CheckSettings(o.out, reference);
        } else {
            CheckLog(o.out, args.size() == 3 ? "\r\n" : "\n", reference);
        }
    }
    ExpectFile(path, &input);
    ExpectFile(TheScratch().backup, nullptr);
}

// fix or reset: `result` is the image the command must leave; `older` an older FILE.bak.
void CheckChange(const Bytes& input, long imageAt, const char* command, bool older,
                 Bytes (*result)(const std::uint8_t* image)) {
    const Scratch& s = TheScratch();
    gStep = command;
    WriteFile(s.file, input);
    Bytes olderBackup;
    if (older) {
        olderBackup.assign(input.begin(), input.begin() + std::min<std::size_t>(input.size(), 7));
        olderBackup.push_back('~');
        WriteFile(s.backup, olderBackup);
    } else {
        ::unlink(s.backup.c_str());
    }
    const Bytes* backupBefore = older ? &olderBackup : nullptr;
    Scribble();
    const Output o = RunTool({command, s.file});
    if (imageAt == kNotAnImage) {
        ExpectRefused(o, input.size());
        ExpectMemory(nullptr);
        ExpectFile(s.file, &input);
        ExpectFile(s.backup, backupBefore);
        return;
    }
    const std::uint8_t* image = input.data() + imageAt;
    const Image reference = Image::From(image);
    const Bytes want = result(image);
    ExpectMemory(want.data());
    ExpectStatus(o, permatool::kDone, true);
    const bool reset = std::strcmp(command, "reset") == 0;
    // Unchanged, a run names the file and no backup; changed, both, and fix the checksum
    // it set and the one it replaced.
    const bool changed = !std::equal(want.begin(), want.end(), image);
    Expect(Mentions(o.out, s.file) && Mentions(o.out, s.backup) == changed, command, o.out);
    std::vector<int> numbers;
    if (changed && !reset) {
        numbers = {reference.DataSum(), reference.Checksum()};
    }
    ExpectNumbers(command, ReadNumbers(WithoutPaths(o.out)), numbers);
    if (!changed) {
        ExpectFile(s.file, &input);
        ExpectFile(s.backup, backupBefore);
        return;
    }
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
    // Nothing of an input outlives its run, even when the process ends without exit handlers.
    ::unlink(s.file.c_str());
    ::unlink(s.backup.c_str());
    gStep = "setup";
    return 0;
}
