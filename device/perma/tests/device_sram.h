// The 64 KiB backup SRAM of the device test programs, which their link places at the
// handheld's 0x0E000000 (device_sram.c). Includable from C and C++.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint8_t gSram[0x10000];

#ifdef __cplusplus
}
#endif
