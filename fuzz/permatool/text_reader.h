// A strict reader over one report's text: every character must be accounted for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace permatool_fuzz {

class TextReader {
  public:
    explicit TextReader(std::string text) : text_(std::move(text)) {}

    bool AtEnd() const { return at_ == text_.size(); }
    std::size_t Position() const { return at_; }

    bool Literal(const std::string& s) {
        if (text_.compare(at_, s.size(), s) != 0) {
            return false;
        }
        at_ += s.size();
        return true;
    }

    // A decimal number without sign, at least `width` digits: zero-padded to that width,
    // with no leading zero beyond it.
    bool Number(int* value, std::size_t width = 1) {
        const std::size_t start = at_;
        int v = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - start < 9) {
            v = v * 10 + (text_[at_++] - '0');
        }
        const std::size_t digits = at_ - start;
        const bool padded = digits == width || (digits > width && text_[start] != '0');
        *value = v;
        return digits > 0 && padded;
    }

    // The rest up to `end` (which is consumed), or false when there is none.
    bool Until(const std::string& end, std::string* part) {
        const std::size_t k = text_.find(end, at_);
        if (k == std::string::npos) {
            return false;
        }
        *part = text_.substr(at_, k - at_);
        at_ = k + end.size();
        return true;
    }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

// The text cut at each `eol`; the text must end with one, and no other line break
// may appear inside a line.
inline bool SplitLines(const std::string& text, const std::string& eol,
                       std::vector<std::string>* lines) {
    lines->clear();
    TextReader reader(text);
    std::string line;
    while (!reader.AtEnd()) {
        if (!reader.Until(eol, &line) || line.find_first_of("\r\n") != std::string::npos) {
            return false;
        }
        lines->push_back(line);
    }
    return true;
}

}  // namespace permatool_fuzz
