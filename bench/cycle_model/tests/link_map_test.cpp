// Which bytes of a program came from which archive, as the linker's map tells.
#include "link_map.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace cycle_model;

// Placed sections come in two layouts: .text has its address, size and file on the same line, the
// longer names have them on the next. The line that repeats 0x00008028 names a symbol and must not
// count as a further section.
constexpr const char* kMap =
    "Discarded input sections\n"
    "\n"
    " .text._ZN6CPerma9WriteByteEii\n"
    "                0x00000000       0x34 /b/libperma.a(perma.cpp.obj)\n"
    "\n"
    "Linker script and memory map\n"
    "\n"
    " .text          0x00008000       0x28 /b/CMakeFiles/fw.dir/main.cpp.obj\n"
    " .text._ZN6CPerma11BadChecksumEv\n"
    "                0x00008028       0x38 /b/libperma.a(perma.cpp.obj)\n"
    "                0x00008028                _ZN6CPerma11BadChecksumEv\n"
    " *fill*         0x00008060        0x2 \n"
    " .rodata._ZN12_GLOBAL__N_1L13kSettingRangeE\n"
    "                0x00008064        0xf /b/libperma.a(perma.cpp.obj)\n"
    " .text.CPerma_ReadCurInx\n"
    "                0x00008074        0xc /b/libnotperma.a(perma_c.cpp.obj)\n";

TEST(LinkMap, PlacedSectionsAndTheirArchives) {
    std::istringstream in(kMap);
    const std::vector<InputSection> sections = ReadLinkMap(in);
    ASSERT_EQ(sections.size(), 4u);  // not the discarded one, not the fill
    EXPECT_EQ(sections[1].name, ".text._ZN6CPerma11BadChecksumEv");
    EXPECT_EQ(sections[1].address, 0x8028u);
    EXPECT_EQ(sections[1].bytes, 0x38u);
    EXPECT_EQ(sections[2].bytes, 0xfu);
    // In map order. main.cpp.obj comes from no archive, and libnotperma.a also ends in perma.a but
    // must not pass for libperma.a.
    const bool fromPerma[] = {false, true, true, false};
    for (std::size_t k = 0; k < sections.size(); ++k) {
        EXPECT_EQ(FromArchive(sections[k], "libperma.a"), fromPerma[k]) << sections[k].name;
    }
}

}  // namespace
