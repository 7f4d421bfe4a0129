// Walks the keys of one kind that match a search term, in key order.
//
// A search stops for good at the first key past the term's range, at a
// change of key kind, at the end of the keys or when the abort checker asks
// to stop; after a stop every findNext answers -1, so a key of another kind
// is never handed out.
#pragma once

#include <cstdint>
#include <string>

#include "IO/key_file.h"
#include "IO/key_matcher.h"
#include "OBJECTS/xstring.h"

class AbortChecker;

class KeySearch {
 public:
  // matcher is not owned and must outlive the search.
  KeySearch(KeyFile* keyFile, AbortChecker* abortChecker, int32_t kind, KeyMatcher& matcher);
  virtual ~KeySearch() = default;
  KeySearch(const KeySearch&) = delete;
  KeySearch& operator=(const KeySearch&) = delete;

  // Value of the first key that matches the term, -1 when none.
  int32_t findFirst(const char* pattern);
  // Value of the next matching key, -1 when there is no more.
  int32_t findNext();

  const XString& keyText() const { return keyText_; }  // last key read
  uint32_t value() const { return value_; }
  const uint8_t* info() const { return info_; }
  WordInfo wordInfo() const { return WordInfo::decode(info_); }
  KeyMatcher& matcher() { return matcher_; }

 private:
  // A term that is its first key (a plain leading text) and one closing
  // '*': its keys are those that begin with the text, all that the matcher
  // would test.
  void takePrefix(const char* first);

  AbortChecker* abortChecker_;  // may be null
  KeyFile* keyFile_;            // not owned
  int32_t kind_;                // kind of the keys walked
  uint32_t value_ = 0;          // current key's value
  bool pastLastKey_ = false;    // the search has stopped
  bool kindKnown_ = false;      // the cursor stands on a key of the kind
  std::string prefix_;          // takePrefix: the leading text, else empty
  XString keyText_{520};        // current key's text
  KeyMatcher& matcher_;         // the term (not owned)
  uint8_t info_[12] = {};       // current key's info
};
