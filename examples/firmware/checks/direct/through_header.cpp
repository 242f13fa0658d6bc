/*
 * Prints the first table entry, reaching gHypso's definition only through legacy_tables.h.
 */
#include <cstdio>

#include "legacy_tables.h"

int main() {
    std::printf("%d\n", gHypso[0][0]);
    return 0;
}
