// A strict reader of the JSON the page is given, so a test sees the page's data as the
// browser's JSON.parse does: a text that is no JSON, or an escape the reader does not know,
// fails the test.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace json_test {

struct Value {
    enum class Kind { kNull, kFlag, kNumber, kText, kArray, kObject } kind = Kind::kNull;
    std::string text;  // a number as written, a text decoded, "true"/"false"
    std::vector<Value> items;
    std::map<std::string, Value> members;
    // The value at a path of keys and indices: "settings.1.label"; null when there is none.
    const Value& At(const std::string& path) const;
};

// Reads `text` whole; *ok is false when it is not one JSON value.
Value Read(const std::string& text, bool* ok);

}  // namespace json_test
