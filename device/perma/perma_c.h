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

// Settings: reads force the stored byte into the read range; writes store it unclamped.
int CPerma_ReadHypsoSel(CPerma* perma) PERMA_C_NOEXCEPT;
int CPerma_ReadSinkThresholdCm(CPerma* perma) PERMA_C_NOEXCEPT;
int CPerma_ReadWindowSecs(CPerma* perma) PERMA_C_NOEXCEPT;
int CPerma_ReadCurInx(CPerma* perma) PERMA_C_NOEXCEPT;
int CPerma_ReadKLPFC(CPerma* perma) PERMA_C_NOEXCEPT;
void CPerma_WriteHypsoSel(CPerma* perma, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteSinkThresholdCm(CPerma* perma, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteWindowSecs(CPerma* perma, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteCurInx(CPerma* perma, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteKLPFC(CPerma* perma, int value) PERMA_C_NOEXCEPT;

// Flight log record i (0..49).
int CPerma_ReadYear(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadMon(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadDom(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadFHrs(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadFMin(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadFSec(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadLHr(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadLMin(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadLaunchAltM(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadMaxAltM(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadLZAltM(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadMaxCRCm(CPerma* perma, int i) PERMA_C_NOEXCEPT;
int CPerma_ReadMaxSRCm(CPerma* perma, int i) PERMA_C_NOEXCEPT;
void CPerma_WriteYear(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteMon(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteDom(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteFHrs(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteFMin(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteFSec(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteLHr(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteLMin(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteLaunchAltM(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteMaxAltM(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteLZAltM(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteMaxCRCm(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;
void CPerma_WriteMaxSRCm(CPerma* perma, int i, int value) PERMA_C_NOEXCEPT;

// Factory reset.
void CPerma_WriteDefaults(CPerma* perma) PERMA_C_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#undef PERMA_C_NOEXCEPT
