// The host stand-in of backup memory. On the handheld this source compiles to nothing, so
// a firmware that builds every source of the store still gets the real backup memory.
#include "perma_backend.h"

#if !PERMA_BACKEND_DEVICE

#include "backup_access.h"
#include "backup_memory_host.h"
#include "backup_tap.h"

std::uint8_t gBackupMemory[PERMA_BACKUP_SIZE];

namespace perma_host {
BackupTap gBackupTap = nullptr;
}  // namespace perma_host

namespace perma_detail {

using perma_host::BackupAccess;
using perma_host::gBackupTap;
using perma_host::kBackupImageStart;

std::uint8_t BackupLoad(int imageOffset) noexcept {
    const std::uint8_t value = gBackupMemory[kBackupImageStart + imageOffset];
    if (gBackupTap != nullptr) {
        gBackupTap(BackupAccess::kLoad, imageOffset, value);
    }
    return value;
}

void BackupStore(int imageOffset, unsigned value) noexcept {
    const auto byte = static_cast<std::uint8_t>(value);
    if (gBackupTap == nullptr || gBackupTap(BackupAccess::kStore, imageOffset, byte)) {
        gBackupMemory[kBackupImageStart + imageOffset] = byte;
    }
}

}  // namespace perma_detail

#endif
