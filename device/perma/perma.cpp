#include "perma.h"

#include "backup_access.h"

using perma_detail::BackupLoad;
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

// Sum of data bytes 0..907 modulo 256, in ascending order.
inline std::uint8_t DataSum() noexcept {
    std::uint8_t sum = 0;
    for (int offset = 0; offset < CPerma::kChecksum; ++offset) {
        sum = static_cast<std::uint8_t>(sum + BackupLoad(offset));
    }
    return sum;
}

}  // namespace

void CPerma::WriteByte(int offset, int value) noexcept {
    if (static_cast<unsigned>(offset) > kLastByte) {
        return;
    }
    const int sum = BackupLoad(kChecksum);
    const int old = BackupLoad(offset);
    const std::uint8_t data = static_cast<std::uint8_t>(value);
    BackupStore(offset, data);
    BackupStore(kChecksum, static_cast<std::uint8_t>(sum - old + data));
}

void CPerma::WriteWord(int offset, int value) noexcept {
    if (static_cast<unsigned>(offset) > kLastWord) {
        return;
    }
    const int sum = BackupLoad(kChecksum);
    const int oldLo = BackupLoad(offset);
    const int oldHi = BackupLoad(offset + 1);
    // Shift as unsigned: the same bits 8..15 as an arithmetic shift, without relying on it.
    const std::uint8_t lo = static_cast<std::uint8_t>(value);
    const std::uint8_t hi = static_cast<std::uint8_t>(static_cast<unsigned>(value) >> 8);
    BackupStore(offset, lo);
    BackupStore(offset + 1, hi);
    BackupStore(kChecksum, static_cast<std::uint8_t>(sum - oldLo - oldHi + lo + hi));
}

int CPerma::ReadWord(int offset) noexcept {
    if (static_cast<unsigned>(offset) > kLastWord) {
        return 0;
    }
    return BackupLoad(offset) + 256 * BackupLoad(offset + 1);
}

int CPerma::BadChecksum() noexcept {
    const std::uint8_t sum = DataSum();
    return sum != BackupLoad(kChecksum) ? 1 : 0;
}

void CPerma::UpdateChecksum() noexcept {
    BackupStore(kChecksum, DataSum());
}

int CPerma::ReadSetting(int offset) noexcept {
    const SettingRange& range = kSettingRange[offset];
    const int b = BackupLoad(range.offset);
    if (b <= range.lo) {
        return range.lo;
    }
    if (b >= range.hi) {
        return range.hi;
    }
    return b;
}

int CPerma::ReadRecordByte(int i, int field) noexcept {
    const int offset = RecordOffset(i, field);
    return offset < 0 ? 0 : BackupLoad(offset);
}

// clang-format off
int CPerma::ReadHypsoSel() noexcept        { return ReadSetting(kHypsoSel); }
int CPerma::ReadSinkThresholdCm() noexcept { return ReadSetting(kSinkThresholdCm); }
int CPerma::ReadWindowSecs() noexcept      { return ReadSetting(kWindowSecs); }
int CPerma::ReadCurInx() noexcept          { return ReadSetting(kCurInx); }
int CPerma::ReadKLPFC() noexcept           { return ReadSetting(kKLPFC); }

void CPerma::WriteHypsoSel(int value) noexcept        { WriteByte(kHypsoSel, value); }
void CPerma::WriteSinkThresholdCm(int value) noexcept { WriteByte(kSinkThresholdCm, value); }
void CPerma::WriteWindowSecs(int value) noexcept      { WriteByte(kWindowSecs, value); }
void CPerma::WriteCurInx(int value) noexcept          { WriteByte(kCurInx, value); }
void CPerma::WriteKLPFC(int value) noexcept           { WriteByte(kKLPFC, value); }

