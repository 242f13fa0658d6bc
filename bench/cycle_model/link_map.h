// The input sections a link placed, read from the linker's map file (-Wl,-Map): which
// bytes of the program came from which archive.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace cycle_model {

struct InputSection {
    std::string name;  // ".text._ZN6CPerma11BadChecksumEv"
    std::uint32_t address;
    std::uint32_t bytes;
    std::string file;  // "/path/libperma.a(perma.cpp.obj)"
};

// Every input section placed in the program; those the link discarded are left out.
std::vector<InputSection> ReadLinkMap(std::istream& in);

// Whether the section came from the archive whose file name is `archive` ("libperma.a").
bool FromArchive(const InputSection& section, const std::string& archive);

}  // namespace cycle_model
