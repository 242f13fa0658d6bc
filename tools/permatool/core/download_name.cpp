#include "download_name.h"

#include <cstdio>

namespace permatool {
namespace {

// Longest extension kept as one: past it, the name has none.
constexpr std::size_t kMaxExtensionBytes = 16;

bool ContinuesCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// `text` cut to at most `bytes`, never inside a UTF-8 character.
std::string CutAt(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t end = bytes;
    while (end > 0 && ContinuesCharacter(text[end])) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace

std::string DownloadName(const std::string& original, const DateTime& when) {
    const std::size_t dot = original.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && original.size() - dot <= kMaxExtensionBytes;
    const std::string base = hasExtension ? original.substr(0, dot) : original;
    const std::string extension = hasExtension ? original.substr(dot) : "";
    char date[48];
    std::snprintf(date, sizeof date, "-%04d-%02d-%02d-%02d%02d%02d", when.year, when.month,
                  when.day, when.hour, when.minute, when.second);
    const std::string kept = date + extension;
    return CutAt(base, kDownloadNameMaxBytes - kept.size()) + kept;
}

}  // namespace permatool
