/* The declaration and the generated definition, compiled as C. */
#include "hypso_tables.h"

int FirstEntryCm(int table) {
    return gHypso[table][0];
}
