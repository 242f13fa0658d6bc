// Device test program: the store's behaviour cases on the device build, run at the real
// address of backup memory (under qemu-arm, through semihosting).
#include <cstdint>
#include <cstdio>

#include "bare_test.h"
#include "device_sram.h"

int main() {
    if (reinterpret_cast<std::uintptr_t>(gSram) != 0x0E000000u) {
        std::printf("backup memory is at %p, not 0x0E000000\n", static_cast<void*>(gSram));
        std::printf("0 passed, 1 failed\n");
        return 1;
    }
    return bare_test::RunAll() == 0 ? 0 : 1;
}
