// The index words that one search term stands for: the word keys that match
// the term and, for a synonym-marked term, the keys of every expansion word
// in ascending order, each with the term's other modifiers. Field variants
// of a word ("word", byte 4, field number) come out as one entry with their
// counts summed, unless asked otherwise.
#pragma once

#include <cstdint>

#include "IO/key_file.h"
#include "IO/key_search.h"
#include "OBJECTS/sorted_string_list.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/search_term.h"
#include "SEARCH/word_matcher.h"

class AbortChecker;
class ExpansionWordSet;

namespace lx {

// The matcher of a key search that owns it: made before the search.
struct OwnWordMatcher {
  explicit OwnWordMatcher(const StemmingRules* rules) : ownMatcher(rules) {}
  WordMatcher ownMatcher;
};

}  // namespace lx

class WordIterator : private lx::OwnWordMatcher, public KeySearch {
 public:
  static constexpr int32_t kOnce = 1;            // hand out each key once
  static constexpr int32_t kSkipConditions = 2;  // skip keys that begin with "!"
  static constexpr int32_t kNoMerge = 4;         // field variants stay apart
  static constexpr int32_t kUserThesaurus = 8;   // expand through the user thesaurus
  static constexpr int32_t kWordNetSynonyms = 16;
  static constexpr int32_t kWordNetRelated = 32;  // implies WordNet

  // REQUIRES: keyFile is open and outlives the iterator. checker and rules
  // (the stemming rules of stemmed terms) may be null.
  WordIterator(KeyFile* keyFile, const char* termText, AbortChecker* checker, int32_t flags,
               const StemmingRules* rules = nullptr);
  ~WordIterator() override;

  // The next entry: its key text and word information (merged entries have
  // the bare word and reference position -1). 0, or -1 at the end or on
  // abort.
  int next(XString& key, WordInfo& info);

 private:
  int nextKey(XString& key, WordInfo& info);  // the term's keys, then the expansions'
  bool aborted();

  int32_t scanning_ = 0;  // findNext continues a pattern
  SearchTerm term_;       // the term, synonym mark cleared
  int32_t flags_;
  ExpansionWordSet* expansion_ = nullptr;  // owned; null without synonyms
  XString pattern_{1024};                  // the next pattern to start; blank once started
  SortedStringList seen_{20, 10};          // keys handed out (kOnce)
  int32_t pending_ = 0;                    // a key read ahead waits in pendingKey_
  XString pendingKey_{520};
  WordInfo pendingInfo_;
  AbortChecker* checker_;  // may be null
};
