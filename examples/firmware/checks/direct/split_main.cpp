// Reads the table through the header while another source holds the older rule's include.
#include <cstdio>

#include "hypso_tables.h"

int main() {
    std::printf("%d\n", gHypso[0][0]);
    return 0;
}
