// Persistent store: five settings and fifty flight log records in a 909-byte image in
// battery-backed backup memory, guarded by a one-byte additive checksum.
//
// Every read goes to backup memory and every write lands there at once, data bytes first
// and the checksum byte, adjusted by difference, last. No locking: callers must not let
// two writes overlap. Nothing reports errors; damage shows up through BadChecksum.
//
// A firmware includes this header only; it compiles as C++11 and later. Nothing in the
// store throws: every operation is noexcept, so no unwinding support is linked in.
#pragma once

#include <cstdint>

#include "perma_layout.h"

class CPerma {
  public:
    // Image layout (image offsets), from perma_layout.h.
    static constexpr int kReserved = perma_layout::kReservedOffset;  // 5..7: no accessor
    static constexpr int kRecordBase = perma_layout::kRecordBase;    // record i: base + size * i
    static constexpr int kRecordSize = perma_layout::kRecordSize;
    static constexpr int kRecordCount = perma_layout::kRecordCount;
    static constexpr int kChecksum = perma_layout::kChecksumOffset;  // sum of the data bytes
    static constexpr int kImageSize = perma_layout::kImageSize;

    // Each setting's image offset and each record field's offset within its record, named
    // as the field: kHypsoSel, kMaxAltM. Words are little-endian.
#define PERMA_H_OFFSET(name, offset, widthBytes, lo, hi, factory, unit, content) \
    static constexpr int k##name = offset;
    PERMA_SETTINGS(PERMA_H_OFFSET)
    PERMA_RECORD_FIELDS(PERMA_H_OFFSET)
#undef PERMA_H_OFFSET

    // Image offset of a field of record i, or -1 when i is outside 0..49.
    static constexpr int RecordOffset(int i, int field) noexcept {
        return static_cast<unsigned>(i) < kRecordCount ? kRecordBase + kRecordSize * i + field : -1;
    }

    // Primitives. Offsets outside 0..907 (bytes) or 0..906 (words) never reach backup
    // memory: writes do nothing and ReadWord gives 0.
    void WriteByte(int offset, int value) noexcept;  // stores the low 8 bits
    void WriteWord(int offset, int value) noexcept;  // stores the low 16 bits, low byte first
    int ReadWord(int offset) noexcept;               // 0..65535
    int BadChecksum() noexcept;                      // 1 when byte 908 does not match the data
    void UpdateChecksum() noexcept;

    // Settings, one pair a row of PERMA_SETTINGS: ReadHypsoSel(), WriteHypsoSel(value).
    // Reads force the stored byte into the read range; writes store it unclamped.
#define PERMA_H_SETTING(name, offset, widthBytes, lo, hi, factory, unit, content) \
    int Read##name() noexcept;                                                    \
    void Write##name(int value) noexcept;
    PERMA_SETTINGS(PERMA_H_SETTING)
#undef PERMA_H_SETTING

    // Flight log record i (0..49), one pair a row of PERMA_RECORD_FIELDS: ReadMaxAltM(i),
    // WriteMaxAltM(i, value). An index outside that range changes no byte and reads 0.
#define PERMA_H_FIELD(name, offset, widthBytes, lo, hi, factory, unit, content) \
    int Read##name(int i) noexcept;                                             \
    void Write##name(int i, int value) noexcept;
    PERMA_RECORD_FIELDS(PERMA_H_FIELD)
#undef PERMA_H_FIELD

    // Factory reset: zeroes the whole image, then writes every factory value.
    void WriteDefaults() noexcept;

  private:
    // Reserved word: it keeps the object the one 32-bit word that firmware allocates and
    // lays out for it, so state can come back into the object without changing its size.
    // WriteDefaults clears it; nothing in the store reads it.
    std::uint32_t mSpare;
};

static_assert(sizeof(CPerma) == 4, "CPerma holds one 32-bit member and no copy of the image");
