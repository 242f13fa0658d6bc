/* The store's image, stated once: where it lies in backup memory, and each setting and
 * each field of a flight log record with its offset, width, read range and factory value.
 * The store, its C interface and the desktop tools take their layout from here.
 *
 * From C99 this is the macros: the geometry and two lists to expand with a macro X of
 * your own. From C++11 it is also the constexpr table perma_layout::kSettings and
 * perma_layout::kRecordFields, checked at compile time to tile the image. */
#ifndef PERMA_LAYOUT_H
#define PERMA_LAYOUT_H

/* Backup memory, and the image in it: image offset 0 is PERMA_IMAGE_START bytes in. */
#define PERMA_BACKUP_ADDRESS 0x0E000000
#define PERMA_BACKUP_SIZE 0x10000
#define PERMA_IMAGE_START 0x4004
#define PERMA_IMAGE_SIZE 909

/* Image offsets: the settings from 0, then the reserved bytes (no accessor; cleared by the
 * factory reset and counted in the checksum), the records, and the checksum byte, the sum
 * of the bytes before it modulo 256. Record i starts at
 * PERMA_RECORD_BASE + PERMA_RECORD_SIZE * i. */
#define PERMA_RESERVED_OFFSET 5
#define PERMA_RESERVED_SIZE 3
#define PERMA_RECORD_BASE 8
#define PERMA_RECORD_SIZE 18
#define PERMA_RECORD_COUNT 50
#define PERMA_CHECKSUM_OFFSET 908

/* X(name, offset, widthBytes, lo, hi, factory, unit, content)
 *   name        the code's name, its unit as a suffix: Read<name>, Write<name>
 *   offset      image offset of a setting; offset within its record of a record field
 *   widthBytes  1, or 2 for an unsigned little-endian word
 *   lo, hi      read range; a setting's stored byte outside it reads as the nearest bound,
 *               a record field's range is all its width holds
 *   factory     the value the factory reset writes
 *   unit        of the value, "" for a plain number
 *   content     what it holds */

/* clang-format off */
#define PERMA_SETTINGS(X) \
    X(HypsoSel,        0, 1,  0, 39,                     20, "",     "selected altitude table") \
    X(SinkThresholdCm, 1, 1, 50, 250,                   250, "cm/s", "sink threshold") \
    X(WindowSecs,      2, 1,  1, 8,                       1, "s",    "time window") \
    X(CurInx,          3, 1,  0, (PERMA_RECORD_COUNT - 1), 0, "",    "index of the current flight log record") \
    X(KLPFC,           4, 1,  1, 16,                      8, "",     "low-pass filter constant")

#define PERMA_RECORD_FIELDS(X) \
    X(Year,        0, 1, 0, 255,   0, "",     "year") \
    X(Mon,         1, 1, 0, 255,   1, "",     "month") \
    X(Dom,         2, 1, 0, 255,   1, "",     "day of month") \
    X(FHrs,        3, 1, 0, 255,   0, "h",    "flight duration, hours") \
    X(FMin,        4, 1, 0, 255,   0, "min",  "flight duration, minutes") \
    X(FSec,        5, 1, 0, 255,   0, "s",    "flight duration, seconds") \
    X(LHr,         6, 1, 0, 255,   0, "",     "logged time of day, hour") \
    X(LMin,        7, 1, 0, 255,   0, "",     "logged time of day, minute") \
    X(LaunchAltM,  8, 2, 0, 65535, 0, "m",    "launch altitude") \
    X(MaxAltM,    10, 2, 0, 65535, 0, "m",    "maximum altitude") \
    X(LZAltM,     12, 2, 0, 65535, 0, "m",    "landing-zone altitude") \
    X(MaxCRCm,    14, 2, 0, 65535, 0, "cm/s", "maximum climb rate") \
    X(MaxSRCm,    16, 2, 0, 65535, 0, "cm/s", "maximum sink rate")
/* clang-format on */

#ifdef __cplusplus

