// The operations the device benchmark measures, one row each: a further operation is one
// more row; every accessor has one. Each runs once between the trace markers, on an image its
// `prepare` left.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "hypso_altitude.h"
#include "perma.h"
#include "perma_cases.h"
#include "test_image.h"

namespace perma_bench {

constexpr long kNoGoal = -1;

using StoreSink = void (*)(perma_model::Store);

struct Operation {
    const char* name;  // one word with `verb`: the trace tool reads it back
    void (*prepare)();
    void (*run)();
    long cycleGoal;     // model cycles, or kNoGoal
    long sramReadGoal;  // backup SRAM loads, or kNoGoal
    // Passes each store the operation must make, in order, when they are known.
    void (*expectedStores)(StoreSink sink) = nullptr;
    const char* verb = "";  // "Read" or "Write" before an accessor's name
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

constexpr Operation kStoreOperations[] = {
    // The call of an operation that does nothing: what every row below includes.
    {"call", Nothing, [] {}, kNoGoal, kNoGoal},
    // Each data byte and the checksum byte once.
    {"BadChecksum", RandomConsistentImage, [] { gSink = gPerma.BadChecksum(); }, 17000, 909},
    // Its stores' values follow from the factory values: nothing to load.
    {"WriteDefaults", RandomConsistentImage, [] { gPerma.WriteDefaults(); }, 45000, 0,
     [](StoreSink sink) { perma_model::FactoryResetStores(sink); }},
    {"UpdateChecksum", RandomConsistentImage, [] { gPerma.UpdateChecksum(); }, kNoGoal, kNoGoal},
    {"WriteByte", RandomConsistentImage, [] { gPerma.WriteByte(100, 7); }, kNoGoal, kNoGoal},
    {"WriteWord", RandomConsistentImage, [] { gPerma.WriteWord(100, 1500); }, kNoGoal, kNoGoal},
    {"ReadWord", RandomConsistentImage, [] { gSink = gPerma.ReadWord(100); }, kNoGoal, kNoGoal},
};

// Every setting's and every record field's accessors, of record 3.
constexpr int kRecord = 3;
constexpr int kWritten = 1500;  // a byte field stores its low 8 bits

template <int k>
void ReadSetting() {
    gSink = perma_cases::kSettings[k].read(gPerma);
}
template <int k>
void WriteSetting() {
    perma_cases::kSettings[k].write(gPerma, kWritten);
}
template <int k>
void ReadField() {
    gSink = perma_cases::kFields[k].read(gPerma, kRecord);
}
template <int k>
void WriteField() {
    perma_cases::kFields[k].write(gPerma, kRecord, kWritten);
}

template <std::size_t... s, std::size_t... f>
constexpr auto AccessorRows(std::index_sequence<s...>, std::index_sequence<f...>) {
    using perma_cases::kFields;
    using perma_cases::kSettings;
    const auto row = [](const char* verb, const char* name, void (*run)()) {
        return Operation{name, RandomConsistentImage, run, kNoGoal, kNoGoal, nullptr, verb};
    };
    return std::array<Operation, 2 * (sizeof...(s) + sizeof...(f))>{
        row("Read", kSettings[s].name, ReadSetting<s>)...,
        row("Write", kSettings[s].name, WriteSetting<s>)...,
        row("Read", kFields[f].name, ReadField<f>)...,
        row("Write", kFields[f].name, WriteField<f>)...};
}

constexpr auto kAccessorOperations =
    AccessorRows(std::make_index_sequence<perma_cases::kSettingCount>(),
                 std::make_index_sequence<perma_cases::kFieldCount>());

constexpr Operation kOtherOperations[] = {
    // The altitude of a measurement, and the table chosen at a known height (500 m).
    {"HypsoAltitudeCm", Nothing, [] { gSink = HypsoAltitudeCm(20, gPressurePa); }, kNoGoal,
     kNoGoal},
    {"HypsoSelAtAltitudeCm", Nothing, [] { gSink = HypsoSelAtAltitudeCm(gPressurePa, 50000); },
     kNoGoal, kNoGoal},
    // Every operation with stray arguments too, for the access check more than the figures.
    {"EveryOperation", Nothing, [] { perma_test::ExerciseEveryOperation(gPerma); }, kNoGoal,
     kNoGoal},
};

template <std::size_t a, std::size_t b, std::size_t c>
constexpr std::array<Operation, a + b + c> Joined(const Operation (&first)[a],
                                                  const std::array<Operation, b>& second,
                                                  const Operation (&third)[c]) {
    std::array<Operation, a + b + c> all{};
    std::size_t at = 0;
    for (const Operation& op : first) {
        all[at++] = op;
    }
    for (const Operation& op : second) {
        all[at++] = op;
    }
    for (const Operation& op : third) {
        all[at++] = op;
    }
    return all;
}

// Every row, in order.
constexpr auto kOperations = Joined(kStoreOperations, kAccessorOperations, kOtherOperations);

}  // namespace perma_bench
