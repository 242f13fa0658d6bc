#include "display_path.h"

#include <cstddef>
#include <cstdio>

namespace permatool {

namespace {

constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

struct Utf8Lead {
    unsigned char mask;     // the bits that mark the lead byte
    unsigned char pattern;  // their value
    std::size_t length;     // of the whole sequence
    char32_t lowest;        // anything lower is an overlong encoding
};

constexpr Utf8Lead kUtf8Leads[] = {
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
};

// The character whose UTF-8 sequence starts at path[at], and that sequence's
// length in *length; kNotUtf8 when the bytes there are no such sequence.
char32_t DecodeUtf8(const std::string& path, std::size_t at, std::size_t* length) {
    const auto lead = static_cast<unsigned char>(path[at]);
    for (const auto& l : kUtf8Leads) {
        if ((lead & l.mask) != l.pattern || path.size() - at < l.length) {
            continue;
        }
        char32_t c = lead & static_cast<unsigned char>(~l.mask);
        for (std::size_t i = 1; i < l.length; ++i) {
            const auto next = static_cast<unsigned char>(path[at + i]);
            if ((next & 0xC0) != 0x80) {
                return kNotUtf8;
            }
            c = (c << 6) | (next & 0x3F);
        }
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        if (c < l.lowest || surrogate || c > 0x10FFFF) {
            return kNotUtf8;
        }
        *length = l.length;
        return c;
    }
    return kNotUtf8;
}

// Characters a terminal acts on or that reorder the text around them.
bool IsFormatControl(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) ||                   // C1 controls, CSI among them
           c == 0x061C || c == 0x200E || c == 0x200F ||  // bidirectional marks
           (c >= 0x202A && c <= 0x202E) ||               // embeddings and overrides
           (c >= 0x2066 && c <= 0x2069) ||               // isolates
           c == 0x2028 || c == 0x2029;                   // line and paragraph separators
}

void AppendEscape(const char* format, unsigned value, std::string* shown) {
    char escaped[16];  // room for any unsigned in hex
    std::snprintf(escaped, sizeof escaped, format, value);
    *shown += escaped;
}

}  // namespace

std::string DisplayPath(const std::string& path) {
    std::string shown;
    for (std::size_t at = 0; at < path.size();) {
        const char c = path[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            std::size_t length = 1;
            const char32_t decoded = DecodeUtf8(path, at, &length);
            if (decoded == kNotUtf8) {
                AppendEscape("\\x%02X", byte, &shown);
            } else if (IsFormatControl(decoded)) {
                AppendEscape("\\u%04X", static_cast<unsigned>(decoded), &shown);
            } else {
                shown.append(path, at, length);
            }
            at += length;
            continue;
        }
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscape("\\x%02X", byte, &shown);
        } else {
            shown += c;
        }
        ++at;
    }
    return shown;
}

}  // namespace permatool
