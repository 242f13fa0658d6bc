// The table's one definition, included the way older firmware does.
#include <cstdio>

#include "hypso15.txt"

int main() {
    std::printf("%d\n", gHypso[0][0]);
    return 0;
}