namespace perma_layout {

constexpr unsigned long kBackupAddress = PERMA_BACKUP_ADDRESS;
constexpr int kBackupSize = PERMA_BACKUP_SIZE;
constexpr int kImageStart = PERMA_IMAGE_START;
constexpr int kImageSize = PERMA_IMAGE_SIZE;
constexpr int kReservedOffset = PERMA_RESERVED_OFFSET;
constexpr int kReservedSize = PERMA_RESERVED_SIZE;
constexpr int kRecordBase = PERMA_RECORD_BASE;
constexpr int kRecordSize = PERMA_RECORD_SIZE;
constexpr int kRecordCount = PERMA_RECORD_COUNT;
constexpr int kChecksumOffset = PERMA_CHECKSUM_OFFSET;

// A setting or a record field: one row of the lists above.
struct Field {
    const char* name;
    int offset;
    int widthBytes;
    int lo, hi;
    int factory;
    const char* unit;
    const char* content;
};

#define PERMA_LAYOUT_ID(prefix, name, offset, widthBytes, lo, hi, factory, unit, content) \
    prefix##name,
#define PERMA_LAYOUT_SETTING_ID(...) PERMA_LAYOUT_ID(kSetting, __VA_ARGS__)
#define PERMA_LAYOUT_FIELD_ID(...) PERMA_LAYOUT_ID(kField, __VA_ARGS__)
#define PERMA_LAYOUT_ROW(name, offset, widthBytes, lo, hi, factory, unit, content) \
    {#name, offset, widthBytes, lo, hi, factory, unit, content},

// kSettingHypsoSel .. kSettingKLPFC, in image order.
enum SettingId : int { PERMA_SETTINGS(PERMA_LAYOUT_SETTING_ID) kSettingCount };
// kFieldYear .. kFieldMaxSRCm, in record order.
enum FieldId : int { PERMA_RECORD_FIELDS(PERMA_LAYOUT_FIELD_ID) kFieldCount };

constexpr Field kSettings[kSettingCount] = {PERMA_SETTINGS(PERMA_LAYOUT_ROW)};
constexpr Field kRecordFields[kFieldCount] = {PERMA_RECORD_FIELDS(PERMA_LAYOUT_ROW)};

#undef PERMA_LAYOUT_ROW
#undef PERMA_LAYOUT_FIELD_ID
#undef PERMA_LAYOUT_SETTING_ID
#undef PERMA_LAYOUT_ID

// Image offset of field f of record i (0..49).
constexpr int RecordFieldOffset(int i, FieldId f) {
    return kRecordBase + kRecordSize * i + kRecordFields[f].offset;
}

// The largest value `widthBytes` bytes hold.
constexpr int WidthMax(int widthBytes) {
    return widthBytes == 1 ? 0xFF : 0xFFFF;
}

// Checks of the table itself. One expression each, so that they stay C++11.
namespace check {

// Rows k.. lie end to end from `offset` up to `end`, with a factory value inside the read
// range. A setting is a byte; a record field is a byte or a word, and its range is all
// that holds.
constexpr bool Tiles(const Field* rows, int count, int k, int offset, int end, bool record) {
    return k == count
               ? offset == end
               : rows[k].offset == offset &&
                     (rows[k].widthBytes == 1 || (record && rows[k].widthBytes == 2)) &&
                     rows[k].lo <= rows[k].factory && rows[k].factory <= rows[k].hi &&
                     0 <= rows[k].lo && rows[k].hi <= WidthMax(rows[k].widthBytes) &&
                     (!record || (rows[k].lo == 0 && rows[k].hi == WidthMax(rows[k].widthBytes))) &&
                     Tiles(rows, count, k + 1, offset + rows[k].widthBytes, end, record);
}

static_assert(Tiles(kSettings, kSettingCount, 0, 0, kReservedOffset, false),
              "the settings are bytes from offset 0 up to the reserved bytes");
static_assert(Tiles(kRecordFields, kFieldCount, 0, 0, kRecordSize, true),
              "the record fields fill a record");
static_assert(kReservedOffset + kReservedSize == kRecordBase, "the records follow the reserved");
static_assert(kRecordBase + kRecordSize * kRecordCount == kChecksumOffset,
              "the checksum byte follows the last record");
static_assert(kChecksumOffset + 1 == kImageSize, "the checksum byte ends the image");
static_assert(kImageStart + kImageSize <= kBackupSize, "the image lies in backup memory");

}  // namespace check
}  // namespace perma_layout

#endif /* __cplusplus */

#endif /* PERMA_LAYOUT_H */
