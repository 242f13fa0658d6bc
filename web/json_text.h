// Just enough JSON for the page's views: objects of numbers, flags, texts and nested parts.
#pragma once

#include <string>
#include <vector>

namespace json {

// `text` as a JSON string, quotes included.
std::string Quoted(const std::string& text);

std::string Array(const std::vector<std::string>& items);

class Object {
  public:
    Object& Number(const char* key, long value) { return Raw(key, std::to_string(value)); }
    Object& Flag(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
    Object& Text(const char* key, const std::string& value) { return Raw(key, Quoted(value)); }
    Object& Raw(const char* key, const std::string& json);
    std::string Done() const { return text_ + "}"; }

  private:
    std::string text_ = "{";
};

}  // namespace json
