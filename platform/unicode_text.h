// UTF-16 text (of the registry, the publisher and the link modules) and UTF-8
// text (the "ANSI" text of this platform), one into the other, and names
// compared without regard to case the way the host platform compares them:
// both sides upper-cased character by character, with a table of our own that
// covers Latin, Greek and Cyrillic letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lx {

// Surrogate pairs become one four-byte sequence; an unpaired surrogate
// becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// A byte that does not begin a valid sequence (overlong, surrogate, beyond
// U+10FFFF, cut short) becomes U+FFFD; characters beyond U+FFFF become pairs.
std::u16string utf8ToUtf16(std::string_view text);

// UTF-16 units as little-endian bytes (the stored form of registry texts
// and of UTF-16 files), and back; an odd last byte is no part of a unit.
std::string utf16ToLeBytes(std::u16string_view units);
std::u16string utf16FromLeBytes(std::string_view bytes);

// The upper-case form of a character (itself when it has none in our table).
char32_t upperCaseChar(char32_t c);
char32_t lowerCaseChar(char32_t c);

// Whole texts upper- or lower-cased character by character.
std::u16string upperCaseText(std::u16string_view text);
std::u16string lowerCaseText(std::u16string_view text);

// <0, 0, >0 as a sorts before, equal to or after b, both upper-cased; UTF-8
// and UTF-16 forms order alike.
int compareNoCase(std::string_view a, std::string_view b);
int compareNoCase(std::u16string_view a, std::u16string_view b);

inline bool equalNoCase(std::string_view a, std::string_view b) { return compareNoCase(a, b) == 0; }
inline bool equalNoCase(std::u16string_view a, std::u16string_view b) { return compareNoCase(a, b) == 0; }

// True when text begins with prefix, compared without regard to case over the
// prefix's length.
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);

}  // namespace lx
