// How the store reaches one byte of its image in backup memory; only the store's own
// sources include this. Every access is a single byte: the backup SRAM is never reached by
// halfword or word accesses.
#pragma once

#include <cstdint>

#include "perma_backend.h"
#include "perma_layout.h"

namespace perma_detail {

#if PERMA_BACKEND_DEVICE

// The image is the byte window 0x0E004004..0x0E004390 of the backup SRAM at 0x0E000000.
inline volatile std::uint8_t* BackupImage() noexcept {
    return reinterpret_cast<volatile std::uint8_t*>(
        std::uintptr_t{perma_layout::kBackupAddress + perma_layout::kImageStart});
}

inline std::uint8_t BackupLoad(int imageOffset) noexcept {
    return BackupImage()[imageOffset];
}

// Stores the low 8 bits of value: a byte store drops the rest, so no caller masks first.
inline void BackupStore(int imageOffset, unsigned value) noexcept {
    BackupImage()[imageOffset] = static_cast<std::uint8_t>(value);
}

// Accesses at small offsets from one place of the image. The address sits in a register the
// compiler may not fold into each access, so that every access is that register plus an
// offset, not an address of its own from the literal pool.
class BackupRun {
  public:
    explicit BackupRun(int imageOffset) noexcept
        : at_(reinterpret_cast<std::uintptr_t>(BackupImage() + imageOffset)) {
        asm("" : "+r"(at_));
    }
    std::uint8_t Load(int offset) const noexcept {
        return reinterpret_cast<volatile std::uint8_t*>(at_)[offset];
    }
    void Store(int offset, unsigned value) const noexcept {
        reinterpret_cast<volatile std::uint8_t*>(at_)[offset] = static_cast<std::uint8_t>(value);
    }
    void Advance(int bytes) noexcept { at_ += static_cast<std::uintptr_t>(bytes); }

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
    std::uint8_t Load(int offset) const noexcept { return BackupLoad(at_ + offset); }
    void Store(int offset, unsigned value) const noexcept { BackupStore(at_ + offset, value); }
    void Advance(int bytes) noexcept { at_ += bytes; }

  private:
    int at_;
};

#endif

}  // namespace perma_detail
