// How the store reaches one byte of its image in backup memory; only the store's own
// sources include this. Every access is a single byte: the backup SRAM is never reached by
// halfword or word accesses.
#pragma once

#include <cstdint>

#include "perma_backend.h"

namespace perma_detail {

#if PERMA_BACKEND_DEVICE

// The image is the byte window 0x0E004004..0x0E004390 of the backup SRAM at 0x0E000000.
inline volatile std::uint8_t* BackupImage() noexcept {
    return reinterpret_cast<volatile std::uint8_t*>(std::uintptr_t{0x0E004004});
}

inline std::uint8_t BackupLoad(int imageOffset) noexcept {
    return BackupImage()[imageOffset];
}

inline void BackupStore(int imageOffset, std::uint8_t value) noexcept {
    BackupImage()[imageOffset] = value;
}

#else

// The host stand-in (backup_memory_host.cpp), where tests can watch each access.
std::uint8_t BackupLoad(int imageOffset) noexcept;
void BackupStore(int imageOffset, std::uint8_t value) noexcept;

#endif

}  // namespace perma_detail
