// The store for firmware written in C: each operation of CPerma as a function named
// CPerma_ and the operation, taking the object first. Includable from C99 and from C++,
// where CPerma is the class of perma.h itself.
#pragma once

#ifdef __cplusplus
#include "perma.h"
#define PERMA_C_NOEXCEPT noexcept
extern "C" {
#else
#include <stdint.h>

#include "perma_layout.h"

// The same one 32-bit word as the C++ class: the image lives in backup memory, and every
// object is a view of it. The member is reserved; only CPerma_WriteDefaults touches it.
typedef struct CPerma {
    uint32_t mSpare;
} CPerma;
#define PERMA_C_NOEXCEPT
#endif

// Primitives and the checksum (offsets are image offsets).
void CPerma_WriteByte(CPerma* perma, int offset, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteWord(CPerma* perma, int offset, int value) PERMA_C_NOEXCEPT;
int CPerma_ReadWord(CPerma* perma, int offset) PERMA_C_NOEXCEPT;
int CPerma_BadChecksum(CPerma* perma) PERMA_C_NOEXCEPT;
void CPerma_UpdateChecksum(CPerma* perma) PERMA_C_NOEXCEPT;

// Settings, a pair for each row of PERMA_SETTINGS in perma_layout.h:
//   int CPerma_ReadHypsoSel(CPerma* perma);
//   void CPerma_WriteHypsoSel(CPerma* perma, int value);
// Reads force the stored byte into the read range; writes store it unclamped.
#define PERMA_C_SETTING(name, offset, widthBytes, lo, hi, factory, unit, content) \
    int CPerma_Read##name(CPerma* perma) PERMA_C_NOEXCEPT;                        \
    void CPerma_Write##name(CPerma* perma, int value) PERMA_C_NOEXCEPT;
PERMA_SETTINGS(PERMA_C_SETTING)
#undef PERMA_C_SETTING

// Flight log record i (0..49), a pair for each row of PERMA_RECORD_FIELDS:
//   int CPerma_ReadMaxAltM(CPerma* perma, int i);
//   void CPerma_WriteMaxAltM(CPerma* perma, int i, int value);
#define PERMA_C_FIELD(name, offset, widthBytes, lo, hi, factory, unit, content) \
    int CPerma_Read##name(CPerma* perma, int i) PERMA_C_NOEXCEPT;               \
    void CPerma_Write##name(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
PERMA_RECORD_FIELDS(PERMA_C_FIELD)
#undef PERMA_C_FIELD

// Factory reset.
void CPerma_WriteDefaults(CPerma* perma) PERMA_C_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#undef PERMA_C_NOEXCEPT
