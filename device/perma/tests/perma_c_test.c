// The C interface, called from C: each function reaches the operation of its name. A write
// changes exactly its field's bytes and the checksum, a read comes from its field's bytes.
// Offsets are written out as numbers, as in the C++ cases.
#include "perma_c.h"

#include <stdio.h>
#include <string.h>

#if defined(PERMA_DEVICE)
#include "device_sram.h"
// The tests reach memory only through this name, so the same checks run on the device array and on
// the host's memory.
#define BACKUP_MEMORY gSram
#else
#include "backup_memory_host.h"
#define BACKUP_MEMORY gBackupMemory
#endif

// Offsets count from kImageStart: 8 bytes ahead of the records and 50 records of 18 bytes fill
// 0..907, and the checksum byte follows at 908.
enum { kImageStart = 0x4004, kImageSize = 909, kChecksum = 908, kFactoryChecksum = 123 };

static uint8_t* Image(void) {
    return BACKUP_MEMORY + kImageStart;
}

static int gFailures = 0;

// A failed check is counted and the test goes on. The message arguments are evaluated only on
// failure, so a read in them is a second call, made after the one in the condition. The do-while
// makes the macro a single statement.
#define CHECK(condition, ...)                                      \
    do {                                                           \
        if (!(condition)) {                                        \
            ++gFailures;                                           \
            printf("%s:%d: %s: ", __FILE__, __LINE__, #condition); \
            printf(__VA_ARGS__);                                   \
            printf("\n");                                          \
        }                                                          \
    } while (0)

// The initializers below are positional, so the order of these members, lo before hi and read
// before write, must match the rows.
typedef struct {
    const char* name;
    int offset, lo, hi, factory;
    int (*read)(CPerma*);
    void (*write)(CPerma*, int);
} Setting;

static const Setting kSettings[] = {
    {"HypsoSel", 0, 0, 39, 20, CPerma_ReadHypsoSel, CPerma_WriteHypsoSel},
    {"SinkThresholdCm", 1, 50, 250, 250, CPerma_ReadSinkThresholdCm, CPerma_WriteSinkThresholdCm},
    {"WindowSecs", 2, 1, 8, 1, CPerma_ReadWindowSecs, CPerma_WriteWindowSecs},
    {"CurInx", 3, 0, 49, 0, CPerma_ReadCurInx, CPerma_WriteCurInx},
    {"KLPFC", 4, 1, 16, 8, CPerma_ReadKLPFC, CPerma_WriteKLPFC},
};

typedef struct {
    const char* name;
    int offset, width, factory;
    int (*read)(CPerma*, int);
    void (*write)(CPerma*, int, int);
} Field;

static const Field kFields[] = {
    {"Year", 0, 1, 0, CPerma_ReadYear, CPerma_WriteYear},
    {"Mon", 1, 1, 1, CPerma_ReadMon, CPerma_WriteMon},
    {"Dom", 2, 1, 1, CPerma_ReadDom, CPerma_WriteDom},
    {"FHrs", 3, 1, 0, CPerma_ReadFHrs, CPerma_WriteFHrs},
    {"FMin", 4, 1, 0, CPerma_ReadFMin, CPerma_WriteFMin},
    {"FSec", 5, 1, 0, CPerma_ReadFSec, CPerma_WriteFSec},
    {"LHr", 6, 1, 0, CPerma_ReadLHr, CPerma_WriteLHr},
    {"LMin", 7, 1, 0, CPerma_ReadLMin, CPerma_WriteLMin},
    {"LaunchAltM", 8, 2, 0, CPerma_ReadLaunchAltM, CPerma_WriteLaunchAltM},
    {"MaxAltM", 10, 2, 0, CPerma_ReadMaxAltM, CPerma_WriteMaxAltM},
    {"LZAltM", 12, 2, 0, CPerma_ReadLZAltM, CPerma_WriteLZAltM},
    {"MaxCRCm", 14, 2, 0, CPerma_ReadMaxCRCm, CPerma_WriteMaxCRCm},
    {"MaxSRCm", 16, 2, 0, CPerma_ReadMaxSRCm, CPerma_WriteMaxSRCm},
};

#define COUNT(array) ((int)(sizeof(array) / sizeof(array)[0]))

static int RecordOffset(int i, int field) {
    return 8 + 18 * i + field;
}

// The sum wraps modulo 256 and stops before the checksum byte, which must not count itself.
static uint8_t DataSum(const uint8_t* image) {
    uint8_t sum = 0;
    int k;
    for (k = 0; k < kChecksum; ++k) {
        sum = (uint8_t)(sum + image[k]);
    }
    return sum;
}

// Random bytes with a matching checksum, in the store and in `expected`.
static void SetRandomImage(uint8_t* expected) {
    // The state is kept between calls, so each call gives a different image, while the fixed start
    // makes every run use the same sequence.
    static uint32_t state = 12345u;
    int k;
    for (k = 0; k < kImageSize; ++k) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16..23, because the low bits of such a generator repeat after short periods;
        // the lowest byte alone would repeat every 256 steps.
        expected[k] = (uint8_t)(state >> 16);
    }
    // Replaces the random byte at 908, and has to follow the loop because it sums the finished
    // data bytes.
    expected[kChecksum] = DataSum(expected);
    memcpy(Image(), expected, kImageSize);
}

