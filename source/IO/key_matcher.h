// What a walk of the key file asks of the search term it walks for: the
// range of keys worth visiting and whether a key matches. The search side's
// WordMatcher is the one kind.
#pragma once

class XString;

class KeyMatcher {
 public:
  virtual ~KeyMatcher() = default;

  virtual void setPattern(const char* termText) = 0;
  // The lowest key to visit.
  virtual void getFirstKey(XString& out) const = 0;
  // The first key past the range.
  virtual const XString& lastKey() const = 0;
  // The word the keys are tested against.
  virtual const XString& pattern() const = 0;
  // True when a key matches by its text alone: no phonic, stemming or
  // fuzzy mark and no field.
  virtual bool matchesByText() const = 0;
  // 1 when the key matches the term, else 0.
  virtual int matches(const char* key) const = 0;
  // True when no key from this one on (in key order) can match.
  virtual bool isPastLastMatch(const char* key) const = 0;
};
