// A target's lifetime: what it holds open is closed with it.
#include <cstring>

#include "file_replace.h"
#include "platform.h"

namespace file_replace {
namespace {

void Close(std::intptr_t* handle) {
    if (*handle != Target::kNone) {
        CloseHandleOf(*handle);
        *handle = Target::kNone;
    }
}

}  // namespace

Target::~Target() {
    Close(&file);
    for (std::intptr_t& lock : locks) {
        Close(&lock);
    }
    Close(&dir);
}

Target::Target(Target&& other) noexcept {
    *this = static_cast<Target&&>(other);
}

Target& Target::operator=(Target&& other) noexcept {
    if (this != &other) {
        Target dropped;  // takes what this held, and closes it
        std::memcpy(static_cast<void*>(&dropped), this, sizeof *this);
        std::memcpy(static_cast<void*>(this), &other, sizeof *this);
        other.file = other.dir = kNone;
        for (std::intptr_t& lock : other.locks) {
            lock = kNone;
        }
    }
    return *this;
}

}  // namespace file_replace
