// Test seam on the host stand-in of backup memory; only tests include this. When set, the
// tap sees every access in program order (a load with the value read, a store with the
// value about to be written). A store lands only if the tap returns true, so a test can cut
// power after any number of stores.
#pragma once

#include <cstdint>

#include "backup_memory_host.h"

namespace perma_host {

enum class BackupAccess : std::uint8_t { kLoad, kStore };
using BackupTap = bool (*)(BackupAccess access, int imageOffset, std::uint8_t value);
extern BackupTap gBackupTap;

}  // namespace perma_host
