/*
 * Parses a JSON text by recursive descent into a tree of Values, and finds values in that tree by
 * a dotted path. One position moves forward through the text: One picks the branch by the next
 * character, and Array and Object call One again for what they hold. A false from any step passes
 * up through the callers to Read, which then returns what was filled so far with *ok false.
 */
#include "json_reader.h"

#include <cstdlib>

namespace json_test {
namespace {

// At returns a reference, so a missing path needs a Value that outlives the call. Being null, it
// answers the rest of a path with itself.
const Value kNull;

class Reader {
  public:
    // Keeps a reference, so the text must outlive the reader.
    explicit Reader(const std::string& text) : text_(text) {}

    // Anything but blanks after the value fails, so "1 2" is refused.
    bool Whole(Value* v) { return One(v) && (Blanks(), at_ == text_.size()); }

  private:
    void Blanks() {
        while (at_ < text_.size() && std::string(" \t\r\n").find(text_[at_]) != std::string::npos) {
            ++at_;
        }
    }
    // Moves on only when the whole word matches, so a failed try leaves the position for the next
    // one.
    bool Take(const std::string& word) {
        if (text_.compare(at_, word.size(), word) != 0) {
            return false;
        }
        at_ += word.size();
        return true;
    }
    bool One(Value* v) {
        Blanks();
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_];
        if (c == '{') {
            return Object(v);
        }
        if (c == '[') {
            return Array(v);
        }
        if (c == '"') {
            v->kind = Value::Kind::kText;
            return Text(&v->text);
        }
        for (const char* flag : {"true", "false"}) {
            if (Take(flag)) {
                v->kind = Value::Kind::kFlag;
                v->text = flag;
                return true;
            }
        }
        // The kind stays as it is: v must come in as a fresh Value, which is null.
        if (Take("null")) {
            return true;
        }
        // The run is collected first, then strtod must use it up: "1-2" is taken whole but strtod
        // stops at the second sign. A character that starts no value leaves the run empty, which
        // fails too.
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               std::string("-+.eE0123456789").find(text_[at_]) != std::string::npos) {
            ++at_;
        }
        v->kind = Value::Kind::kNumber;
        v->text = text_.substr(start, at_ - start);
        char* end = nullptr;
        std::strtod(v->text.c_str(), &end);
        return !v->text.empty() && *end == '\0';
    }
    // Expects the position on the opening quote, which it skips unchecked.
    bool Text(std::string* out) {
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            // Unsigned, or UTF-8 bytes from 0x80 up could turn negative and be refused as
            // controls.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c < 0x20) {
                return false;  // a control character must be escaped
            }
            if (c != '\\') {
                *out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            const char e = text_[at_++];
            // The two strings run in parallel: n is found at index 5, where the other holds the
            // line feed.
            const std::string simple = "\"\\/bfnrt";
            const std::string meant = "\"\\/\b\f\n\r\t";
            if (simple.find(e) != std::string::npos) {
                *out += meant[simple.find(e)];
            } else if (e == 'u' && at_ + 4 <= text_.size()) {
                const long code = std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16);
                at_ += 4;
                if (code >= 0x80) {
                    return false;  // the page is given UTF-8 as it is; only controls escaped
                }
                *out += static_cast<char>(code);
            } else {
                return false;
            }
        }
        // Steps over the closing quote; at the end of the text there is none, and the result is
        // false.
        return at_++ < text_.size();
    }
    bool Array(Value* v) {
        v->kind = Value::Kind::kArray;
        ++at_;
        Blanks();
        if (Take("]")) {
            return true;
        }
        // After a comma One must find a value, so "[1,]" fails.
        do {
            v->items.emplace_back();
            if (!One(&v->items.back())) {
                return false;
            }
            Blanks();
        } while (Take(","));
        return Take("]");
    }
    bool Object(Value* v) {
        v->kind = Value::Kind::kObject;
        ++at_;
        Blanks();
        if (Take("}")) {
            return true;
        }
        do {
            Blanks();
            std::string key;
            if (at_ >= text_.size() || text_[at_] != '"' || !Text(&key)) {
                return false;
            }
            Blanks();
            // The duplicate test must come before members[key], which creates the entry.
            if (!Take(":") || v->members.count(key) != 0 || !One(&v->members[key])) {
                return false;
            }
            Blanks();
        } while (Take(","));
        return Take("}");
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

// Takes one step and recurses on the rest: "settings.1.label" looks up settings, then item 1, then
// label. A head counts as an index only in an array and only when it is all digits, so stoul is
// never given a word.
const Value& Value::At(const std::string& path) const {
    const std::size_t dot = path.find('.');
    const std::string head = path.substr(0, dot);
    const Value* next = &kNull;
    if (kind == Kind::kObject && members.count(head) != 0) {
        next = &members.at(head);
    } else if (kind == Kind::kArray && !head.empty() &&
               head.find_first_not_of("0123456789") == std::string::npos &&
               std::stoul(head) < items.size()) {
        next = &items[std::stoul(head)];
    }
    return dot == std::string::npos ? *next : next->At(path.substr(dot + 1));
}

Value Read(const std::string& text, bool* ok) {
    Value v;
    *ok = Reader(text).Whole(&v);
    return v;
}

}  // namespace json_test
