// The C interface of the store: each function hands its call to the object it is given.
#include "perma_c.h"

void CPerma_WriteByte(CPerma* perma, int offset, int value) noexcept {
    perma->WriteByte(offset, value);
}
void CPerma_WriteWord(CPerma* perma, int offset, int value) noexcept {
    perma->WriteWord(offset, value);
}
int CPerma_ReadWord(CPerma* perma, int offset) noexcept {
    return perma->ReadWord(offset);
}
int CPerma_BadChecksum(CPerma* perma) noexcept {
    return perma->BadChecksum();
}
void CPerma_UpdateChecksum(CPerma* perma) noexcept {
    perma->UpdateChecksum();
}
int CPerma_ReadHypsoSel(CPerma* perma) noexcept {
    return perma->ReadHypsoSel();
}
int CPerma_ReadSinkThresholdCm(CPerma* perma) noexcept {
    return perma->ReadSinkThresholdCm();
}
int CPerma_ReadWindowSecs(CPerma* perma) noexcept {
    return perma->ReadWindowSecs();
}
int CPerma_ReadCurInx(CPerma* perma) noexcept {
    return perma->ReadCurInx();
}
int CPerma_ReadKLPFC(CPerma* perma) noexcept {
    return perma->ReadKLPFC();
}
void CPerma_WriteHypsoSel(CPerma* perma, int value) noexcept {
    perma->WriteHypsoSel(value);
}
void CPerma_WriteSinkThresholdCm(CPerma* perma, int value) noexcept {
    perma->WriteSinkThresholdCm(value);
}
void CPerma_WriteWindowSecs(CPerma* perma, int value) noexcept {
    perma->WriteWindowSecs(value);
}
void CPerma_WriteCurInx(CPerma* perma, int value) noexcept {
    perma->WriteCurInx(value);
}
void CPerma_WriteKLPFC(CPerma* perma, int value) noexcept {
    perma->WriteKLPFC(value);
}
int CPerma_ReadYear(CPerma* perma, int i) noexcept {
    return perma->ReadYear(i);
}
int CPerma_ReadMon(CPerma* perma, int i) noexcept {
    return perma->ReadMon(i);
}
int CPerma_ReadDom(CPerma* perma, int i) noexcept {
    return perma->ReadDom(i);
}
int CPerma_ReadFHrs(CPerma* perma, int i) noexcept {
    return perma->ReadFHrs(i);
}
int CPerma_ReadFMin(CPerma* perma, int i) noexcept {
    return perma->ReadFMin(i);
}
int CPerma_ReadFSec(CPerma* perma, int i) noexcept {
    return perma->ReadFSec(i);
}
int CPerma_ReadLHr(CPerma* perma, int i) noexcept {
    return perma->ReadLHr(i);
}
int CPerma_ReadLMin(CPerma* perma, int i) noexcept {
    return perma->ReadLMin(i);
}
int CPerma_ReadLaunchAltM(CPerma* perma, int i) noexcept {
    return perma->ReadLaunchAltM(i);
}
int CPerma_ReadMaxAltM(CPerma* perma, int i) noexcept {
    return perma->ReadMaxAltM(i);
}
int CPerma_ReadLZAltM(CPerma* perma, int i) noexcept {
    return perma->ReadLZAltM(i);
}
int CPerma_ReadMaxCRCm(CPerma* perma, int i) noexcept {
    return perma->ReadMaxCRCm(i);
}
int CPerma_ReadMaxSRCm(CPerma* perma, int i) noexcept {
    return perma->ReadMaxSRCm(i);
}
void CPerma_WriteYear(CPerma* perma, int i, int value) noexcept {
    perma->WriteYear(i, value);
}
void CPerma_WriteMon(CPerma* perma, int i, int value) noexcept {
    perma->WriteMon(i, value);
}
void CPerma_WriteDom(CPerma* perma, int i, int value) noexcept {
    perma->WriteDom(i, value);
}
void CPerma_WriteFHrs(CPerma* perma, int i, int value) noexcept {
    perma->WriteFHrs(i, value);
}
void CPerma_WriteFMin(CPerma* perma, int i, int value) noexcept {
    perma->WriteFMin(i, value);
}
void CPerma_WriteFSec(CPerma* perma, int i, int value) noexcept {
    perma->WriteFSec(i, value);
}
void CPerma_WriteLHr(CPerma* perma, int i, int value) noexcept {
    perma->WriteLHr(i, value);
}
void CPerma_WriteLMin(CPerma* perma, int i, int value) noexcept {
    perma->WriteLMin(i, value);
}
void CPerma_WriteLaunchAltM(CPerma* perma, int i, int value) noexcept {
    perma->WriteLaunchAltM(i, value);
}
void CPerma_WriteMaxAltM(CPerma* perma, int i, int value) noexcept {
    perma->WriteMaxAltM(i, value);
}
void CPerma_WriteLZAltM(CPerma* perma, int i, int value) noexcept {
    perma->WriteLZAltM(i, value);
}
void CPerma_WriteMaxCRCm(CPerma* perma, int i, int value) noexcept {
    perma->WriteMaxCRCm(i, value);
}
void CPerma_WriteMaxSRCm(CPerma* perma, int i, int value) noexcept {
    perma->WriteMaxSRCm(i, value);
}
void CPerma_WriteDefaults(CPerma* perma) noexcept {
    perma->WriteDefaults();
}
