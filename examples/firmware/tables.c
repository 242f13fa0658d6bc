/* The declaration compiled as C: in the firmware beside C++ sources, and alone in a C
   target, whose generated definition is then C too. */
#include "first_entry.h"
#include "hypso_tables.h"

int FirstEntryCm(int table) {
    return gHypso[table][0];
}
