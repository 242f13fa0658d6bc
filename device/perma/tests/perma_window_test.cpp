// The store owns the image window 0x4004..0x4390 of backup memory and no other byte.
#include <cstdint>

#include "perma.h"
#include "test_image.h"
#include "unit_test.h"

namespace {

using namespace perma_test;

TEST(Window, NothingOutsideTheImageChanges) {
    auto pattern = [](int k) { return static_cast<std::uint8_t>(k * 7 + 3); };
    for (int k = 0; k < kBackupSize; ++k) {
        BackupBytes()[k] = pattern(k);
    }
    CPerma perma{};
    ExerciseEveryOperation(perma);
    for (int k = 0; k < kBackupSize; ++k) {
        if (k < 0x4004 || k > 0x4390) {
            ASSERT_EQ(BackupBytes()[k], pattern(k)) << "backup memory offset " << k;
        }
    }
}

}  // namespace
