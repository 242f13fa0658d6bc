// Random write sequences against the plain reference of the image.
#include "perma_model.h"

#include <cstdint>
#include <cstring>

#include "perma.h"
#include "test_image.h"
#include "unit_test.h"

namespace {

using perma_model::Image;
using perma_model::Op;
using perma_model::Rng;
using namespace perma_test;

const char* const kKindNames[] = {"byte", "word", "setting", "field"};

// Each write leaves the image equal to the reference, reads back what the reference reads,
// and carries the checksum drift forward unchanged: 0 stays 0, anything else stays itself.
TEST(Model, RandomWriteSequences) {
    for (std::uint32_t seed : {1u, 2u, 3u, 0xC0FFEEu}) {
        for (int drift : {0, 1, 200}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", drift " << drift);
            Rng rng{seed};
            Image model = RandomImage(rng, drift);
            SetImage(model);
            CPerma perma;
            // The member holds garbage: nothing may depend on it.
            std::memset(static_cast<void*>(&perma), 0x5A, sizeof perma);
            for (int n = 0; n < 3000; ++n) {
                const Op op = perma_model::RandomOp(rng);
                const int read = perma_model::Apply(op, perma);
                const int expectedRead = perma_model::Apply(op, model);
                ASSERT_EQ(read, expectedRead)
                    << "op " << n << ": " << kKindNames[op.kind] << " " << op.which << " at "
                    << op.where << " = " << op.value;
                ASSERT_EQ(FirstDifference(CurrentImage(), model), -1) << "op " << n;
                ASSERT_EQ(CurrentImage().Drift(), drift) << "op " << n;
                ASSERT_EQ(perma.BadChecksum(), drift != 0 ? 1 : 0) << "op " << n;
            }
        }
    }
}

}  // namespace
