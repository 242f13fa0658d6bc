#include "permatool_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "backup_memory_host.h"
#include "perma.h"

namespace fs = std::filesystem;

namespace permatool_test {
namespace {

Bytes CurrentImage() {
    const std::uint8_t* image = gBackupMemory + perma_host::kBackupImageStart;
    return Bytes(image, image + kImageSize);
}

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

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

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

Bytes Dump(const Bytes& image, std::size_t size) {
    std::mt19937 rng(6);
    Bytes dump(size);
    std::generate(dump.begin(), dump.end(), [&] { return static_cast<std::uint8_t>(rng()); });
    std::copy(image.begin(), image.end(), dump.begin() + kDumpImageAt);
    return dump;
}

void PermatoolDir::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "permatool-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    dir_ = root_ / "work";
    fs::create_directory(dir_);
}

void PermatoolDir::TearDown() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

RunResult PermatoolDir::Permatool(const std::string& args, const std::string& prefix) {
    const fs::path out = root_ / "stdout";
    const fs::path err = root_ / "stderr";
    const std::string command = "cd " + Quoted(dir_) + " && " + prefix + " exec '" +
                                PERMATOOL_PROGRAM + "' " + args + " >" + Quoted(out) + " 2>" +
                                Quoted(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    RunResult run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

void PermatoolDir::Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream file(dir_ / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << name;
}

Bytes PermatoolDir::Read(const std::string& name) const {
    const std::string text = Slurp(dir_ / name);
    return Bytes(text.begin(), text.end());
}

std::vector<std::string> PermatoolDir::Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Lines(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(eol, start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line has no line end: " << text.substr(start);
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + eol.size();
    }
    return lines;
}

}  // namespace permatool_test
