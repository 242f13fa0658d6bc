// Closing what a target holds: a descriptor on POSIX, a HANDLE on Windows.
#pragma once

#include <cstdint>

namespace file_replace {

void CloseTargetHandle(std::intptr_t handle);

}  // namespace file_replace
