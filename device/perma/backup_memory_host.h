// Host stand-in for the handheld's 64 KiB backup SRAM, for host programs and tests: they
// load, inspect and save images through it. A firmware never includes this.
// Includable from C as well, for gBackupMemory.
#pragma once

#include <stdint.h>

#include "perma_backend.h"
#include "perma_layout.h"

#if PERMA_BACKEND_DEVICE
#error "backup_memory_host.h is the host stand-in; the handheld's backup memory is the real SRAM"
#endif

// The whole of backup memory; the store's image is PERMA_IMAGE_START bytes into it.
#ifdef __cplusplus
extern "C" {
#endif
extern uint8_t gBackupMemory[PERMA_BACKUP_SIZE];
#ifdef __cplusplus
}

namespace perma_host {

constexpr int kBackupSize = sizeof gBackupMemory;

// The image sits where it does on the device.
constexpr int kBackupImageStart = perma_layout::kImageStart;

}  // namespace perma_host
#endif
