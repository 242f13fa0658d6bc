// Persistent store: five settings and fifty flight log records in a 909-byte image in
// battery-backed backup memory, guarded by a one-byte additive checksum.
//
// Every read goes to backup memory and every write lands there at once, data bytes first
// and the checksum byte, adjusted by difference, last. No locking: callers must not let
// two writes overlap. Nothing reports errors; damage shows up through BadChecksum.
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
    static constexpr int RecordOffset(int i, int field) {
        return static_cast<unsigned>(i) < kRecordCount ? kRecordBase + kRecordSize * i + field : -1;
    }

    // Primitives. Offsets outside 0..907 (bytes) or 0..906 (words) never reach backup
    // memory: writes do nothing and ReadWord gives 0.
    void WriteByte(int offset, int value);  // stores the low 8 bits
    void WriteWord(int offset, int value);  // stores the low 16 bits, low byte first
    int ReadWord(int offset);               // 0..65535
    int BadChecksum();                      // 1 when byte 908 does not match the data
    void UpdateChecksum();

    // Settings: reads force the stored byte into the read range; writes store it unclamped.
    int ReadHypsoSel();         // 0..39
    int ReadSinkThresholdCm();  // 50..250
    int ReadWindowSecs();       // 1..8
    int ReadCurInx();           // 0..49
    int ReadKLPFC();            // 1..16
    void WriteHypsoSel(int value);
    void WriteSinkThresholdCm(int value);
    void WriteWindowSecs(int value);
    void WriteCurInx(int value);
    void WriteKLPFC(int value);

    // Flight log record i (0..49). An index outside that range changes no byte and reads 0.
    int ReadYear(int i);
    int ReadMon(int i);
    int ReadDom(int i);
    int ReadFHrs(int i);
    int ReadFMin(int i);
    int ReadFSec(int i);
    int ReadLHr(int i);
    int ReadLMin(int i);
    int ReadLaunchAltM(int i);
    int ReadMaxAltM(int i);
    int ReadLZAltM(int i);
    int ReadMaxCRCm(int i);
    int ReadMaxSRCm(int i);
    void WriteYear(int i, int value);
    void WriteMon(int i, int value);
    void WriteDom(int i, int value);
    void WriteFHrs(int i, int value);
    void WriteFMin(int i, int value);
    void WriteFSec(int i, int value);
    void WriteLHr(int i, int value);
    void WriteLMin(int i, int value);
    void WriteLaunchAltM(int i, int value);
    void WriteMaxAltM(int i, int value);
    void WriteLZAltM(int i, int value);
    void WriteMaxCRCm(int i, int value);
    void WriteMaxSRCm(int i, int value);

    // Factory reset: zeroes the whole image, then writes every factory value.
    void WriteDefaults();

  private:
    int ReadSetting(int offset);
    int ReadRecordByte(int i, int field);

    // Reserved word: it keeps the object the one 32-bit word that firmware allocates and
    // lays out for it, so state can come back into the object without changing its size.
    // WriteDefaults clears it; nothing in the store reads it.
    std::uint32_t mSpare;
};

static_assert(sizeof(CPerma) == 4, "CPerma holds one 32-bit member and no copy of the image");
