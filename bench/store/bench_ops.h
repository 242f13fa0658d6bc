// The operations the device benchmark measures, one row each: a further operation is one
// more row. Each runs once between the trace markers, on an image its `prepare` left.
#pragma once

#include "hypso_altitude.h"
#include "perma.h"
#include "perma_cases.h"
#include "test_image.h"

namespace perma_bench {

constexpr long kNoGoal = -1;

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
inline void RandomConsistentImage() {
    perma_model::Rng rng{909};
    perma_test::SetImage(perma_test::RandomImage(rng, 0));
}

inline void Nothing() {}

constexpr Operation kOperations[] = {
    // The call of an operation that does nothing: what every row below includes.
    {"call", Nothing, [] {}, kNoGoal, kNoGoal},
    // Each data byte and the checksum byte once.
    {"BadChecksum", RandomConsistentImage, [] { gSink = gPerma.BadChecksum(); }, 17000, 909},
    // Its stores' values follow from the factory values: nothing to load.
    {"WriteDefaults", RandomConsistentImage, [] { gPerma.WriteDefaults(); }, 45000, 0,
     [](StoreSink sink) { perma_model::FactoryResetStores(sink); }},
    {"UpdateChecksum", RandomConsistentImage, [] { gPerma.UpdateChecksum(); }, kNoGoal, kNoGoal},
    {"ReadCurInx", RandomConsistentImage, [] { gSink = gPerma.ReadCurInx(); }, kNoGoal, kNoGoal},
    {"WriteMaxAltM", RandomConsistentImage, [] { gPerma.WriteMaxAltM(3, 1500); }, kNoGoal, kNoGoal},
    // The altitude of a measurement, and the table chosen at a known height (500 m).
    {"HypsoAltitudeCm", Nothing, [] { gSink = HypsoAltitudeCm(20, gPressurePa); }, kNoGoal,
     kNoGoal},
    {"HypsoSelAtAltitudeCm", Nothing, [] { gSink = HypsoSelAtAltitudeCm(gPressurePa, 50000); },
     kNoGoal, kNoGoal},
    // Every operation with stray arguments too, for the access check more than the figures.
    {"EveryOperation", Nothing, [] { perma_test::ExerciseEveryOperation(gPerma); }, kNoGoal,
     kNoGoal},
};

}  // namespace perma_bench