// What a checksum-keeping write of `width` bytes does to the image.
static void ExpectWrite(uint8_t* expected, int offset, int width, int value) {
    int k;
    for (k = 0; k < width; ++k) {
        // Low byte first: 0x2345 gives 0x45 and then 0x23. Converting to unsigned keeps the shift
        // well defined for negative values.
        const uint8_t b = (uint8_t)((unsigned)value >> (8 * k));
        // The checksum moves by new minus old, so this must run before the old byte is
        // overwritten. Replacing 0x10 with 0xAB raises it by 0x9B, modulo 256.
        expected[kChecksum] = (uint8_t)(expected[kChecksum] - expected[offset + k] + b);
        expected[offset + k] = b;
    }
}

static int FirstDifference(const uint8_t* expected) {
    int k;
    for (k = 0; k < kImageSize; ++k) {
        if (Image()[k] != expected[k]) {
            return k;
        }
    }
    return -1;
}

static void Primitives(CPerma* perma) {
    uint8_t expected[kImageSize];
    SetRandomImage(expected);
    // Bit 8 of 0x1AB must be dropped, leaving 0xAB.
    CPerma_WriteByte(perma, 500, 0x1AB);
    ExpectWrite(expected, 500, 1, 0xAB);
    // Bytes 906 and 907 are the last two before the checksum, so this is the highest offset at
    // which a word fits.
    CPerma_WriteWord(perma, 906, 0x12345);
    ExpectWrite(expected, 906, 2, 0x2345);
    CHECK(FirstDifference(expected) == -1, "WriteByte, WriteWord: byte %d",
          FirstDifference(expected));
    CHECK(CPerma_ReadWord(perma, 906) == 0x2345, "ReadWord(906) = %d", CPerma_ReadWord(perma, 906));
    // A word may start at an odd offset. Its high byte here is byte 500, which the WriteByte above
    // set to 0xAB.
    CHECK(CPerma_ReadWord(perma, 499) == Image()[499] + 256 * 0xAB, "ReadWord(499)");
    CHECK(CPerma_BadChecksum(perma) == 0, "after checksum-keeping writes");

    // Flipping this bit moves the data sum by exactly 16 either way, so the stored checksum cannot
    // still match.
    Image()[300] ^= 0x10;
    CHECK(CPerma_BadChecksum(perma) == 1, "after a byte changed behind the store's back");
    CPerma_UpdateChecksum(perma);
    CHECK(Image()[kChecksum] == DataSum(Image()), "UpdateChecksum stores the data sum");
    CHECK(CPerma_BadChecksum(perma) == 0, "after UpdateChecksum");
}

