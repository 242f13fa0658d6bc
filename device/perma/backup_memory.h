// Where the store image lives in battery-backed backup memory, and how one byte of it is
// loaded and stored. Every access is a single byte: the backup SRAM is never reached by
// halfword or word accesses.
#pragma once

#include <cstdint>

#if defined(PERMA_DEVICE)

// The image is the byte window 0x0E004004..0x0E004390 of the backup SRAM at 0x0E000000.
inline volatile std::uint8_t* BackupImage() {
    return reinterpret_cast<volatile std::uint8_t*>(std::uintptr_t{0x0E004004});
}

inline std::uint8_t BackupLoad(int imageOffset) {
    return BackupImage()[imageOffset];
}

inline void BackupStore(int imageOffset, std::uint8_t value) {
    BackupImage()[imageOffset] = value;
}

#else

// Host stand-in for the 64 KB backup SRAM; host programs load and inspect images through it.
extern std::uint8_t gBackupMemory[0x10000];

// The image sits where it does on the device, 0x4004 bytes into backup memory.
constexpr int kBackupImageStart = 0x4004;

// Test seam, host only: when set, the tap sees every access in program order (a load with
// the value read, a store with the value about to be written). A store lands only if the
// tap returns true, so a test can cut power after any number of stores.
enum class BackupAccess : std::uint8_t { kLoad, kStore };
using BackupTap = bool (*)(BackupAccess access, int imageOffset, std::uint8_t value);
extern BackupTap gBackupTap;

inline std::uint8_t BackupLoad(int imageOffset) {
    const std::uint8_t value = gBackupMemory[kBackupImageStart + imageOffset];
    if (gBackupTap != nullptr) {
        gBackupTap(BackupAccess::kLoad, imageOffset, value);
    }
    return value;
}

inline void BackupStore(int imageOffset, std::uint8_t value) {
    if (gBackupTap == nullptr || gBackupTap(BackupAccess::kStore, imageOffset, value)) {
        gBackupMemory[kBackupImageStart + imageOffset] = value;
    }
}

#endif
