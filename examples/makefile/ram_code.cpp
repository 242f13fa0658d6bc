// Built with -marm while the library is thumb code: the calls into it go through
// interworking, and perma.h compiles the same in either instruction set.
#include "ram_code.h"

#include "perma.h"

void RamLogStart(int launchAltitudeCm) {
    CPerma perma;
    perma.WriteLaunchAltM(perma.ReadCurInx(), launchAltitudeCm / 100);
}
