// Device test program: the look-up's cases on the emulated CPU, through semihosting.
#include "bare_test.h"

int main() {
    return bare_test::RunAll() == 0 ? 0 : 1;
}
