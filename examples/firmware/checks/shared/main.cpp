/*
 * Prints the tables' temperature and first raw entry, using hypso_tables.h alone.
 */
#include <cstdio>

#include "hypso_tables.h"

int main() {
    std::printf("%d %d\n", HYPSO_TEMPERATURE_C, gHypso[0][0]);
    return 0;
}
