// The operations the device benchmark measures, one row each: a further operation is one
// more row, and every accessor of the layout has one. Each runs once between the trace
// markers, on an image its `prepare` left.
#pragma once

#include "hypso_altitude.h"
#include "perma.h"
#include "perma_cases.h"
#include "perma_layout.h"
#include "test_image.h"

namespace perma_bench {

constexpr long kNoGoal = -1;

// The long operations' goals, by where the link placed them: in the fast work RAM, or in ROM
// where no figure may be worse than before that placement was offered.
#if defined(PERMA_BENCH_FAST)
constexpr long kBadChecksumGoal = 9000;
constexpr long kWriteDefaultsGoal = 17000;
#elif defined(PERMA_BENCH_O2)
// The library at -O2: what counts is its accesses and its stores, not its cycles.
constexpr long kBadChecksumGoal = kNoGoal;
constexpr long kWriteDefaultsGoal = kNoGoal;
#else
constexpr long kBadChecksumGoal = 16792;
constexpr long kWriteDefaultsGoal = 30511;
#endif

using StoreSink = void (*)(perma_model::Store);

struct Operation {
    const char* name;  // one word: the trace tool reads it back
    void (*prepare)();
    void (*run)();
    long cycleGoal;     // model cycles, or kNoGoal
    long sramReadGoal;  // backup SRAM loads, or kNoGoal
    // Passes each store the operation must make, in order, when they are known.
    void (*expectedStores)(StoreSink sink) = nullptr;
};

inline CPerma gPerma;
inline volatile int gSink;  // keeps a result the operation would otherwise drop

// A measured pressure the compiler cannot see.
inline volatile int gPressurePa = 95000;

// A consistent image of random bytes, as a boot finds it.
inline perma_model::Image BootImage() {
    perma_model::Rng rng{909};
    return perma_test::RandomImage(rng, 0);
}
inline void RandomConsistentImage() {
    perma_test::SetImage(BootImage());
}

// The stores of a checksum-keeping write on that image, data bytes first and the checksum
// byte last: on the device only the compiler barriers keep them in that order.
template <int kOffset, int kWidth, int kValue>
void WriteStores(StoreSink sink) {
    const perma_model::WriteStores stores = BootImage().StoresOfWrite(kOffset, kWidth, kValue);
    for (int n = 0; n < stores.count; ++n) {
        sink(stores.at[n]);
    }
}

inline void Nothing() {}

// Every accessor is measured on record 3; a write stores 1500, of which a byte field keeps
// the low 8 bits.
constexpr int kRecord = 3;
constexpr int kWritten = 1500;

#define PERMA_BENCH_READ_SETTING(name, ...) \
    {"Read" #name, RandomConsistentImage, [] { gSink = gPerma.Read##name(); }, kNoGoal, kNoGoal},
#define PERMA_BENCH_WRITE_SETTING(name, offset, widthBytes, ...)      \
    {"Write" #name, RandomConsistentImage,           [] { gPerma.Write##name(kWritten); }, kNoGoal, \
     kNoGoal,       WriteStores<offset, 1, kWritten>},
#define PERMA_BENCH_READ_FIELD(name, ...)                                                      \
    {"Read" #name, RandomConsistentImage, [] { gSink = gPerma.Read##name(kRecord); }, kNoGoal, \
     kNoGoal},
#define PERMA_BENCH_WRITE_FIELD(name, offset, widthBytes, ...) \
    {"Write" #name,                                            \
     RandomConsistentImage,                                    \
     [] { gPerma.Write##name(kRecord, kWritten); },            \
     kNoGoal,                                                  \
     kNoGoal,                                                  \
     WriteStores<perma_cases::RecordOffset(kRecord, offset), widthBytes, kWritten>},

constexpr Operation kOperations[] = {
    // The call of an operation that does nothing: what every row below includes.
    {"call", Nothing, [] {}, kNoGoal, kNoGoal},
    // Each data byte and the checksum byte once.
    {"BadChecksum", RandomConsistentImage, [] { gSink = gPerma.BadChecksum(); }, kBadChecksumGoal,
     909},
    // Its stores' values follow from the factory values: nothing to load.
    {"WriteDefaults", RandomConsistentImage, [] { gPerma.WriteDefaults(); }, kWriteDefaultsGoal, 0,
     [](StoreSink sink) { perma_model::FactoryResetStores(sink); }},
    {"UpdateChecksum", RandomConsistentImage, [] { gPerma.UpdateChecksum(); }, kNoGoal, kNoGoal},
    {"WriteByte", RandomConsistentImage, [] { gPerma.WriteByte(100, 7); }, kNoGoal, kNoGoal,
     WriteStores<100, 1, 7>},
    {"WriteWord", RandomConsistentImage, [] { gPerma.WriteWord(100, kWritten); }, kNoGoal, kNoGoal,
     WriteStores<100, 2, kWritten>},
    {"ReadWord", RandomConsistentImage, [] { gSink = gPerma.ReadWord(100); }, kNoGoal, kNoGoal},
    // Every accessor of the layout.
    PERMA_SETTINGS(PERMA_BENCH_READ_SETTING) PERMA_SETTINGS(PERMA_BENCH_WRITE_SETTING)
        PERMA_RECORD_FIELDS(PERMA_BENCH_READ_FIELD) PERMA_RECORD_FIELDS(PERMA_BENCH_WRITE_FIELD)
    // The altitude of a measurement, and the table chosen at a known height (500 m).
    {"HypsoAltitudeCm", Nothing, [] { gSink = HypsoAltitudeCm(20, gPressurePa); }, kNoGoal,
     kNoGoal},
    {"HypsoSelAtAltitudeCm", Nothing, [] { gSink = HypsoSelAtAltitudeCm(gPressurePa, 50000); },
     kNoGoal, kNoGoal},
    // Every operation with stray arguments too, for the access check more than the figures.
    {"EveryOperation", Nothing, [] { perma_test::ExerciseEveryOperation(gPerma); }, kNoGoal,
     kNoGoal},
};

#undef PERMA_BENCH_WRITE_FIELD
#undef PERMA_BENCH_READ_FIELD
#undef PERMA_BENCH_WRITE_SETTING
#undef PERMA_BENCH_READ_SETTING

}  // namespace perma_bench
