#include "perma.h"

#include "backup_access.h"

using perma_detail::BackupLoad;
using perma_detail::BackupRun;
using perma_detail::BackupStore;

// Definitions of the layout constants for firmware built as C++11 or C++14, where a
// constant bound to a reference (std::min, say) needs one; from C++17 on they are implicit.
constexpr int CPerma::kReserved;
constexpr int CPerma::kRecordBase;
constexpr int CPerma::kRecordSize;
constexpr int CPerma::kRecordCount;
constexpr int CPerma::kChecksum;
constexpr int CPerma::kImageSize;
#define PERMA_DEFINE_OFFSET(name, offset, widthBytes, lo, hi, factory, unit, content) \
    constexpr int CPerma::k##name;
PERMA_SETTINGS(PERMA_DEFINE_OFFSET)
PERMA_RECORD_FIELDS(PERMA_DEFINE_OFFSET)
#undef PERMA_DEFINE_OFFSET

namespace {

// The helpers below are the bodies of the public operations, each inlined (PERMA_INLINE):
// the store's code on the handheld is what its callers use.

// The long operations, which loop over the whole image, each in a section of its own that a
// firmware's linker script can place in fast work RAM: `*(.text.perma_fast.*)`. A script
// that does not name them keeps them in ROM through `.text.*`.
#if PERMA_BACKEND_DEVICE
#define PERMA_FAST(name) __attribute__((section(".text.perma_fast." #name)))
#else
#define PERMA_FAST(name)
#endif

constexpr int kLastByte = CPerma::kChecksum - 1;  // last data byte
constexpr int kLastWord = CPerma::kChecksum - 2;  // a word must end before the checksum

// Sum of data bytes 0..907 modulo 256, each read once in ascending order: a full-width sum
// truncated once, four bytes a pass, so that the loop costs one branch per four loads. `at`
// ends on the checksum byte, which the caller reaches through it: the loop's end and the
// checksum byte take no address of their own from the literal pool.
constexpr int kBytesPerPass = 4;
static_assert(CPerma::kChecksum % kBytesPerPass == 0, "the data bytes are whole passes");

// Each byte is added to the sum as it is loaded: a chain in one register, which GCC would
// otherwise regroup into a tree that needs registers it must save and restore.
PERMA_INLINE void AddByte(unsigned& sum, std::uint8_t byte) noexcept {
    sum += byte;
    asm("" : "+r"(sum));
}

PERMA_INLINE unsigned DataSum(BackupRun& at) noexcept {
    unsigned sum = 0;
    for (int passes = CPerma::kChecksum / kBytesPerPass; passes != 0; --passes) {
        AddByte(sum, at.Load(0));
        AddByte(sum, at.Load(1));
        AddByte(sum, at.Load(2));
        AddByte(sum, at.Load(3));
        at.Advance(kBytesPerPass);
    }
    return sum;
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

PERMA_INLINE int ReadSettingAt(int offset, int lo, int hi) noexcept {
    const int b = BackupLoad(offset);
    // A range from 0 needs no lower test: the byte is never below it, and 0 reads as 0.
    if (lo > 0 && b <= lo) {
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

PERMA_INLINE int ReadRecordField(int i, int field, int widthBytes) noexcept {
    return widthBytes == 1 ? ReadRecordByte(i, field) : ReadRecordWord(i, field);
}

PERMA_INLINE void WriteRecordField(int i, int field, int widthBytes, int value) noexcept {
    if (widthBytes == 1) {
        WriteRecordByte(i, field, value);
    } else {
        WriteRecordWord(i, field, value);
    }
}

// The factory reset's writes land on a zeroed image, each field once: the old bytes are 0
// and the checksum is the sum of the factory values written so far. So a write's stores are
// known without loading anything: its data bytes, then that running sum.
PERMA_INLINE void FactoryField(const BackupRun& at, const perma_layout::Field& field,
                               const BackupRun& checksum, std::uint8_t& sum) noexcept {
    const unsigned value = static_cast<unsigned>(field.factory);
    at.Store(field.offset, value);
    if (field.widthBytes == 2) {
        at.Store(field.offset + 1, value >> 8);
    }
    sum = static_cast<std::uint8_t>(sum + value + (value >> 8));
    checksum.Store(0, sum);
}

// The factory reset's schedule: its writes in their order, which it keeps from the first
// handhelds, so that a power cut during a reset leaves the image it always left.
// clang-format off
#define PERMA_FACTORY_SETTINGS(X) X(HypsoSel) X(WindowSecs) X(KLPFC) X(SinkThresholdCm) X(CurInx)
#define PERMA_FACTORY_RECORD_FIELDS(X) X(LaunchAltM) X(MaxAltM) X(LZAltM) X(MaxSRCm) X(MaxCRCm) \
    X(FHrs) X(FMin) X(FSec) X(Dom) X(Mon) X(Year) X(LHr) X(LMin)
// clang-format on

// The schedule writes every setting and every record field of the layout, each once.
#define PERMA_SETTING_ID(name) perma_layout::kSetting##name,
#define PERMA_FIELD_ID(name) perma_layout::kField##name,
constexpr int kFactorySettingOrder[] = {PERMA_FACTORY_SETTINGS(PERMA_SETTING_ID)};
constexpr int kFactoryFieldOrder[] = {PERMA_FACTORY_RECORD_FIELDS(PERMA_FIELD_ID)};
#undef PERMA_FIELD_ID
#undef PERMA_SETTING_ID

constexpr int Occurrences(const int* ids, int count, int id) {
    return count == 0 ? 0 : (ids[0] == id) + Occurrences(ids + 1, count - 1, id);
}
// With as many ids as n, each of 0..n-1 once.
constexpr bool EachOnce(const int* ids, int count, int n, int id = 0) {
    return id == n ? count == n
                   : Occurrences(ids, count, id) == 1 && EachOnce(ids, count, n, id + 1);
}
static_assert(EachOnce(kFactorySettingOrder,
                       sizeof kFactorySettingOrder / sizeof kFactorySettingOrder[0],
                       perma_layout::kSettingCount),
              "the factory reset writes each setting once");
static_assert(EachOnce(kFactoryFieldOrder, sizeof kFactoryFieldOrder / sizeof kFactoryFieldOrder[0],
                       perma_layout::kFieldCount),
              "the factory reset writes each record field once");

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

PERMA_FAST(BadChecksum) int CPerma::BadChecksum() noexcept {
    BackupRun at(0);
    const unsigned sum = DataSum(at);
    return static_cast<std::uint8_t>(sum - at.Load(0)) != 0 ? 1 : 0;
}

PERMA_FAST(UpdateChecksum) void CPerma::UpdateChecksum() noexcept {
    BackupRun at(0);
    const unsigned sum = DataSum(at);
    at.Store(0, sum);
}

#define PERMA_SETTING_ACCESSORS(name, offset, widthBytes, lo, hi, factory, unit, content) \
    int CPerma::Read##name() noexcept {                                                   \
        return ReadSettingAt(offset, lo, hi);                                             \
    }                                                                                     \
    void CPerma::Write##name(int value) noexcept {                                        \
        WriteByteAt(offset, value);                                                       \
    }
PERMA_SETTINGS(PERMA_SETTING_ACCESSORS)
#undef PERMA_SETTING_ACCESSORS

#define PERMA_FIELD_ACCESSORS(name, offset, widthBytes, lo, hi, factory, unit, content) \
    int CPerma::Read##name(int i) noexcept {                                            \
        return ReadRecordField(i, offset, widthBytes);                                  \
    }                                                                                   \
    void CPerma::Write##name(int i, int value) noexcept {                               \
        WriteRecordField(i, offset, widthBytes, value);                                 \
    }
PERMA_RECORD_FIELDS(PERMA_FIELD_ACCESSORS)
#undef PERMA_FIELD_ACCESSORS

// The stores of the checksum-keeping writes, value for value and in their order, without
// calling them: see FactoryField.
PERMA_FAST(WriteDefaults) void CPerma::WriteDefaults() noexcept {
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
#define PERMA_FACTORY_SETTING(name) \
    FactoryField(image, perma_layout::kSettings[perma_layout::kSetting##name], checksum, sum);
    PERMA_FACTORY_SETTINGS(PERMA_FACTORY_SETTING)
#undef PERMA_FACTORY_SETTING
    mSpare = 0;
    BackupRun record(image, kRecordBase);
    for (int i = 0; i < kRecordCount; ++i, record.Advance(kRecordSize)) {
#define PERMA_FACTORY_FIELD(name) \
    FactoryField(record, perma_layout::kRecordFields[perma_layout::kField##name], checksum, sum);
        PERMA_FACTORY_RECORD_FIELDS(PERMA_FACTORY_FIELD)
#undef PERMA_FACTORY_FIELD
    }
}
