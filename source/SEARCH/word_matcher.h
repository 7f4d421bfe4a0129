// Tests the keys of an index (or words of a document) against one search
// term, and tells the range of keys worth visiting: keys from the first key
// up to, not including, the last key, in unsigned byte order.
//
// Terms handled here: a plain word, a word with the wildcards '?' (one
// character) and '*' (any run), and a numeric range "low~~high". A term may
// end in the field suffix: byte 0x04 and the field number in hexadecimal;
// it then matches only keys of that field, while a term without one matches
// the keys of every field.
#pragma once

#include <cstdint>

#include "OBJECTS/xstring.h"

class WordMatcher {
 public:
  static constexpr char kFieldMark = 0x04;

  WordMatcher() = default;
  WordMatcher(const WordMatcher&) = delete;
  WordMatcher& operator=(const WordMatcher&) = delete;

  void setPattern(const char* termText);
  // The lowest key to visit (the term's fixed leading text).
  void getFirstKey(XString& out) const { out.assign(firstKey_); }
  // 1 when the key matches the term, else 0.
  int matches(const char* key) const;
  // True when the key is at or beyond the last key of the range.
  bool isPastLastKey(const char* key) const;

  const XString& pattern() const { return pattern_; }
  const XString& lastKey() const { return lastKey_; }
  int32_t fieldNumber() const { return fieldNumber_; }

 private:
  XString termText_;         // the term as handed in, blanks trimmed
  XString pattern_;          // the word to match ("*" for a range)
  XString firstKey_;         // lowest key to visit
  XString lastKey_;          // first key past the range
  int32_t fieldNumber_ = -1; // -1: keys of any field
};

namespace lx {

// '?' matches one character, '*' any run; case counts.
bool termWildcardMatch(const char* s, const char* p);
// The last byte raised by one; an empty key becomes 0x01; a last byte 0xFF
// fills the key with 0xFF to its capacity.
void incrementLastByte(XString& key);
// The field number after byte 0x04 (hexadecimal), -1 without one; word gets
// the part before it.
int32_t splitFieldNumber(const char* key, XString* word);

}  // namespace lx
