#include "perma.h"

#include "backup_access.h"

using perma_detail::BackupLoad;
using perma_detail::BackupRun;
using perma_detail::BackupStore;

// Definitions of the layout constants for firmware built as C++11 or C++14, where a
// constant bound to a reference (std::min, say) needs one; from C++17 on they are implicit.
constexpr int CPerma::kHypsoSel;
constexpr int CPerma::kSinkThresholdCm;
constexpr int CPerma::kWindowSecs;
constexpr int CPerma::kCurInx;
constexpr int CPerma::kKLPFC;
constexpr int CPerma::kReserved;
constexpr int CPerma::kRecordBase;
constexpr int CPerma::kRecordSize;
constexpr int CPerma::kRecordCount;
constexpr int CPerma::kChecksum;
constexpr int CPerma::kImageSize;
constexpr int CPerma::kYear;
constexpr int CPerma::kMon;
constexpr int CPerma::kDom;
constexpr int CPerma::kFHrs;
constexpr int CPerma::kFMin;
constexpr int CPerma::kFSec;
constexpr int CPerma::kLHr;
constexpr int CPerma::kLMin;
constexpr int CPerma::kLaunchAltM;
constexpr int CPerma::kMaxAltM;
constexpr int CPerma::kLZAltM;
constexpr int CPerma::kMaxCRCm;
constexpr int CPerma::kMaxSRCm;

namespace {

// The helpers below are the bodies of the public operations. Each operation has them
// inlined, so that a firmware links exactly the operations it calls and no call between
// them: the store's code on the handheld is what its callers use.
#define PERMA_INLINE __attribute__((always_inline)) inline

constexpr int kLastByte = CPerma::kChecksum - 1;  // last data byte
constexpr int kLastWord = CPerma::kChecksum - 2;  // a word must end before the checksum

// Read range of each setting, indexed by its image offset.
struct SettingRange {
    std::uint8_t offset, lo, hi;
};
constexpr SettingRange kSettingRange[] = {
    {CPerma::kHypsoSel, 0, 39},  // one of the 40 altitude tables
    {CPerma::kSinkThresholdCm, 50, 250},
    {CPerma::kWindowSecs, 1, 8},
    {CPerma::kCurInx, 0, CPerma::kRecordCount - 1},
    {CPerma::kKLPFC, 1, 16},
};

// One expression, so that the library's sources stay C++11 as well.
constexpr bool RangesIndexedByOffset(int k) {
    return k == CPerma::kReserved
               ? sizeof kSettingRange / sizeof kSettingRange[0] == CPerma::kReserved
               : kSettingRange[k].offset == k && RangesIndexedByOffset(k + 1);
}
static_assert(RangesIndexedByOffset(0), "one range per setting, in offset order");

// Sum of data bytes 0..907 modulo 256, each read once in ascending order: a full-width sum
// truncated once, four bytes a pass, so that the loop costs one branch per four loads.
constexpr int kBytesPerPass = 4;
static_assert(CPerma::kChecksum % kBytesPerPass == 0, "the data bytes are whole passes");

PERMA_INLINE std::uint8_t DataSum() noexcept {
    unsigned sum = 0;
    for (int offset = 0; offset < CPerma::kChecksum; offset += kBytesPerPass) {
        sum += BackupLoad(offset);
        sum += BackupLoad(offset + 1);
        sum += BackupLoad(offset + 2);
        sum += BackupLoad(offset + 3);
    }
    return static_cast<std::uint8_t>(sum);
}

// The checksum moves by the difference of the data. A store keeps the low 8 bits of what it
// is given, and the low byte and bits 8..15 of a value count the same modulo 256 as the
// bytes stored, so nothing is masked.
PERMA_INLINE void WriteByteAt(int offset, int value) noexcept {
    const unsigned sum = BackupLoad(CPerma::kChecksum);
    const unsigned old = BackupLoad(offset);
    const unsigned data = static_cast<unsigned>(value);
    BackupStore(offset, data);
    BackupStore(CPerma::kChecksum, sum - old + data);
}

PERMA_INLINE void WriteWordAt(int offset, int value) noexcept {
    const BackupRun word(offset);
    const unsigned sum = BackupLoad(CPerma::kChecksum);
    const unsigned oldLo = word.Load(0);
    const unsigned oldHi = word.Load(1);
    // Shift as unsigned: the same bits 8..15 as an arithmetic shift, without relying on it.
    const unsigned lo = static_cast<unsigned>(value);
    const unsigned hi = lo >> 8;
    word.Store(0, lo);
    word.Store(1, hi);
    BackupStore(CPerma::kChecksum, sum - oldLo - oldHi + lo + hi);
}

PERMA_INLINE int ReadWordAt(int offset) noexcept {
    return BackupLoad(offset) + 256 * BackupLoad(offset + 1);
}

PERMA_INLINE int ReadSettingAt(int offset) noexcept {
    const int lo = kSettingRange[offset].lo;
    const int hi = kSettingRange[offset].hi;
    const int b = BackupLoad(offset);
    if (b <= lo) {
        return lo;
    }
    if (b >= hi) {
        return hi;
    }
    return b;
}

// Record i's field; false for an index outside 0..49, tested before the offset is formed so
// that no index wraps round into the image.
PERMA_INLINE bool FieldAt(int i, int field, int& offset) noexcept {
    if (static_cast<unsigned>(i) >= CPerma::kRecordCount) {
        return false;
    }
    offset = CPerma::kRecordBase + CPerma::kRecordSize * i + field;
    return true;
}

PERMA_INLINE int ReadRecordByte(int i, int field) noexcept {
    int offset = 0;
    return FieldAt(i, field, offset) ? BackupLoad(offset) : 0;
}

PERMA_INLINE int ReadRecordWord(int i, int field) noexcept {
    int offset = 0;
    return FieldAt(i, field, offset) ? ReadWordAt(offset) : 0;
}

PERMA_INLINE void WriteRecordByte(int i, int field, int value) noexcept {
    int offset = 0;
    if (FieldAt(i, field, offset)) {
        WriteByteAt(offset, value);
    }
}

PERMA_INLINE void WriteRecordWord(int i, int field, int value) noexcept {
    int offset = 0;
    if (FieldAt(i, field, offset)) {
        WriteWordAt(offset, value);
    }
}

// The factory reset's writes land on a zeroed image, each field once: the old bytes are 0
// and the checksum is the sum of the factory values written so far. So a write's stores are
// known without loading anything: its data bytes, then that running sum.
PERMA_INLINE void FactoryByte(const BackupRun& at, int offset, unsigned value,
                              const BackupRun& checksum, std::uint8_t& sum) noexcept {
    at.Store(offset, value);
    sum = static_cast<std::uint8_t>(sum + value);
    checksum.Store(0, sum);
}

PERMA_INLINE void FactoryZeroWord(const BackupRun& at, int offset, const BackupRun& checksum,
                                  std::uint8_t sum) noexcept {
    at.Store(offset, 0);
    at.Store(offset + 1, 0);
    checksum.Store(0, sum);
}

}  // namespace

