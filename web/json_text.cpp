/*
 * Builds JSON text by appending to strings; values passed to Array and Raw must already be JSON,
 * since only Quoted escapes.
 */
#include "json_text.h"

namespace json {

std::string Quoted(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be escaped as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            quoted += "\\u00";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xf];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Array(const std::vector<std::string>& items) {
    std::string text = "[";
    for (const std::string& item : items) {
        text += (text.size() > 1 ? "," : "") + item;
    }
    return text + "]";
}

Object& Object::Raw(const char* key, const std::string& json) {
    text_ += (text_.size() > 1 ? "," : "") + Quoted(key) + ":" + json;
    return *this;
}

}  // namespace json
