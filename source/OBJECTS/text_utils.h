// Helpers on NUL-terminated 8-bit texts and on 32-bit numbers used all over
// the engine. White space is the codes 9-13 and 32; no byte of 128 or above
// counts as white space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>

class XString;

// Texts.
inline bool isWhiteChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == 32 || (u >= 9 && u <= 13);
}
// ASCII letters only; every other byte as it is.
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// A set of byte values, as marks of a request are looked up.
class ByteSet {
 public:
  // The characters given, NULs left out (a NUL mark is switched off).
  ByteSet(std::initializer_list<char> chars) {
    for (const char c : chars)
      if (c != 0) bits_[static_cast<uint8_t>(c) >> 6] |= uint64_t{1} << (static_cast<uint8_t>(c) & 63);
  }
  bool has(char c) const {
    const auto u = static_cast<uint8_t>(c);
    return ((bits_[u >> 6] >> (u & 63)) & 1) != 0;
  }

 private:
  uint64_t bits_[4] = {0, 0, 0, 0};
};
bool isBlank(const char* text);  // null, empty or white space only
void trimRight(char* text);      // in place
void trimLeft(char* text);       // in place; the rest moves forward
// Removes a leading double quote, and the last char too when it is one.
void unquote(char* text);
// dest = src without leading white space, every later run of white space one
// blank. REQUIRES: dest holds strlen(src) + 1 bytes.
void collapseSpacesCopy(char* dest, const char* src);  // dest may be src
// In place over the length bytes of text: each char of source becomes the
// char of target at its place (the shorter list decides how many pairs); with
// no target the chars of source are dropped. Returns the new length; text is
// terminated then.
int translateCharsInPlace(char* text, int length, const char* source, const char* target);
// Index of the last '.' in the last component of a path of length chars
// (after its last '/', and its last '\\' too when backslashSeparates); -1
// when that component has none.
int extensionDot(const char* text, int length, bool backslashSeparates);
// Cuts text of length chars to n chars (n < 0: that many fewer, at least 0);
// a longer n changes nothing. Returns the new length.
int truncateInPlace(char* text, int length, int n);
// Removes n chars at pos (fewer when the text ends first); nothing for a pos
// outside the text or n < 1. Returns the new length.
int removeInPlace(char* text, int length, int pos, int n);
// At most size - 1 chars and a terminator; null src gives "" (size > 0);
// null dest or size < 1 does nothing.
void copyString(char* dest, const char* src, int size);
// strcmp order on unsigned bytes; null equals null and sorts first.
int compareStrings(const char* a, const char* b);
// First occurrence of pattern in text with ASCII case folded; null when
// either is null or empty, or when there is none.
const char* findNoCase(const char* text, const char* pattern);
char* findNoCase(char* text, const char* pattern);
// "*" any run, "?" any one char; a blank text matches only a blank pattern.
bool wildcardMatch(const char* text, const char* pattern);
bool wildcardMatchNoCase(const char* text, const char* pattern);
// Count of the char open minus the count of the char open + 1 ("(" and ")").
int bracketBalance(const char* text, char open);
// Skips separators (null: blank, tab, LF, CR, FF), copies the next run of
// other chars into out (at most size - 1) and returns the offset just past
// that run. A null out or size 0 only computes the offset.
int nextToken(char* out, int size, const char* text, const char* separators = nullptr);
// Finds a ">" (or ">>", then *appendFlag = 1) in a command and puts the
// trimmed rest into out; out is emptied when there is none. The command is
// not changed.
void parseRedirection(char* out, int size, int* appendFlag, const char* command);
// Replaces %NAME% references by the trimmed value of the environment
// variable NAME (upper-cased); unknown names are kept as they are.
void expandEnvironmentInto(char* buffer, const char* text, int size);
// True when text begins with "%", one or more letters, digits or
// underscores, and a closing "%".
bool isEnvironmentReference(const char* text);
// True when more than n / 32 of the bytes are control chars other than white
// space.
bool looksBinary(const void* data, int n);

// Numbers.
int32_t parseHex(const char* text);  // leading hex digits; 0 when none
// A number in decimal as "%.Nd" writes it (N = minDigits): '-' when
// negative, then the magnitude's digits, zero-padded to minDigits. No NUL
// is written; the end of the text is returned. REQUIRES: room for 12 chars
// or minDigits + 1.
char* writeDecimal(char* out, uint32_t magnitude, bool negative, int minDigits = 1);
// v's last width hexadecimal digits, zero-padded ("%0*x" or, upper case,
// "%0*X" for a v that fits). No NUL is written.
void writeHexDigits(char* out, uint32_t v, int width, bool upperCase);
// The value with thousands separators, right-aligned with blanks to
// min(width, 18) chars. REQUIRES: buffer holds 20 bytes. Returns buffer.
char* formatGroupedNumber(int32_t value, char* buffer, int width);
int32_t percent(int32_t part, int32_t whole);  // 0 when whole is 0
int32_t percentOf(int32_t value, int32_t pct);
int32_t scaledRatio(int32_t a, int32_t b, int32_t scale);  // a * scale / b
int32_t safeDivide(int32_t a, int32_t b);                  // 0 when b is 0
// Number of significant bits of |v|; inline, as bit lists take it per list.
inline int32_t log2(int32_t v) {
  const uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  return u == 0 ? 0 : 32 - __builtin_clz(u);
}
// a * b / c without 32-bit overflow; 0x7fffffff when the result does not
// fit, 0 when c is 0.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);
// A pseudo-random value from low to high inclusive (bounds in either order).
int32_t randomInRange(int32_t low, int32_t high);

// The byte-shift scrambler of scrambled HTML files. out is replaced by the
// input with each byte shifted by (key byte mod 17), the key walked from its
// last char backwards; decode shifts the other way.
void shiftScramble(XString& out, const char* input, const char* key, bool decode);
// The same over n bytes in place, zeros included, for bytes that stand at
// offset onwards in the scrambled text: the key position follows the offset,
// so a text scrambled in pieces reads as one scrambled whole.
void shiftScrambleBytes(uint8_t* bytes, size_t n, const char* key, size_t offset, bool decode);

// Checks log2 and mulDiv on fixed cases. At the first failure writes the
// case followed by " >>> FAILED <<<\n", then "Self-Test FAILED\n", and
// returns -1; writes "Math tests PASSED\n" and returns 0 when all pass.
int mathSelfTest(std::ostream& out);
