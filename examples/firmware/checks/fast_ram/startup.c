/* What the store asks of a firmware's startup: the fast work RAM code copied from ROM before
 * the first call into it. The vector code before Reset sets up the stack. */
#include <stdint.h>

extern uint32_t __fast_start[], __fast_end[];
extern const uint32_t __fast_load[];
extern uint32_t __data_start[], __data_end[];
extern const uint32_t __data_load[];
extern uint32_t __bss_start[], __bss_end[];

int main(void);

static void Copy(uint32_t* to, uint32_t* end, const uint32_t* from) {
    while (to < end) {
        *to++ = *from++;
    }
}

__attribute__((noreturn)) void Reset(void) {
    Copy(__fast_start, __fast_end, __fast_load);
    Copy(__data_start, __data_end, __data_load);
    for (uint32_t* p = __bss_start; p < __bss_end; ++p) {
        *p = 0;
    }
    main();
    for (;;) {
    }
}
