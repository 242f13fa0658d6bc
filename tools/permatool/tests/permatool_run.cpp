/*
 * Builds the image fixtures and runs the permatool program on them through the system's shell. The
 * fixtures are written by CPerma into the global gBackupMemory and copied out of it, so they share
 * one memory: a sequence starts with WriteDefaults to clear what the last one left, and two
 * threads must not build images at once. A test writes an image into its own directory, Permatool
 * runs the program there, and Read, Files and Lines turn the outcome into values to compare.
 */
#include "permatool_run.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "backup_memory_host.h"
#include "perma.h"

namespace fs = std::filesystem;

namespace permatool_test {
namespace {

// Returns a copy, so an image stays as it is when the next fixture writes to the same memory.
Bytes CurrentImage() {
    const std::uint8_t* image = gBackupMemory + perma_host::kBackupImageStart;
    return Bytes(image, image + kImageSize);
}

// Filled by position from brace lists, so the order of the fields matters; after the record number
// it is the column order of the CSV log.
struct Flight {
    int i, year, mon, dom, fhrs, fmin, fsec, lhr, lmin, launch, max, lz, climb, sink;
};

void WriteFlight(CPerma& perma, const Flight& f) {
    perma.WriteYear(f.i, f.year);
    perma.WriteMon(f.i, f.mon);
    perma.WriteDom(f.i, f.dom);
    perma.WriteFHrs(f.i, f.fhrs);
    perma.WriteFMin(f.i, f.fmin);
    perma.WriteFSec(f.i, f.fsec);
    perma.WriteLHr(f.i, f.lhr);
    perma.WriteLMin(f.i, f.lmin);
    perma.WriteLaunchAltM(f.i, f.launch);
    perma.WriteMaxAltM(f.i, f.max);
    perma.WriteLZAltM(f.i, f.lz);
    perma.WriteMaxCRCm(f.i, f.climb);
    perma.WriteMaxSRCm(f.i, f.sink);
}

// A file that cannot be opened reads as an empty string, as when standard output went to
// /dev/full.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Bytes FactoryImage() {
    CPerma().WriteDefaults();
    return CurrentImage();
}

Bytes FlightsImage() {
    CPerma perma;
    perma.WriteDefaults();
    WriteFlight(perma, {0, 23, 7, 14, 1, 23, 45, 13, 5, 1210, 2874, 452, 512, 730});
    WriteFlight(perma, {1, 23, 7, 15, 0, 7, 9, 9, 30, 1210, 1250, 1190, 180, 240});
    // Every field at its largest: the table must widen its columns, not break them.
    WriteFlight(perma,
                {2, 255, 255, 255, 255, 255, 255, 255, 255, 65535, 65535, 65535, 65535, 65535});
    // One field off its factory value is enough to make a record used.
    perma.WriteMaxSRCm(49, 1);
    perma.WriteCurInx(3);
    return CurrentImage();
}

// Only the last byte of the copy changes, the checksum: 230 becomes 231 while the data still sum
// to 230. A correct fix therefore gives back exactly FlightsImage.
Bytes BadChecksumImage() {
    Bytes image = FlightsImage();
    ++image[kImageSize - 1];
    return image;
}

Bytes OutOfRangeImage() {
    CPerma perma;
    perma.WriteDefaults();
    perma.WriteHypsoSel(45);
    perma.WriteSinkThresholdCm(300);  // stores 44
    perma.WriteWindowSecs(0);
    perma.WriteCurInx(49);  // the upper bound itself is in range
    perma.WriteKLPFC(200);
    return CurrentImage();
}

// The fixed seed gives the same bytes for the same arguments, so a test can compare a file with a
// second call. size must have room for the image at kDumpImageAt, or the copy runs past the end.
Bytes Dump(const Bytes& image, std::size_t size) {
    std::mt19937 rng(6);
    Bytes dump(size);
    std::generate(dump.begin(), dump.end(), [&] { return static_cast<std::uint8_t>(rng()); });
    std::copy(image.begin(), image.end(), dump.begin() + kDumpImageAt);
    return dump;
}

#ifdef _WIN32
static std::wstring Wide(const std::string& utf8) {
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}
#endif

void PermatoolDir::SetUp() {
    // A directory nobody else has: leftovers would pass for the program's output.
    std::random_device seed;
    do {
        root_ = fs::temp_directory_path() / ("permatool-test-" + std::to_string(seed()));
    } while (!fs::create_directory(root_));
    // The program works one level down, so the captured output files in root_ do not show up in
    // Files().
    dir_ = root_ / "work";
    fs::create_directory(dir_);
}

void PermatoolDir::TearDown() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

RunResult PermatoolDir::Permatool(const std::string& args, const RunOptions& options) {
    // Atomic because tests start runs from two threads at once, and each run needs its own output
    // files.
    static std::atomic<int> runs{0};
    const std::string n = std::to_string(runs++);
    const fs::path out = root_ / ("stdout" + n);
    const fs::path err = root_ / ("stderr" + n);
    RunResult run;
#ifdef _WIN32
    EXPECT_TRUE(options.prefix.empty() && options.launcher.empty() && !options.fullStdout);
    // cmd /c drops the first and the last quote of a line that starts with one.
    const std::string command = "\"cd /d " + Arg(dir_.u8string()) + " && " +
                                Arg(PERMATOOL_PROGRAM) + " " + args + " >" + Arg(out.u8string()) +
                                " 2>" + Arg(err.u8string()) + " <NUL\"";
    run.status = ::_wsystem(Wide(command).c_str());
#else
    // exec puts the program in the shell's place, so a signal that ends it is seen by WIFEXITED
    // and gives -1 instead of an exit status made up by the shell. A limit set in the prefix is
    // inherited.
    const std::string command = "cd " + Arg(dir_.string()) + " && " + options.prefix + " exec " +
                                options.launcher + " " + Arg(PERMATOOL_PROGRAM) + " " + args +
                                " >" + (options.fullStdout ? "/dev/full" : Arg(out.string())) +
                                " 2>" + Arg(err.string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    run.out = Slurp(out);
    run.err = Slurp(err);
    std::error_code ignored;
    fs::remove(out, ignored);
    fs::remove(err, ignored);
    return run;
}

fs::path PermatoolDir::PathOf(const std::string& name) const {
    return dir_ / fs::u8path(name);
}

bool PermatoolDir::Exists(const std::string& name) const {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(PathOf(name), ignored));
}

void PermatoolDir::Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream file(PathOf(name), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << name;
}

Bytes PermatoolDir::Read(const std::string& name) const {
    const std::string text = Slurp(PathOf(name));
    return Bytes(text.begin(), text.end());
}

std::vector<std::string> PermatoolDir::Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().u8string());
    }
    // Directory order is unspecified; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Arg(const std::string& text) {
#ifdef _WIN32
    return "\"" + text + "\"";
#else
    // Inside single quotes only the quote itself is special: it closes them, adds an escaped quote
    // and opens them again, so a'b becomes 'a'\''b'.
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

std::vector<std::string> Lines(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(eol, start);
        if (end == std::string::npos) {
            // A last line without its end fails the test and is left out of the result; empty text
            // gives no lines and no failure.
            ADD_FAILURE() << "last line has no line end: " << text.substr(start);
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + eol.size();
    }
    return lines;
}

}  // namespace permatool_test
