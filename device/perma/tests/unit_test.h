// The test framework: GoogleTest on the host; on the device, where it does not build,
// a bare-metal runner with the same macros for the cases these files use.
#pragma once

#if defined(PERMA_DEVICE)
#include "bare_test.h"
#else
#include <gtest/gtest.h>
#endif
