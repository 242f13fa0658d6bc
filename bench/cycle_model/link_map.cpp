/*
 * Picks the placed input sections out of a linker map by the shape of its lines, and tells which
 * archive a section came from. ReadLinkMap goes line by line and keeps two things between lines:
 * whether the memory map has begun, and a section name still waiting for its figures. Lines that
 * do not fit are skipped without an error.
 */
#include "link_map.h"

#include <sstream>

namespace cycle_model {

namespace {

bool ReadHex(const std::string& word, std::uint32_t& value) {
    if (word.compare(0, 2, "0x") != 0) {
        return false;
    }
    value = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
    return true;
}

}  // namespace

std::vector<InputSection> ReadLinkMap(std::istream& in) {
    std::vector<InputSection> sections;
    std::string line;
    bool placed = false;  // past the lists of discarded sections and memory regions
    std::string pending;  // a long section name, whose figures follow on the next line
    while (std::getline(in, line)) {
        if (line.compare(0, 26, "Linker script and memory m") == 0) {
            placed = true;
            continue;
        }
        // Input sections are indented by a space; output sections start in the first column and
        // are passed over.
        if (!placed || line.size() < 2 || line[0] != ' ') {
            pending.clear();
            continue;
        }
        std::istringstream words(line);
        std::string first;
        std::string addressWord;
        words >> first;
        std::string name;
        if (first[0] == '.') {
            name = first;
            if (!(words >> addressWord)) {
                pending = first;  // a long name: its figures are on the next line
                continue;
            }
        } else {
            name = pending;
            addressWord = first;
        }
        // A waiting name serves the next line only, so a later symbol or fill line cannot take it
        // up.
        pending.clear();
        std::uint32_t address = 0;
        std::uint32_t bytes = 0;
        std::string sizeWord;
        std::string file;
        // The words are read in the order address, size, file, so these tests must keep their
        // order.
        if (name.empty() || !ReadHex(addressWord, address) || !(words >> sizeWord) ||
            !ReadHex(sizeWord, bytes) || !(words >> file)) {
            continue;
        }
        sections.push_back({name, address, bytes, file});
    }
    return sections;
}

bool FromArchive(const InputSection& section, const std::string& archive) {
    const auto open = section.file.find('(');
    if (open == std::string::npos) {
        return false;
    }
    const std::string path = section.file.substr(0, open);
    // The size test comes first because the subtractions are unsigned. The slash test keeps
    // "/path/xlibperma.a" from passing as "libperma.a".
    return path.size() >= archive.size() &&
           path.compare(path.size() - archive.size(), archive.size(), archive) == 0 &&
           (path.size() == archive.size() || path[path.size() - archive.size() - 1] == '/');
}

}  // namespace cycle_model
