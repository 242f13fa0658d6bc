/* The generated tables compiled as C: the definition must stand as a C translation unit. */
#include "hypso_tables.h"
