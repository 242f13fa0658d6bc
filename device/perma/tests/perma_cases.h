// Behaviour cases of the store as plain data, shared by every test runner (no test framework
// here). Offsets and values are written out as numbers rather than taken from perma.h, so a
// wrong layout constant there shows up as a failure.
#pragma once

#include <climits>
#include <cstdint>

#include "perma.h"

namespace perma_cases {

constexpr int kImageSize = 909;
constexpr int kChecksumOffset = 908;
constexpr int kRecordCount = 50;
constexpr int kDefaultChecksum = 123;
constexpr int kReservedOffsets[] = {5, 6, 7};

// The accessors as plain functions, bound at compile time.
template <int (CPerma::*F)()>
int Get(CPerma& p) {
    return (p.*F)();
}
template <void (CPerma::*F)(int)>
void Set(CPerma& p, int value) {
    (p.*F)(value);
}
template <int (CPerma::*F)(int)>
int Get(CPerma& p, int i) {
    return (p.*F)(i);
}
template <void (CPerma::*F)(int, int)>
void Set(CPerma& p, int i, int value) {
    (p.*F)(i, value);
}

struct Setting {
    const char* name;
    int offset;
    int (*read)(CPerma& p);
    void (*write)(CPerma& p, int value);
    int lo, hi;  // read range
    int factory;
};

constexpr Setting kSettings[] = {
    {"HypsoSel", 0, Get<&CPerma::ReadHypsoSel>, Set<&CPerma::WriteHypsoSel>, 0, 39, 20},
    {"SinkThresholdCm", 1, Get<&CPerma::ReadSinkThresholdCm>, Set<&CPerma::WriteSinkThresholdCm>,
     50, 250, 250},
    {"WindowSecs", 2, Get<&CPerma::ReadWindowSecs>, Set<&CPerma::WriteWindowSecs>, 1, 8, 1},
    {"CurInx", 3, Get<&CPerma::ReadCurInx>, Set<&CPerma::WriteCurInx>, 0, 49, 0},
    {"KLPFC", 4, Get<&CPerma::ReadKLPFC>, Set<&CPerma::WriteKLPFC>, 1, 16, 8},
};
constexpr int kSettingCount = sizeof kSettings / sizeof kSettings[0];

// Indices into kSettings, named apart from the image offsets in CPerma.
enum SettingIndex {
    kSettingHypsoSel,
    kSettingSinkThresholdCm,
    kSettingWindowSecs,
    kSettingCurInx,
    kSettingKLPFC
};

struct Field {
    const char* name;
    int offset;  // within the record
    int width;   // bytes
    int (*read)(CPerma& p, int i);
    void (*write)(CPerma& p, int i, int value);
    int factory;
};

constexpr Field kFields[] = {
    {"Year", 0, 1, Get<&CPerma::ReadYear>, Set<&CPerma::WriteYear>, 0},
    {"Mon", 1, 1, Get<&CPerma::ReadMon>, Set<&CPerma::WriteMon>, 1},
    {"Dom", 2, 1, Get<&CPerma::ReadDom>, Set<&CPerma::WriteDom>, 1},
    {"FHrs", 3, 1, Get<&CPerma::ReadFHrs>, Set<&CPerma::WriteFHrs>, 0},
    {"FMin", 4, 1, Get<&CPerma::ReadFMin>, Set<&CPerma::WriteFMin>, 0},
    {"FSec", 5, 1, Get<&CPerma::ReadFSec>, Set<&CPerma::WriteFSec>, 0},
    {"LHr", 6, 1, Get<&CPerma::ReadLHr>, Set<&CPerma::WriteLHr>, 0},
    {"LMin", 7, 1, Get<&CPerma::ReadLMin>, Set<&CPerma::WriteLMin>, 0},
    {"LaunchAltM", 8, 2, Get<&CPerma::ReadLaunchAltM>, Set<&CPerma::WriteLaunchAltM>, 0},
    {"MaxAltM", 10, 2, Get<&CPerma::ReadMaxAltM>, Set<&CPerma::WriteMaxAltM>, 0},
    {"LZAltM", 12, 2, Get<&CPerma::ReadLZAltM>, Set<&CPerma::WriteLZAltM>, 0},
    {"MaxCRCm", 14, 2, Get<&CPerma::ReadMaxCRCm>, Set<&CPerma::WriteMaxCRCm>, 0},
    {"MaxSRCm", 16, 2, Get<&CPerma::ReadMaxSRCm>, Set<&CPerma::WriteMaxSRCm>, 0},
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

// Indices into kFields, named apart from the field offsets in CPerma.
enum FieldIndex {
    kFieldYear,
    kFieldMon,
    kFieldDom,
    kFieldFHrs,
    kFieldFMin,
    kFieldFSec,
    kFieldLHr,
    kFieldLMin,
    kFieldLaunchAltM,
    kFieldMaxAltM,
    kFieldLZAltM,
    kFieldMaxCRCm,
    kFieldMaxSRCm
};

// The order in which WriteDefaults writes the factory values: the settings, then for each
// record these fields.
constexpr int kFactorySettingOrder[] = {kSettingHypsoSel, kSettingWindowSecs, kSettingKLPFC,
                                        kSettingSinkThresholdCm, kSettingCurInx};
constexpr int kFactoryFieldOrder[] = {kFieldLaunchAltM, kFieldMaxAltM, kFieldLZAltM, kFieldMaxSRCm,
                                      kFieldMaxCRCm,    kFieldFHrs,    kFieldFMin,   kFieldFSec,
                                      kFieldDom,        kFieldMon,     kFieldYear,   kFieldLHr,
                                      kFieldLMin};
constexpr int kFactoryResetStores = 2469;

constexpr int RecordOffset(int i, int fieldOffset) {
    return 8 + 18 * i + fieldOffset;
}

// An image filled with one byte value throughout, checksum byte included.
struct Fill {
    std::uint8_t byte;
    int dataSum;      // bytes 0..907 modulo 256
    int badChecksum;  // BadChecksum()
    int settings[kSettingCount];
};

constexpr Fill kFills[] = {
    {0x00, 0, 0, {0, 50, 1, 0, 1}},
    {0xFF, 116, 1, {39, 250, 8, 49, 16}},
};

// WriteByte stores the low 8 bits.
struct ByteWrite {
    int value;
    std::uint8_t stored;
};

constexpr ByteWrite kByteWrites[] = {
    {300, 44}, {-1, 0xFF}, {256, 0}, {255, 255}, {0, 0}, {INT_MIN, 0}, {INT_MAX, 0xFF},
};

// WriteWord stores the low 16 bits, low byte first; ReadWord gives them back unsigned.
struct WordWrite {
    int value;
    std::uint8_t lo, hi;
    int read;
};

constexpr WordWrite kWordWrites[] = {
    {0x12345, 0x45, 0x23, 0x2345}, {-1, 0xFF, 0xFF, 65535},
    {0x8000, 0x00, 0x80, 32768},   // no sign extension on the way back
    {-32768, 0x00, 0x80, 32768},   // bits above 15 dropped
    {0x10000, 0x00, 0x00, 0},      // only bit 16 set
    {3000, 0xB8, 0x0B, 3000},      //
    {INT_MIN, 0x00, 0x00, 0},      //
    {INT_MAX, 0xFF, 0xFF, 65535},  //
};

// Setting writes store the low 8 bits unclamped; the read range applies on reading.
struct SettingWrite {
    int setting;  // index into kSettings
    int value;
    std::uint8_t stored;
    int read;
};

constexpr SettingWrite kSettingWrites[] = {
    {kSettingHypsoSel, 45, 45, 39},
    {kSettingWindowSecs, 0, 0, 1},
    {kSettingSinkThresholdCm, 300, 44, 50},
    {kSettingCurInx, -1, 0xFF, 49},
    {kSettingKLPFC, 17, 17, 16},
    {kSettingHypsoSel, 39, 39, 39},
    {kSettingSinkThresholdCm, 123, 123, 123},
};

// A word field write at a known image offset.
struct FieldAt {
    int field;  // index into kFields
    int record;
    int value;
    int offset;  // image offset of the low byte
    std::uint8_t lo, hi;
};

constexpr FieldAt kFieldsAt[] = {
    {kFieldMaxAltM, 49, 3000, 900, 0xB8, 0x0B},
    {kFieldMaxAltM, 3, 1500, 72, 0xDC, 0x05},
};

// Offsets that must never reach backup memory.
constexpr int kBadByteOffsets[] = {-1, 908, 909, 0x4004, -0x4004, INT_MIN, INT_MAX};
constexpr int kBadWordOffsets[] = {-1, 907, 908, 909, -0x4004, INT_MIN, INT_MAX};

// Record indices outside 0..49. The last one wraps 8 + 18 * i round to image offset 166
// in 32-bit arithmetic, so the index has to be tested before the offset is formed.
constexpr int kBadRecords[] = {-1, 50, 51, INT_MIN, INT_MAX, 238609303};

}  // namespace perma_cases
