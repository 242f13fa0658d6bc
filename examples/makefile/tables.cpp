// The one definition of gHypso. The declaration comes first, so that the definition has
// external linkage; HYPSO_TABLES names the generated text ("hypso15.txt").
#include "hypso_tables.h"

#include HYPSO_TABLES