int CPerma::ReadYear(int i) noexcept       { return ReadRecordByte(i, kYear); }
int CPerma::ReadMon(int i) noexcept        { return ReadRecordByte(i, kMon); }
int CPerma::ReadDom(int i) noexcept        { return ReadRecordByte(i, kDom); }
int CPerma::ReadFHrs(int i) noexcept       { return ReadRecordByte(i, kFHrs); }
int CPerma::ReadFMin(int i) noexcept       { return ReadRecordByte(i, kFMin); }
int CPerma::ReadFSec(int i) noexcept       { return ReadRecordByte(i, kFSec); }
int CPerma::ReadLHr(int i) noexcept        { return ReadRecordByte(i, kLHr); }
int CPerma::ReadLMin(int i) noexcept       { return ReadRecordByte(i, kLMin); }
int CPerma::ReadLaunchAltM(int i) noexcept { return ReadWord(RecordOffset(i, kLaunchAltM)); }
int CPerma::ReadMaxAltM(int i) noexcept    { return ReadWord(RecordOffset(i, kMaxAltM)); }
int CPerma::ReadLZAltM(int i) noexcept     { return ReadWord(RecordOffset(i, kLZAltM)); }
int CPerma::ReadMaxCRCm(int i) noexcept    { return ReadWord(RecordOffset(i, kMaxCRCm)); }
int CPerma::ReadMaxSRCm(int i) noexcept    { return ReadWord(RecordOffset(i, kMaxSRCm)); }

// An index outside 0..49 gives offset -1, which the primitives drop.
void CPerma::WriteYear(int i, int value) noexcept       { WriteByte(RecordOffset(i, kYear), value); }
void CPerma::WriteMon(int i, int value) noexcept        { WriteByte(RecordOffset(i, kMon), value); }
void CPerma::WriteDom(int i, int value) noexcept        { WriteByte(RecordOffset(i, kDom), value); }
void CPerma::WriteFHrs(int i, int value) noexcept       { WriteByte(RecordOffset(i, kFHrs), value); }
void CPerma::WriteFMin(int i, int value) noexcept       { WriteByte(RecordOffset(i, kFMin), value); }
void CPerma::WriteFSec(int i, int value) noexcept       { WriteByte(RecordOffset(i, kFSec), value); }
void CPerma::WriteLHr(int i, int value) noexcept        { WriteByte(RecordOffset(i, kLHr), value); }
void CPerma::WriteLMin(int i, int value) noexcept       { WriteByte(RecordOffset(i, kLMin), value); }
void CPerma::WriteLaunchAltM(int i, int value) noexcept { WriteWord(RecordOffset(i, kLaunchAltM), value); }
void CPerma::WriteMaxAltM(int i, int value) noexcept    { WriteWord(RecordOffset(i, kMaxAltM), value); }
void CPerma::WriteLZAltM(int i, int value) noexcept     { WriteWord(RecordOffset(i, kLZAltM), value); }
void CPerma::WriteMaxCRCm(int i, int value) noexcept    { WriteWord(RecordOffset(i, kMaxCRCm), value); }
void CPerma::WriteMaxSRCm(int i, int value) noexcept    { WriteWord(RecordOffset(i, kMaxSRCm), value); }
// clang-format on

void CPerma::WriteDefaults() noexcept {
    // Plain stores, checksum byte included: an all-zero image is consistent, and each
    // checksum-keeping write below keeps it so.
    for (int offset = 0; offset < kImageSize; ++offset) {
        BackupStore(offset, 0);
    }
    WriteHypsoSel(20);  // the table of the nominal sea-level pressure
    WriteWindowSecs(1);
    WriteKLPFC(8);
    WriteSinkThresholdCm(250);
    WriteCurInx(0);
    mSpare = 0;
    for (int i = 0; i < kRecordCount; ++i) {
        WriteLaunchAltM(i, 0);
        WriteMaxAltM(i, 0);
        WriteLZAltM(i, 0);
        WriteMaxSRCm(i, 0);
        WriteMaxCRCm(i, 0);
        WriteFHrs(i, 0);
        WriteFMin(i, 0);
        WriteFSec(i, 0);
        WriteDom(i, 1);
        WriteMon(i, 1);
        WriteYear(i, 0);
        WriteLHr(i, 0);
        WriteLMin(i, 0);
    }
}
