// permatool's core: every command run on a file's bytes held in memory, read and written
// through CPerma over the host's stand-in of backup memory. Nothing persists between calls;
// the front ends (the command line, the web page) own the files and say what became of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"

namespace permatool {

using Bytes = std::vector<std::uint8_t>;

enum ExitStatus {
    kDone = 0,
    kMismatch = 1,            // check: the checksum does not match
    kNothingWritten = 2,      // bad usage, a file that cannot be read or replaced, or set on
                              // a bad checksum
    kReplacedUnreported = 3,  // the file was replaced, the report could not be written
    kPartlyReplaced = 4,      // the file is as it was; FILE.bak holds a copy of it now
};

struct Result {
    int status = kDone;
    std::string out;  // for standard output
    std::string err;  // for standard error, every line starting "permatool: "
    Bytes file;       // the whole new file when the command changed the image, else empty
};

// Runs permatool on `args`, its command line without the program name (for instance
// {"set", "flight.img", "qnh=1013.25"}), with `file` the whole content of the FILE named
// there. Help, version and usage errors need no file.
//
// When `file` comes back filled, `out` ends with the one line saying what changed; the
// desktop tool writes that line only once the file is replaced, adding before its line end
// where it kept the original ("; original kept as FILE.bak").
Result Run(const std::vector<std::string>& args, const Bytes& file);

// The same with the FILE's name given apart, as data (see ParseCommandLine): `args` are the
// command, its options and set's values, {"set", "sink=120"}.
Result RunNamed(const std::vector<std::string>& args, const std::string& path, const Bytes& file);

// The same for a command line already read (line.action == kRun, or help, version, error).
Result Run(const CommandLine& line, const Bytes& file);

// diff on FILE's bytes `file` and OTHER's `other` (Run gives diff no OTHER: it needs both).
Result RunDiff(const CommandLine& line, const Bytes& file, const Bytes& other);

// Whether a file of `size` bytes can hold the image: 909 bytes, the image alone, or a dump
// of backup memory (17297 to 65536 bytes) with the image at 0x4004.
bool HoldsImage(std::uint64_t size);

// What every command gives for a FILE of `size` bytes that holds no image, without reading
// it: status kNothingWritten, "permatool: FILE: size ... bytes; expected ..." on err.
Result WrongSize(const std::string& path, std::uint64_t size);

// "size 5 bytes; expected 909 (the image) or 17297 to 65536 (backup memory, image at 0x4004)"
std::string SizeReason(std::uint64_t size);

}  // namespace permatool
