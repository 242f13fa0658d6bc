// What the POSIX parts of the layer share.
#pragma once

#include <sys/stat.h>

#include "file_replace.h"

namespace file_replace {

inline Error Fail(Step step, int code) {
    Error error;
    error.step = step;
    error.code = code;
    return error;
}

// Whether the caller may follow the link `link` found in the directory `dir`: the kernel's
// protected-link rule, applied whatever the system is set to.
bool MayFollowLink(const struct stat& dir, const struct stat& link, uid_t caller);

// True when `st` is the file the target read (or, for a target that did not exist, false).
bool IsTheFileRead(const Target& target, const struct stat& st);

}  // namespace file_replace
