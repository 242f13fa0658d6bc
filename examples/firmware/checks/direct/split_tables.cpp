// The older rule's definition alone, without the declaration before it.
#include "hypso15.txt"
