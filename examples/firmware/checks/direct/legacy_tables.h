// The table text behind a header, where hypso_add_tables does not look: the generated
// definition is added, so this copy must not compile.
#pragma once

#include "hypso15.txt"
