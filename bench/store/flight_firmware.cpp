// A realistic firmware on the store: the boot check and the factory reset, every setting
// read at start-up, and one whole flight log record written when a flight ends. Linked only
// to measure what the store puts into flash.
#include "perma.h"

// What the rest of the firmware would read; volatile, so that no read is dropped.
volatile int gSettings[4];

extern "C" [[noreturn]] void Reset() {
    CPerma perma;
    if (perma.BadChecksum() != 0) {
        perma.WriteDefaults();
    }
    gSettings[0] = perma.ReadHypsoSel();
    gSettings[1] = perma.ReadSinkThresholdCm();
    gSettings[2] = perma.ReadWindowSecs();
    gSettings[3] = perma.ReadKLPFC();
    const int i = perma.ReadCurInx();
    perma.WriteYear(i, 26);
    perma.WriteMon(i, 12);
    perma.WriteDom(i, 21);
    perma.WriteFHrs(i, 1);
    perma.WriteFMin(i, 42);
    perma.WriteFSec(i, 7);
    perma.WriteLHr(i, 14);
    perma.WriteLMin(i, 5);
    perma.WriteLaunchAltM(i, 1250);
    perma.WriteMaxAltM(i, 2830);
    perma.WriteLZAltM(i, 610);
    perma.WriteMaxCRCm(i, 420);
    perma.WriteMaxSRCm(i, 380);
    perma.WriteCurInx(i + 1 < CPerma::kRecordCount ? i + 1 : 0);
    for (;;) {
    }
}
