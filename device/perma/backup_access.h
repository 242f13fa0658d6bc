// How the store reaches one byte of its image in backup memory; only the store's own
// sources include this. Every access is a single byte: the backup SRAM is never reached by
// halfword or word accesses.
#pragma once

#include <cstdint>

#include "perma_backend.h"
#include "perma_layout.h"

// The store's helpers and accesses are inlined into each public operation, so that a firmware
// links exactly the operations it calls and no call between them (at -Os the compiler would
// otherwise call a store out of line).
#define PERMA_INLINE __attribute__((always_inline)) inline

namespace perma_detail {

#if PERMA_BACKEND_DEVICE

// The image is the byte window 0x0E004004..0x0E004390 of the backup SRAM at 0x0E000000.
constexpr std::uintptr_t kImageAddress{perma_layout::kBackupAddress + perma_layout::kImageStart};

// Loads are volatile: each one happens, once, as a byte load where the code has it.
PERMA_INLINE std::uint8_t LoadAt(std::uintptr_t at) noexcept {
    return *reinterpret_cast<volatile const std::uint8_t*>(at);
}

// A store is a plain byte store between two compiler barriers, which is what keeps it in
// place: after the loads before it, before the stores after it (the checksum byte last), made
// once and never merged with its neighbour into a halfword or word store. A volatile store
// would keep that too, but costs a zero-extension of the value before each strb.
PERMA_INLINE void StoreAt(std::uintptr_t at, unsigned value) noexcept {
    asm volatile("" ::: "memory");
    *reinterpret_cast<std::uint8_t*>(at) = static_cast<std::uint8_t>(value);
    asm volatile("" ::: "memory");
}

PERMA_INLINE std::uint8_t BackupLoad(int imageOffset) noexcept {
    return LoadAt(kImageAddress + static_cast<std::uintptr_t>(imageOffset));
}

// Stores the low 8 bits of value: a byte store drops the rest, so no caller masks first.
PERMA_INLINE void BackupStore(int imageOffset, unsigned value) noexcept {
    StoreAt(kImageAddress + static_cast<std::uintptr_t>(imageOffset), value);
}

// Accesses at small offsets from one place of the image. The address sits in a register the
// compiler may not fold into each access, so that every access is that register plus an
// offset, not an address of its own from the literal pool.
class BackupRun {
  public:
    explicit BackupRun(int imageOffset) noexcept
        : at_(kImageAddress + static_cast<std::uintptr_t>(imageOffset)) {
        asm("" : "+r"(at_));
    }
    // A place `bytes` on from another: that register plus a constant, no address of its own.
    BackupRun(const BackupRun& from, int bytes) noexcept
        : at_(from.at_ + static_cast<std::uintptr_t>(bytes)) {}
    PERMA_INLINE std::uint8_t Load(int offset) const noexcept {
        return LoadAt(at_ + static_cast<std::uintptr_t>(offset));
    }
    PERMA_INLINE void Store(int offset, unsigned value) const noexcept {
        StoreAt(at_ + static_cast<std::uintptr_t>(offset), value);
    }
    PERMA_INLINE void Advance(int bytes) noexcept { at_ += static_cast<std::uintptr_t>(bytes); }

  private:
    std::uintptr_t at_;
};

#else

// The host stand-in (backup_memory_host.cpp), where tests can watch each access.
std::uint8_t BackupLoad(int imageOffset) noexcept;
void BackupStore(int imageOffset, unsigned value) noexcept;  // the low 8 bits

class BackupRun {
  public:
    explicit BackupRun(int imageOffset) noexcept : at_(imageOffset) {}
    BackupRun(const BackupRun& from, int bytes) noexcept : at_(from.at_ + bytes) {}
    std::uint8_t Load(int offset) const noexcept { return BackupLoad(at_ + offset); }
    void Store(int offset, unsigned value) const noexcept { BackupStore(at_ + offset, value); }
    void Advance(int bytes) noexcept { at_ += bytes; }

  private:
    int at_;
};

#endif

}  // namespace perma_detail
