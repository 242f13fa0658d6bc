// Stores that reach backup memory other than a byte at a time, each a way the store could
// go wrong that the emulator's RAM would not notice: the access check must report each one.
#pragma once

namespace perma_mutants {

void ZeroImageByWords() noexcept;  // a factory reset's zeroing by 32-bit stores (stmia)
void StoreHalfword() noexcept;     // WriteMaxAltM(3, 1500) by one halfword store
unsigned LoadWord() noexcept;      // the four settings bytes 0..3 by one word load

}  // namespace perma_mutants
