// The words that thesauri give for one search term, handed out once each in
// ascending byte order.
#pragma once

#include <cstdint>

#include "OBJECTS/array_v.h"
#include "SEARCH/thesaurus_interface.h"

class StemmingRules;

class ExpansionWordSet {
 public:
  // rules: the stemming rules a thesaurus matches stemmed terms with, as
  // the search matches index words (not owned; none: no stemming).
  explicit ExpansionWordSet(AbortChecker* checker = nullptr, const StemmingRules* rules = nullptr)
      : checker_(checker), rules_(rules) {}
  ~ExpansionWordSet();  // frees every group
  ExpansionWordSet(const ExpansionWordSet&) = delete;
  ExpansionWordSet& operator=(const ExpansionWordSet&) = delete;

  // Asks the thesaurus about the term (its synonym mark dropped, lower-cased).
  void add(ThesaurusInterface& thesaurus, const char* termText, int related);
  // Takes over a group (for thesauri answering findRelated).
  void addGroup(RelatedWordGroup* group);
  // The next word, null after the last.
  const char* next();

  int32_t groupCount() const { return groups_.getCount(); }
  RelatedWordGroup& group(int32_t i) { return *groups_.at(i); }  // 0 <= i < groupCount
  const StemmingRules* stemmingRules() const { return rules_; }

 private:
  void rebuild();

  ArrayV<RelatedWordGroup*> groups_{32};  // owned, in the order added
  ArrayV<const char*> words_{32};         // words of all groups, sorted, each once
  int32_t cursor_ = 0;                    // next word to hand out
  int32_t dirty_ = 0;                     // groups added since the words were built
  AbortChecker* checker_;                 // handed to every lookup; may be null
  const StemmingRules* rules_;            // may be null
};
