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

class CPerma {
  public:
    // Image layout (image offsets).
    static constexpr int kHypsoSel = 0;         // selected altitude table
    static constexpr int kSinkThresholdCm = 1;  // sink threshold, cm/s
    static constexpr int kWindowSecs = 2;       // time window, seconds
    static constexpr int kCurInx = 3;           // current flight log record
    static constexpr int kKLPFC = 4;            // low-pass filter constant
    static constexpr int kReserved = 5;         // 5..7: no accessor; counted in the checksum
    static constexpr int kRecordBase = 8;       // record i: kRecordBase + kRecordSize * i
    static constexpr int kRecordSize = 18;
    static constexpr int kRecordCount = 50;
    static constexpr int kChecksum = 908;  // sum of bytes 0..907 modulo 256
    static constexpr int kImageSize = 909;

    // Field offsets within a flight log record; words are little-endian.
    static constexpr int kYear = 0;
    static constexpr int kMon = 1;
    static constexpr int kDom = 2;
    static constexpr int kFHrs = 3;  // flight duration
    static constexpr int kFMin = 4;
    static constexpr int kFSec = 5;
    static constexpr int kLHr = 6;  // logged time of day
    static constexpr int kLMin = 7;
    static constexpr int kLaunchAltM = 8;
    static constexpr int kMaxAltM = 10;
    static constexpr int kLZAltM = 12;
    static constexpr int kMaxCRCm = 14;
    static constexpr int kMaxSRCm = 16;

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

    // Settings: reads force the stored byte into the read range; writes store it unclamped.
    int ReadHypsoSel() noexcept;         // 0..39
    int ReadSinkThresholdCm() noexcept;  // 50..250
    int ReadWindowSecs() noexcept;       // 1..8
    int ReadCurInx() noexcept;           // 0..49
    int ReadKLPFC() noexcept;            // 1..16
    void WriteHypsoSel(int value) noexcept;
    void WriteSinkThresholdCm(int value) noexcept;
    void WriteWindowSecs(int value) noexcept;
    void WriteCurInx(int value) noexcept;
    void WriteKLPFC(int value) noexcept;

    // Flight log record i (0..49). An index outside that range changes no byte and reads 0.
    int ReadYear(int i) noexcept;
    int ReadMon(int i) noexcept;
    int ReadDom(int i) noexcept;
    int ReadFHrs(int i) noexcept;
    int ReadFMin(int i) noexcept;
    int ReadFSec(int i) noexcept;
    int ReadLHr(int i) noexcept;
    int ReadLMin(int i) noexcept;
    int ReadLaunchAltM(int i) noexcept;
    int ReadMaxAltM(int i) noexcept;
    int ReadLZAltM(int i) noexcept;
    int ReadMaxCRCm(int i) noexcept;
    int ReadMaxSRCm(int i) noexcept;
    void WriteYear(int i, int value) noexcept;
    void WriteMon(int i, int value) noexcept;
    void WriteDom(int i, int value) noexcept;
    void WriteFHrs(int i, int value) noexcept;
    void WriteFMin(int i, int value) noexcept;
    void WriteFSec(int i, int value) noexcept;
    void WriteLHr(int i, int value) noexcept;
    void WriteLMin(int i, int value) noexcept;
    void WriteLaunchAltM(int i, int value) noexcept;
    void WriteMaxAltM(int i, int value) noexcept;
    void WriteLZAltM(int i, int value) noexcept;
    void WriteMaxCRCm(int i, int value) noexcept;
    void WriteMaxSRCm(int i, int value) noexcept;

    // Factory reset: zeroes the whole image, then writes every factory value.
    void WriteDefaults() noexcept;

  private:
    // Reserved word: it keeps the object the one 32-bit word that firmware allocates and
    // lays out for it, so state can come back into the object without changing its size.
    // WriteDefaults clears it; nothing in the store reads it.
    std::uint32_t mSpare;
};

static_assert(sizeof(CPerma) == 4, "CPerma holds one 32-bit member and no copy of the image");
