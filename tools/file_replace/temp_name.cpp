// A temporary name is the file's name, random characters and ".tmp"; a name too long for
// that keeps a hash of itself, so each file's temporary names are its own.
#include "temp_name.h"

#include <cstdint>
#include <cstring>

#include "file_replace.h"

namespace file_replace {
namespace {

const char kTempChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kBase = sizeof kTempChars - 1;
const char kTempSuffix[] = ".tmp";
constexpr std::size_t kSuffixChars = sizeof kTempSuffix - 1;
// Fewer than kTempRandomChars, so that the dot before them falls among the last
// kTempRandomChars characters: a shortened name never has the shape of a whole one.
constexpr std::size_t kHashChars = 12;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// What comes before the random characters and after them, for `name` under `nameMax`.
struct Parts {
    std::size_t keep = 0;      // bytes of the name kept
    char tail[kMaxName] = {};  // after the random characters, ".tmp" included
};

bool PartsOf(const char* name, std::size_t nameMax, Parts* parts) {
    if (nameMax >= kMaxName) {
        nameMax = kMaxName - 1;
    }
    const std::size_t whole = std::strlen(name);
    const std::size_t fixed = 1 + kTempRandomChars + kSuffixChars;
    if (whole + fixed <= nameMax) {
        parts->keep = whole;
        std::memcpy(parts->tail, kTempSuffix, sizeof kTempSuffix);
        return true;
    }
    if (fixed + 1 + kHashChars > nameMax) {
        return false;
    }
    std::size_t keep = nameMax - fixed - 1 - kHashChars;
    while (keep > 0 && IsContinuationByte(name[keep])) {
        --keep;
    }
    parts->keep = keep;
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const char* at = name; *at != '\0'; ++at) {
        hash = (hash ^ static_cast<unsigned char>(*at)) * 1099511628211u;
    }
    parts->tail[0] = '.';
    for (std::size_t k = 1; k <= kHashChars; ++k, hash /= kBase) {
        parts->tail[k] = kTempChars[hash % kBase];
    }
    std::memcpy(parts->tail + 1 + kHashChars, kTempSuffix, sizeof kTempSuffix);
    return true;
}

}  // namespace

bool TempName(const char* name, const unsigned char* random, std::size_t nameMax, char* out) {
    Parts parts;
    if (!PartsOf(name, nameMax, &parts)) {
        return false;
    }
    std::memcpy(out, name, parts.keep);
    char* at = out + parts.keep;
    *at++ = '.';
    for (std::size_t k = 0; k < kTempRandomChars; ++k) {
        *at++ = kTempChars[random[k] % kBase];
    }
    std::strcpy(at, parts.tail);
    return true;
}

bool IsTempName(const char* candidate, const char* name, std::size_t nameMax) {
    Parts parts;
    if (!PartsOf(name, nameMax, &parts) || std::strncmp(candidate, name, parts.keep) != 0) {
        return false;
    }
    const char* random = candidate + parts.keep;
    return random[0] == '.' && std::strspn(random + 1, kTempChars) == kTempRandomChars &&
           std::strcmp(random + 1 + kTempRandomChars, parts.tail) == 0;
}

}  // namespace file_replace
