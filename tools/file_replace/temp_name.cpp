/*
 * Fits the file's name to the length limit first, then writes that prefix, the random part and the
 * suffix straight into the caller's buffer.
 */
#include "temp_name.h"

#include <cstring>

#include "file_replace.h"

namespace file_replace {
namespace {

const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kSuffix[] = ".tmp";

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

bool TempName(const char* name, const unsigned char* random, std::size_t nameMax, char* out) {
    const std::size_t fixed = 1 + kTempRandomChars + (sizeof kSuffix - 1);
    // Leaves a byte of `out` for the terminating NUL.
    if (nameMax >= kMaxName) {
        nameMax = kMaxName - 1;
    }
    // With `fixed` at 21, a limit of 12 fails here; the unsigned subtraction below would wrap.
    if (fixed > nameMax) {
        return false;
    }
    std::size_t keep = std::strlen(name);
    if (keep > nameMax - fixed) {
        keep = nameMax - fixed;
        // name[keep] is the first byte dropped, so the cut backs up until that byte starts a
        // character.
        while (keep > 0 && IsContinuationByte(name[keep])) {
            --keep;
        }
    }
    std::memcpy(out, name, keep);
    char* at = out + keep;
    *at++ = '.';
    for (std::size_t k = 0; k < kTempRandomChars; ++k) {
        *at++ = kChars[random[k] % (sizeof kChars - 1)];
    }
    // sizeof counts the NUL, which ends the string.
    std::memcpy(at, kSuffix, sizeof kSuffix);
    return true;
}

}  // namespace file_replace
