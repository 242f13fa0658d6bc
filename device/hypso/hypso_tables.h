/* The altitude tables that hypso writes, as the firmware's sources see them: the macros and
   the declaration of gHypso. Any number of C and C++ sources may include this; the table
   itself is compiled once, in the one source that includes the generated hypsoNN.txt after
   this header (or, with hypso_add_tables, in a unit generated for the target). */
#ifndef HYPSO_TABLES_H
#define HYPSO_TABLES_H

/* The same tokens as in hypsoNN.txt, so a unit may see both. */
#define NUM_PZLUTS 40
#define PZLUT_ENTRIES 75
#define PA_INIT 102860
#define PA_DELTA 1024

#ifdef __cplusplus
extern "C" {
#endif
extern const int gHypso[NUM_PZLUTS][PZLUT_ENTRIES];
#ifdef __cplusplus
}
#endif

#endif