void CPerma::WriteByte(int offset, int value) noexcept {
    if (static_cast<unsigned>(offset) <= kLastByte) {
        WriteByteAt(offset, value);
    }
}

void CPerma::WriteWord(int offset, int value) noexcept {
    if (static_cast<unsigned>(offset) <= kLastWord) {
        WriteWordAt(offset, value);
    }
}

int CPerma::ReadWord(int offset) noexcept {
    return static_cast<unsigned>(offset) <= kLastWord ? ReadWordAt(offset) : 0;
}

int CPerma::BadChecksum() noexcept {
    const std::uint8_t sum = DataSum();
    return sum != BackupLoad(kChecksum) ? 1 : 0;
}

void CPerma::UpdateChecksum() noexcept {
    BackupStore(kChecksum, DataSum());
}

// clang-format off
int CPerma::ReadHypsoSel() noexcept        { return ReadSettingAt(kHypsoSel); }
int CPerma::ReadSinkThresholdCm() noexcept { return ReadSettingAt(kSinkThresholdCm); }
int CPerma::ReadWindowSecs() noexcept      { return ReadSettingAt(kWindowSecs); }
int CPerma::ReadCurInx() noexcept          { return ReadSettingAt(kCurInx); }
int CPerma::ReadKLPFC() noexcept           { return ReadSettingAt(kKLPFC); }

void CPerma::WriteHypsoSel(int value) noexcept        { WriteByteAt(kHypsoSel, value); }
void CPerma::WriteSinkThresholdCm(int value) noexcept { WriteByteAt(kSinkThresholdCm, value); }
void CPerma::WriteWindowSecs(int value) noexcept      { WriteByteAt(kWindowSecs, value); }
void CPerma::WriteCurInx(int value) noexcept          { WriteByteAt(kCurInx, value); }
void CPerma::WriteKLPFC(int value) noexcept           { WriteByteAt(kKLPFC, value); }

