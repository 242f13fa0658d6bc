// Runs each wide access of wide_access_mutants.cpp once, for the access check to find.
#include "wide_access_mutants.h"

volatile unsigned gLoaded;

int main() {
    perma_mutants::ZeroImageByWords();
    perma_mutants::StoreHalfword();
    gLoaded = perma_mutants::LoadWord();
    return 0;
}
