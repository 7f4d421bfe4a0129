// Character case, accent and OEM conversion of 8-bit engine text. Engine text
// is Windows-1252; OEM text is code page 437. The tables are compiled in and
// never depend on the C locale, so results are the same on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lx {

// Upper-cases n bytes in place (Windows-1252 letters, accented ones too;
// bytes without an upper-case form in the code page stay as they are).
void charUpperBuff(char* text, size_t n);

// Lower-cases n bytes in place.
void charLowerBuff(char* text, size_t n);

// Converts n bytes of code page 437 text to Windows-1252. Codes 0-127 stay;
// a character that Windows-1252 lacks becomes its nearest look-alike (box
// drawing to '+', '-', '|', '=', Greek letters to Latin ones). src and dst
// may be the same buffer.
void oemToCharBuff(const char* src, char* dst, size_t n);

// The Windows-1252 character without its accent ('e' for e acute, 'S' for
// S caron); every other byte maps to itself. Ligatures and letters with no
// plain base (ae, oe, sharp s, thorn) stay as they are.
unsigned char unaccentChar(unsigned char c);

}  // namespace lx
