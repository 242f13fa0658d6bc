/*
 * Defines gSram in section .sram, for the link to place.
 */
#include "device_sram.h"

__attribute__((section(".sram"))) uint8_t gSram[0x10000];
