// The altitude tables that tables.cpp compiles in: any number of sources may include this.
#pragma once

#define NUM_PZLUTS 40
#define PZLUT_ENTRIES 75
#define PA_INIT 102860
#define PA_DELTA 1024

extern const int gHypso[NUM_PZLUTS][PZLUT_ENTRIES];