int CPerma::ReadYear(int i) noexcept       { return ReadRecordByte(i, kYear); }
int CPerma::ReadMon(int i) noexcept        { return ReadRecordByte(i, kMon); }
int CPerma::ReadDom(int i) noexcept        { return ReadRecordByte(i, kDom); }
int CPerma::ReadFHrs(int i) noexcept       { return ReadRecordByte(i, kFHrs); }
int CPerma::ReadFMin(int i) noexcept       { return ReadRecordByte(i, kFMin); }
int CPerma::ReadFSec(int i) noexcept       { return ReadRecordByte(i, kFSec); }
int CPerma::ReadLHr(int i) noexcept        { return ReadRecordByte(i, kLHr); }
int CPerma::ReadLMin(int i) noexcept       { return ReadRecordByte(i, kLMin); }
int CPerma::ReadLaunchAltM(int i) noexcept { return ReadRecordWord(i, kLaunchAltM); }
int CPerma::ReadMaxAltM(int i) noexcept    { return ReadRecordWord(i, kMaxAltM); }
int CPerma::ReadLZAltM(int i) noexcept     { return ReadRecordWord(i, kLZAltM); }
int CPerma::ReadMaxCRCm(int i) noexcept    { return ReadRecordWord(i, kMaxCRCm); }
int CPerma::ReadMaxSRCm(int i) noexcept    { return ReadRecordWord(i, kMaxSRCm); }

void CPerma::WriteYear(int i, int value) noexcept       { WriteRecordByte(i, kYear, value); }
void CPerma::WriteMon(int i, int value) noexcept        { WriteRecordByte(i, kMon, value); }
void CPerma::WriteDom(int i, int value) noexcept        { WriteRecordByte(i, kDom, value); }
void CPerma::WriteFHrs(int i, int value) noexcept       { WriteRecordByte(i, kFHrs, value); }
void CPerma::WriteFMin(int i, int value) noexcept       { WriteRecordByte(i, kFMin, value); }
void CPerma::WriteFSec(int i, int value) noexcept       { WriteRecordByte(i, kFSec, value); }
void CPerma::WriteLHr(int i, int value) noexcept        { WriteRecordByte(i, kLHr, value); }
void CPerma::WriteLMin(int i, int value) noexcept       { WriteRecordByte(i, kLMin, value); }
void CPerma::WriteLaunchAltM(int i, int value) noexcept { WriteRecordWord(i, kLaunchAltM, value); }
void CPerma::WriteMaxAltM(int i, int value) noexcept    { WriteRecordWord(i, kMaxAltM, value); }
void CPerma::WriteLZAltM(int i, int value) noexcept     { WriteRecordWord(i, kLZAltM, value); }
void CPerma::WriteMaxCRCm(int i, int value) noexcept    { WriteRecordWord(i, kMaxCRCm, value); }
void CPerma::WriteMaxSRCm(int i, int value) noexcept    { WriteRecordWord(i, kMaxSRCm, value); }
// clang-format on

// The stores of the checksum-keeping writes, value for value and in their order, without
// calling them: see FactoryByte.
void CPerma::WriteDefaults() noexcept {
    // Plain stores, checksum byte included: an all-zero image is consistent.
    for (int offset = 0; offset < kChecksum; offset += kBytesPerPass) {
        BackupStore(offset, 0);
        BackupStore(offset + 1, 0);
        BackupStore(offset + 2, 0);
        BackupStore(offset + 3, 0);
    }
    BackupStore(kChecksum, 0);

    const BackupRun image(0);
    const BackupRun checksum(kChecksum);
    // The checksum so far, a byte as stored (the compiler then ends the record loop on it).
    std::uint8_t sum = 0;
    // Table 20: the nominal sea-level pressure.
    FactoryByte(image, kHypsoSel, 20, checksum, sum);
    FactoryByte(image, kWindowSecs, 1, checksum, sum);
    FactoryByte(image, kKLPFC, 8, checksum, sum);
    FactoryByte(image, kSinkThresholdCm, 250, checksum, sum);
    FactoryByte(image, kCurInx, 0, checksum, sum);
    mSpare = 0;
    BackupRun record(kRecordBase);
    for (int i = 0; i < kRecordCount; ++i, record.Advance(kRecordSize)) {
        FactoryZeroWord(record, kLaunchAltM, checksum, sum);
        FactoryZeroWord(record, kMaxAltM, checksum, sum);
        FactoryZeroWord(record, kLZAltM, checksum, sum);
        FactoryZeroWord(record, kMaxSRCm, checksum, sum);
        FactoryZeroWord(record, kMaxCRCm, checksum, sum);
        FactoryByte(record, kFHrs, 0, checksum, sum);
        FactoryByte(record, kFMin, 0, checksum, sum);
        FactoryByte(record, kFSec, 0, checksum, sum);
        FactoryByte(record, kDom, 1, checksum, sum);
        FactoryByte(record, kMon, 1, checksum, sum);
        FactoryByte(record, kYear, 0, checksum, sum);
        FactoryByte(record, kLHr, 0, checksum, sum);
        FactoryByte(record, kLMin, 0, checksum, sum);
    }
}
