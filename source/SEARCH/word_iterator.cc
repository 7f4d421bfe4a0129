/*
 * Walks the index keys for a search term in two layers. nextKey yields raw keys, first from the
 * term's own pattern and then from one pattern per expansion word; next filters these and sums
 * neighbouring field variants into one entry. Merging has to read one key too far, so that key is
 * parked and nextKey returns it first on the following call.
 */
#include "SEARCH/word_iterator.h"

#include <cstring>

#include "OBJECTS/abort_checker.h"
#include "SEARCH/expansion_word_set.h"
#include "SEARCH/search_chars.h"
#include "SEARCH/thesaurus_interface.h"

WordIterator::WordIterator(KeyFile* keyFile, const char* termText, AbortChecker* checker, int32_t flags,
                           const StemmingRules* rules)
    : OwnWordMatcher(rules), KeySearch(keyFile, checker, kkWord, ownMatcher), flags_(flags), checker_(checker) {
  term_.parse(termText);
  term_.format(pattern_);
  if (!term_.synonyms) {
    // A single pattern needs no memory of keys handed out. With kOnce as the sole flag this leaves
    // 0, so next returns raw, unmerged keys.
    flags_ &= ~kOnce;
    return;
  }
  expansion_ = new ExpansionWordSet(nullptr, rules);
  if ((flags_ & kUserThesaurus) && lx::engineUserThesaurus() != nullptr) {
    expansion_->add(*lx::engineUserThesaurus(), termText, 0);
  }
  if ((flags_ & (kWordNetSynonyms | kWordNetRelated)) && lx::engineWordNet() != nullptr) {
    expansion_->add(*lx::engineWordNet(), termText, (flags_ & kWordNetRelated) ? 1 : 0);
  }
  term_.synonyms = 0;
}

WordIterator::~WordIterator() { delete expansion_; }

int WordIterator::nextKey(XString& key, WordInfo& info) {
  if (pending_) {
    pending_ = 0;
    key.assign(pendingKey_);
    info = pendingInfo_;
    return 0;
  }
  for (;;) {
    if (scanning_) {
      if (findNext() != -1) {
        key.assign(keyText());
        info = wordInfo();
        return 0;
      }
      scanning_ = 0;
    }
    if (!pattern_.isEmpty()) {
      int32_t found = findFirst(pattern_.text());
      // Cleared whether or not a key was found; otherwise the loop would start the same pattern
      // again instead of asking for the next expansion word.
      pattern_.clear();
      if (found != -1) {
        scanning_ = 1;
        key.assign(keyText());
        info = wordInfo();
        return 0;
      }
    }
    const char* word = expansion_ != nullptr ? expansion_->next() : nullptr;
    if (word == nullptr) return -1;
    SearchTerm copy = term_;
    copy.word.assign(word);
    copy.synonyms = 0;
    copy.format(pattern_);
  }
}

bool WordIterator::aborted() { return checker_ != nullptr && checker_->checkAbort() == 1; }

int WordIterator::next(XString& key, WordInfo& info) {
  if (flags_ == 0) return nextKey(key, info);
  if (aborted()) return -1;
  for (;;) {
    if (nextKey(key, info) != 0) return -1;
    const bool skip =
        ((flags_ & kSkipConditions) && key.text()[0] == '!') || ((flags_ & kOnce) && seen_.find(key.text()) >= 0);
    if (!skip) break;
    if (aborted()) return -1;
  }
  if (flags_ & kOnce) seen_.add(key.text());
  if (flags_ & kNoMerge) return 0;

  XString word(key.capacity());
  lx::splitFieldNumber(key.text(), &word);
  WordInfo total = info;
  XString other(520);
  WordInfo otherInfo;
  while (nextKey(other, otherInfo) == 0) {
    XString otherWord(other.capacity());
    lx::splitFieldNumber(other.text(), &otherWord);
    if (otherWord != word) {
      // This key belongs to the next entry. It is not put in seen_ yet, so the next call still
      // tests it like a fresh key.
      pending_ = 1;
      pendingKey_.assign(other);
      pendingInfo_ = otherInfo;
      break;
    }
    if (flags_ & kOnce) {
      // Already counted under an earlier pattern, so its counts must not be added twice.
      if (seen_.find(other.text()) >= 0) continue;
      seen_.add(other.text());
    }
    total.citeCount += otherInfo.citeCount;
    total.docIdCount += otherInfo.docIdCount;
  }
  key.assign(word);
  // Set even when only one key went into the entry.
  total.position = 0xFFFFFFFFu;
  info = total;
  return 0;
}