static void Settings(CPerma* perma) {
    int s;
    for (s = 0; s < COUNT(kSettings); ++s) {
        const Setting* setting = &kSettings[s];
        uint8_t expected[kImageSize];
        SetRandomImage(expected);
        // Stored as 44 without clamping, even where that is outside the read range, as for
        // WindowSecs with its limit of 8.
        setting->write(perma, 300);
        ExpectWrite(expected, setting->offset, 1, 300);
        CHECK(FirstDifference(expected) == -1, "Write%s(300): byte %d", setting->name,
              FirstDifference(expected));
        // These direct stores leave the checksum stale, which does no harm because the next round
        // starts with SetRandomImage.
        Image()[setting->offset] = 0;
        CHECK(setting->read(perma) == setting->lo, "Read%s of 0", setting->name);
        Image()[setting->offset] = 255;
        CHECK(setting->read(perma) == setting->hi, "Read%s of 255", setting->name);
        // One above the lower limit is within the range of every setting in the table, so it must
        // come back unchanged.
        Image()[setting->offset] = (uint8_t)(setting->lo + 1);
        CHECK(setting->read(perma) == setting->lo + 1, "Read%s inside its range", setting->name);
    }
}

static void Fields(CPerma* perma) {
    static const int kRecords[] = {0, 49};
    int f, r;
    for (f = 0; f < COUNT(kFields); ++f) {
        const Field* field = &kFields[f];
        for (r = 0; r < COUNT(kRecords); ++r) {
            const int i = kRecords[r];
            const int offset = RecordOffset(i, field->offset);
            // The top bit of each width is set, so a read that sign-extended would come back
            // negative and fail.
            const int value = field->width == 1 ? 0xA5 : 0xC35A;
            uint8_t expected[kImageSize];
            SetRandomImage(expected);
            // The extra bit 16 lies above both widths and must be dropped: 0x100A5 is stored as
            // 0xA5.
            field->write(perma, i, 0x10000 + value);
            ExpectWrite(expected, offset, field->width, value);
            CHECK(FirstDifference(expected) == -1, "Write%s(%d): byte %d", field->name, i,
                  FirstDifference(expected));
            CHECK(field->read(perma, i) == value, "Read%s(%d) = %d", field->name, i,
                  field->read(perma, i));
            Image()[offset] = 0x3C;
            // For a one-byte field this is the neighbouring byte, which must not leak into the
            // read. The highest offset reached is 907, for MaxSRCm of record 49, so the checksum
            // byte is not touched.
            Image()[offset + 1] = 0x81;
            CHECK(field->read(perma, i) == (field->width == 1 ? 0x3C : 0x813C),
                  "Read%s(%d) of its bytes", field->name, i);
        }
    }
}

static void WriteDefaults(CPerma* perma) {
    int s, f, i;
    // Starts from nonzero bytes so that anything the reset skips shows up. Bytes 5..7 have no
    // accessor in the tables and are covered through the checksum: left at 0xFF they would make
    // the data sum 120 instead of 123.
    memset(Image(), 0xFF, kImageSize);
    perma->mSpare = 0xA5A5A5A5u;
    CPerma_WriteDefaults(perma);
    CHECK(perma->mSpare == 0, "the member is cleared");
    CHECK(Image()[kChecksum] == kFactoryChecksum, "checksum byte %d", Image()[kChecksum]);
    CHECK(CPerma_BadChecksum(perma) == 0, "after WriteDefaults");
    for (s = 0; s < COUNT(kSettings); ++s) {
        CHECK(kSettings[s].read(perma) == kSettings[s].factory, "%s", kSettings[s].name);
    }
    for (i = 0; i < 50; ++i) {
        for (f = 0; f < COUNT(kFields); ++f) {
            CHECK(kFields[f].read(perma, i) == kFields[f].factory, "%s of record %d",
                  kFields[f].name, i);
        }
    }
}

// Each test fills the image itself before using it, so none relies on what an earlier one left in
// backup memory. The exit status is nonzero if any check failed.
int main(void) {
    CPerma perma;
    Primitives(&perma);
    Settings(&perma);
    Fields(&perma);
    WriteDefaults(&perma);
    printf("%s: %d failed checks\n", gFailures == 0 ? "passed" : "FAILED", gFailures);
    return gFailures == 0 ? 0 : 1;
}
