/* The look-up and the table choice as compiled in C99 (altitude_c99.c) and in C++11
   (altitude_cxx11.cpp), over the program's gHypso. */
#ifndef ALTITUDE_DIALECTS_H
#define ALTITUDE_DIALECTS_H

#ifdef __cplusplus
extern "C" {
#endif
int HypsoC99RowAltitudeCm(const int* row, int pressurePa);
int HypsoC99SelAtAltitudeCm(int pressurePa, int altitudeCm);
int HypsoCxx11RowAltitudeCm(const int* row, int pressurePa);
int HypsoCxx11SelAtAltitudeCm(int pressurePa, int altitudeCm);
#ifdef __cplusplus
}
#endif

#endif
