// permatool: reads, checks and repairs a file holding the store image on the desktop.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "image_file.h"
#include "perma.h"
#include "report.h"

namespace {

using permatool::ImageFile;

constexpr int kMismatch = 1;  // check: the checksum does not match
constexpr int kError = 2;     // bad usage, or a file that cannot be read or replaced

void WarnIfBad(const ImageFile& file) {
    const permatool::ChecksumState checksum = permatool::ReadChecksum();
    if (checksum.bad) {
        std::cerr << "permatool: " << file.path << ": warning: checksum "
                  << permatool::DescribeChecksum(checksum) << ", showing the bytes as stored\n";
    }
}

// Writes the changed image back, or says why nothing was written.
void Save(const ImageFile& file, const std::string& done, const std::string& alreadyDone) {
    if (!permatool::ImageChanged(file)) {
        std::cout << file.path << ": " << alreadyDone << "; file not changed\n";
        return;
    }
    permatool::SaveImage(file);
    std::cout << file.path << ": " << done << "; original kept as " << file.path << ".bak\n";
}

int Check(const ImageFile& file) {
    const permatool::ChecksumState checksum = permatool::ReadChecksum();
    std::cout << file.path << ": checksum " << permatool::DescribeChecksum(checksum) << '\n';
    return checksum.bad ? kMismatch : 0;
}

int Show(const ImageFile& file) {
    WarnIfBad(file);
    permatool::PrintSettings(std::cout);
    return 0;
}

int Log(const ImageFile& file, bool csv) {
    WarnIfBad(file);
    if (csv) {
        permatool::PrintLogCsv(std::cout);
    } else {
        permatool::PrintLog(std::cout);
    }
    return 0;
}

int Fix(const ImageFile& file) {
    const permatool::ChecksumState before = permatool::ReadChecksum();
    CPerma().UpdateChecksum();
    Save(file,
         "checksum set to " + std::to_string(before.computed) + " (was " +
             std::to_string(before.stored) + ")",
         "checksum already ok");
    return 0;
}

int Reset(const ImageFile& file) {
    CPerma().WriteDefaults();
    Save(file, "image reset to factory values", "image already at factory values");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Reads, checks and repairs the flight instrument's backup memory image in FILE: the "
        "909-byte image alone, or a dump of backup memory (17297 to 65536 bytes) with the "
        "image at offset 0x4004.",
        "permatool"};
    app.require_subcommand(1);
    std::string path;
    bool csv = false;
    const auto addCommand = [&](const char* name, const char* help) {
        CLI::App* command = app.add_subcommand(name, help);
        command->add_option("FILE", path, "image or backup memory dump")->required();
        return command;
    };
    CLI::App* check =
        addCommand("check", "say whether the checksum matches: exit status 0 if so, 1 if not");
    CLI::App* show = addCommand("show", "the settings as stored and as the firmware reads them");
    CLI::App* log = addCommand("log", "the fifty flight log records");
    log->add_flag("--csv", csv, "write CSV (RFC 4180) instead of a table");
    CLI::App* fix = addCommand("fix", "recompute the checksum; keeps the original as FILE.bak");
    CLI::App* reset =
        addCommand("reset", "restore the factory values; keeps the original as FILE.bak");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kError;
    }

    int status = kError;
    try {
        const ImageFile file = permatool::LoadImage(path);
        if (check->parsed()) {
            status = Check(file);
        } else if (show->parsed()) {
            status = Show(file);
        } else if (log->parsed()) {
            status = Log(file, csv);
        } else if (fix->parsed()) {
            status = Fix(file);
        } else if (reset->parsed()) {
            status = Reset(file);
        }
    } catch (const permatool::FileError& e) {
        std::cerr << "permatool: " << e.what() << '\n';
        return kError;
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "permatool: standard output: write error\n";
        return kError;
    }
    return status;
}
