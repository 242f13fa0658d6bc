// The C interface of the store: each function hands its call to the object it is given.
#include "perma_c.h"

// Gives C code plain functions for the store's member functions. The definitions take their C
// linkage from the declarations in perma_c.h, so a signature changed here must change there too.
// Nothing here tests the pointer; offset and index checks happen inside CPerma.
void CPerma_WriteByte(CPerma* perma, int offset, int value) noexcept {
    perma->WriteByte(offset, value);
}
void CPerma_WriteWord(CPerma* perma, int offset, int value) noexcept {
    perma->WriteWord(offset, value);
}
// A result of 0 is ambiguous: a stored zero word, or an offset outside 0..906.
int CPerma_ReadWord(CPerma* perma, int offset) noexcept {
    return perma->ReadWord(offset);
}
int CPerma_BadChecksum(CPerma* perma) noexcept {
    return perma->BadChecksum();
}
// Writes adjust the checksum by difference, so a mismatch survives them; this recomputes it from
// all data bytes.
void CPerma_UpdateChecksum(CPerma* perma) noexcept {
    perma->UpdateChecksum();
}

// Only name is used; the row HypsoSel yields CPerma_ReadHypsoSel and CPerma_WriteHypsoSel.
#define PERMA_C_SETTING(name, offset, widthBytes, lo, hi, factory, unit, content) \
    int CPerma_Read##name(CPerma* perma) noexcept {                               \
        return perma->Read##name();                                               \
    }                                                                             \
    void CPerma_Write##name(CPerma* perma, int value) noexcept {                  \
        perma->Write##name(value);                                                \
    }
PERMA_SETTINGS(PERMA_C_SETTING)
#undef PERMA_C_SETTING

#define PERMA_C_FIELD(name, offset, widthBytes, lo, hi, factory, unit, content) \
    int CPerma_Read##name(CPerma* perma, int i) noexcept {                      \
        return perma->Read##name(i);                                            \
    }                                                                           \
    void CPerma_Write##name(CPerma* perma, int i, int value) noexcept {         \
        perma->Write##name(i, value);                                           \
    }
PERMA_RECORD_FIELDS(PERMA_C_FIELD)
#undef PERMA_C_FIELD

void CPerma_WriteDefaults(CPerma* perma) noexcept {
    // Also clears the object's own word, so perma must point to writable storage.
    perma->WriteDefaults();
}
