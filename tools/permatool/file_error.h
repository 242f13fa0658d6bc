// A failure to read or replace the file, as one line for the user.
#pragma once

#include <stdexcept>
#include <string>

#include "display_path.h"

namespace permatool {

class FileError : public std::runtime_error {
  public:
    // What was left behind when the failure came part-way through a replace.
    enum class Left {
        kNothingWritten,  // every file is as it was
        kPartlyReplaced,  // FILE is as it was; the message says what became of FILE.bak
    };

    FileError(const std::string& path, const std::string& reason, Left left = Left::kNothingWritten)
        : std::runtime_error(DisplayPath(path) + ": " + reason), left_(left) {}

    Left left() const { return left_; }

  private:
    Left left_;
};

}  // namespace permatool
