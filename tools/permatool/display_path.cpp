/*
 * Copies a path byte by byte, turning control characters into backslash escapes and passing other
 * bytes through unchanged.
 */
#include "display_path.h"

#include <cstdio>

namespace permatool {

std::string DisplayPath(const std::string& path) {
    std::string shown;
    for (const char c : path) {
        // Made unsigned because a plain char may be negative for UTF-8 bytes from 0x80 up, which
        // would then count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Room for the backslash, the x, two hex digits and the terminating zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace permatool
