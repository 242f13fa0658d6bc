// A descriptor closed with the object, through the system-call table.
#pragma once

#include <utility>

#include "sys_calls.h"

namespace file_replace {

// Owns at most one descriptor, which moves hand over leaving -1 behind, so that one object closes
// it through Reset.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    // Closes nothing: the caller must now close the descriptor returned, or -1 if none was held.
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1) {
        // Descriptor 0 is valid and gets closed too.
        if (fd_ >= 0) {
            Sys().close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

}  // namespace file_replace
