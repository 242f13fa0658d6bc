// A changed image's download name: the original's base, the date and time, its extension;
// never longer than a browser and a file system take.
#include "download_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const permatool::DateTime kWhen{2027, 1, 2, 14, 5, 12};
const std::string kDate = "-2027-01-02-140512";

TEST(DownloadName, BaseDateAndTimeToTheSecondThenTheExtension) {
    const struct {
        std::string original, expected;
    } cases[] = {
        {"flight.sav", "flight" + kDate + ".sav"},
        {"flight", "flight" + kDate},
        {"backup.2026.img", "backup.2026" + kDate + ".img"},
        {".hidden", ".hidden" + kDate},
        {"a b\n--help.img", "a b\n--help" + kDate + ".img"},
        {"x.a-very-long-extension-indeed", "x.a-very-long-extension-indeed" + kDate},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(permatool::DownloadName(c.original, kWhen), c.expected) << c.original;
    }
    EXPECT_EQ(permatool::DownloadName("f.img", {2026, 12, 31, 23, 59, 59}),
              "f-2026-12-31-235959.img");
}

// Shortened to 200 bytes at a character boundary: the date and extension stay whole.
TEST(DownloadName, FitsTwoHundredBytesWithoutSplittingACharacter) {
    const std::string e = "\xc3\xa9";              // 2 bytes
    const std::string plane = "\xe2\x9c\x88";      // 3 bytes
    const std::string emoji = "\xf0\x9f\xaa\x82";  // 4 bytes
    for (const std::string& unit : {std::string("n"), e, plane, emoji}) {
        for (std::size_t count = 60; count < 260; count += 7) {
            std::string base;
            while (base.size() < count) {
                base += unit;
            }
            const std::string name = permatool::DownloadName(base + ".img", kWhen);
            EXPECT_LE(name.size(), permatool::kDownloadNameMaxBytes) << count;
            const std::string kept = kDate + ".img";
            ASSERT_GE(name.size(), kept.size());
            EXPECT_EQ(name.substr(name.size() - kept.size()), kept) << count;
            const std::string shortened = name.substr(0, name.size() - kept.size());
            EXPECT_EQ(shortened.size() % unit.size(), 0u) << count;  // whole characters only
            EXPECT_EQ(base.compare(0, shortened.size(), shortened), 0) << count;
            if (base.size() + kept.size() <= permatool::kDownloadNameMaxBytes) {
                EXPECT_EQ(shortened, base) << count;
            } else {
                EXPECT_GT(shortened.size() + unit.size() + kept.size(),
                          permatool::kDownloadNameMaxBytes)
                    << count;  // as long as fits
            }
        }
    }
}

}  // namespace
