// Runs the permatool program in a fresh directory of its own, on image files made with the
// store itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program_dir.h"

namespace permatool_test {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kImageSize = 909;
constexpr std::size_t kDumpImageAt = 0x4004;

// Images written through CPerma in this process's backup memory.
Bytes FactoryImage();
Bytes FlightsImage();       // a few flights logged, see the .cpp
Bytes BadChecksumImage();   // FlightsImage with its checksum byte off by one
Bytes OutOfRangeImage();    // settings stored outside their read ranges
Bytes InsideRangesImage();  // factory records, every setting strictly inside its range
// A record's fields in image order, and the record's index first.
struct Flight {
    int i, year, mon, dom, fhrs, fmin, fsec, lhr, lmin, launch, max, lz, climb, sink;
};
// The factory image with `flights` written over their records.
Bytes ImageWith(const std::vector<Flight>& flights);
// `size` random bytes with `image` at 0x4004.
Bytes Dump(const Bytes& image, std::size_t size = 0x10000);

using program_test::Arg;
using program_test::kEol;
using program_test::Lines;
using program_test::RunOptions;
using program_test::RunResult;

class PermatoolDir : public program_test::ProgramDir {
  protected:
    PermatoolDir() : ProgramDir(PERMATOOL_PROGRAM) {}

    // Runs permatool with `args` (quoted with Arg where needed) inside dir(). Safe to call
    // from several threads at once.
    RunResult Permatool(const std::string& args, const RunOptions& options = {}) const {
        return Run(args, options);
    }

    // Images are bytes; names are UTF-8, relative to dir().
    void Write(const std::string& name, const Bytes& bytes) const {
        ProgramDir::Write(name, std::string(bytes.begin(), bytes.end()));
    }
    Bytes Read(const std::string& name) const {
        const std::string bytes = ProgramDir::Read(name);
        return Bytes(bytes.begin(), bytes.end());
    }
};

}  // namespace permatool_test
