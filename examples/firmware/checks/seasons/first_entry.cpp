// Prints the temperature the tables were made for and their first entry, through the
// look-up header that hypso_add_tables gives a target without the store.
#include <cstdio>

#include "hypso_altitude.h"
#include "hypso_tables.h"

int main() {
    std::printf("%d %d\n", HYPSO_TEMPERATURE_C, HypsoRowAltitudeCm(gHypso[0], PA_INIT));
    return 0;
}
