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

// The Unicode code point of a Windows-1252 byte. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// controls of the same value, so that every byte has one.
uint32_t windows1252ToCodePoint(unsigned char c);

// The Windows-1252 byte of a code point, or -1 when the code page has none
// (Greek, Cyrillic, CJK, most symbols). The inverse of the above.
int codePointToWindows1252(uint32_t codePoint);

// Windows-1252 text of n UTF-16LE code units at src, through the code
// point table: a character the code page lacks becomes '?' (a surrogate
// pair is one character), never its low byte. dst has room for n bytes;
// returns the bytes written.
size_t utf16leToWindows1252(const uint8_t* src, size_t n, char* dst);
// The same from native char16_t units.
size_t utf16ToWindows1252(const char16_t* src, size_t n, char* dst);
// n Windows-1252 bytes as n UTF-16 units (every byte has one code point,
// all below U+10000).
void windows1252ToUtf16(const char* src, size_t n, char16_t* dst);

}  // namespace lx
