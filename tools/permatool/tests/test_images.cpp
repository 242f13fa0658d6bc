#include "test_images.h"

#include <algorithm>
#include <random>

#include "backup_memory_host.h"
#include "perma.h"

namespace permatool_test {
namespace {

Bytes CurrentImage() {
    const std::uint8_t* image = gBackupMemory + perma_host::kBackupImageStart;
    return Bytes(image, image + kImageSize);
}

void WriteFlight(CPerma& perma, const Flight& f) {
    perma.WriteYear(f.i, f.year);
    perma.WriteMon(f.i, f.mon);
    perma.WriteDom(f.i, f.dom);
    perma.WriteFHrs(f.i, f.fhrs);
    perma.WriteFMin(f.i, f.fmin);
    perma.WriteFSec(f.i, f.fsec);
    perma.WriteLHr(f.i, f.lhr);
    perma.WriteLMin(f.i, f.lmin);
    perma.WriteLaunchAltM(f.i, f.launch);
    perma.WriteMaxAltM(f.i, f.max);
    perma.WriteLZAltM(f.i, f.lz);
    perma.WriteMaxCRCm(f.i, f.climb);
    perma.WriteMaxSRCm(f.i, f.sink);
}

}  // namespace

Bytes ImageWith(const std::vector<Flight>& flights) {
    CPerma perma;
    perma.WriteDefaults();
    for (const Flight& f : flights) {
        WriteFlight(perma, f);
    }
    return CurrentImage();
}

Bytes FactoryImage() {
    CPerma().WriteDefaults();
    return CurrentImage();
}

Bytes FlightsImage() {
    CPerma perma;
    perma.WriteDefaults();
    WriteFlight(perma, {0, 23, 7, 14, 1, 23, 45, 13, 5, 1210, 2874, 452, 512, 730});
    WriteFlight(perma, {1, 23, 7, 15, 0, 7, 9, 9, 30, 1210, 1250, 1190, 180, 240});
    // Every field at its largest: the table must widen its columns, not break them.
    WriteFlight(perma,
                {2, 255, 255, 255, 255, 255, 255, 255, 255, 65535, 65535, 65535, 65535, 65535});
    // One field off its factory value is enough to make a record used, the first word field
    // and the last field alike. 511 is 0x01FF, whose bytes add up to 256: the checksum stays
    // what it is without this record.
    perma.WriteLaunchAltM(48, 511);
    perma.WriteMaxSRCm(49, 1);
    perma.WriteCurInx(3);
    return CurrentImage();
}

Bytes BadChecksumImage() {
    Bytes image = FlightsImage();
    ++image[kImageSize - 1];
    return image;
}

Bytes InsideRangesImage() {
    CPerma perma;
    perma.WriteDefaults();
    perma.WriteHypsoSel(23);
    perma.WriteSinkThresholdCm(120);
    perma.WriteWindowSecs(4);
    perma.WriteCurInx(5);
    perma.WriteKLPFC(12);
    return CurrentImage();
}

Bytes OutOfRangeImage() {
    CPerma perma;
    perma.WriteDefaults();
    perma.WriteHypsoSel(45);
    perma.WriteSinkThresholdCm(300);  // stores 44
    perma.WriteWindowSecs(0);
    perma.WriteCurInx(49);  // the upper bound itself is in range
    perma.WriteKLPFC(200);
    return CurrentImage();
}

Bytes Dump(const Bytes& image, std::size_t size) {
    std::mt19937 rng(6);
    Bytes dump(size);
    std::generate(dump.begin(), dump.end(), [&] { return static_cast<std::uint8_t>(rng()); });
    std::copy(image.begin(), image.end(), dump.begin() + kDumpImageAt);
    return dump;
}

}  // namespace permatool_test
