// Tests the keys of an index (or words of a document) against one search
// term, and tells the range of keys worth visiting: keys from the first key
// up to, not including, the last key, in unsigned byte order.
//
// Terms: a plain word; wildcards '?' (one character) and '*' (any run);
// fuzzy marks (a bounded number of character errors after an exact prefix);
// a phonic mark (same Soundex code); a stemming mark (same stem under the
// engine's stemming rules); a numeric range "low~~high". A term may end in
// the field suffix: byte 0x04 and the field number in hexadecimal; it then
// matches only keys of that field, while a term without one matches the
// keys of every field. Keys that begin with "!" (file-condition words) match
// only a pattern or a range that begins with "!".
#pragma once

#include <cstdint>

#include "IO/field_word.h"  // lx::splitFieldNumber
#include "IO/key_matcher.h"
#include "OBJECTS/xstring.h"

class StemmingRules;

class WordMatcher final : public KeyMatcher {
 public:
  static constexpr char kFieldMark = lx::kFieldSeparator;

  // rules: the stemming rules for stemmed terms (not owned), none meaning
  // no stemming. indexedWordLength: the length the indexer cut words to.
  explicit WordMatcher(const StemmingRules* rules = nullptr, int32_t indexedWordLength = 32)
      : rules_(rules), indexedWordLength_(indexedWordLength) {}
  WordMatcher(const WordMatcher&) = delete;
  WordMatcher& operator=(const WordMatcher&) = delete;

  void setPattern(const char* termText) override;
  // The lowest key to visit (the term's fixed leading text).
  void getFirstKey(XString& out) const override { out.assign(firstKey_); }
  // 1 when the key matches the term, else 0.
  int matches(const char* key) const override;
  // True when the key is at or beyond the last key of the range.
  bool isPastLastKey(const char* key) const;
  // True when no key from this one on (in key order) can match: past the
  // last key, or, for a plain word, past the word and its field-qualified
  // forms (the word, byte 0x04 and a field number), which follow the word
  // at once. A scan of the keys may stop here.
  bool isPastLastMatch(const char* key) const override;
  // The fuzzy test alone: the key begins with the first key and lies within
  // the allowed errors of the pattern (or, stemmed, of the written word).
  bool fuzzyMatch(const char* word) const;

  const XString& pattern() const override { return pattern_; }
  const XString& lastKey() const override { return lastKey_; }
  bool matchesByText() const override { return !phonic_ && !stemming_ && errors_ == 0 && fieldNumber_ == -1; }
  const XString& writtenWord() const { return writtenWord_; }
  const XString& soundex() const { return soundex_; }
  int32_t fieldNumber() const { return fieldNumber_; }
  int32_t errors() const { return errors_; }
  int32_t exactPrefix() const { return exactPrefix_; }
  bool isPhonic() const { return phonic_ != 0; }
  bool isStemmed() const { return stemming_ != 0; }

 private:
  XString termText_;          // the term as handed in, blanks trimmed
  XString pattern_;           // the word to match (the stem when stemmed; "*" for a range)
  XString writtenWord_;       // stemmed terms: the word as written
  XString soundex_;           // phonic terms: the word's code
  XString firstKey_;          // lowest key to visit
  XString lastKey_;           // first key past the range
  XString stopKey_;           // first key that cannot match: lastKey_, or the plain word and 0x05
  int32_t fieldNumber_ = -1;  // -1: keys of any field
  int32_t errors_ = 0;        // character errors allowed
  int32_t exactPrefix_ = -1;  // leading characters that must match; -1 none
  int32_t phonic_ = 0;
  int32_t stemming_ = 0;
  const StemmingRules* rules_;  // may be null
  int32_t indexedWordLength_;
};

namespace lx {

// '?' matches one character, '*' any run; case counts. Linear in the text.
bool termWildcardMatch(const char* s, const char* p);
// The last byte raised by one; an empty key becomes 0x01; a last byte 0xFF
// fills the key with 0xFF to its capacity.
void incrementLastByte(XString& key);

}  // namespace lx
