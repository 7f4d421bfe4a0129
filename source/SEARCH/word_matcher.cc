#include "SEARCH/word_matcher.h"

#include <cstring>

#include "OBJECTS/text_utils.h"
#include "SEARCH/search_chars.h"
#include "SEARCH/search_term.h"
#include "SEARCH/stemming_rules.h"

namespace {

int compareBytes(const char* a, const char* b) {
  return strcmp(a, b);  // strcmp compares as unsigned bytes
}

}  // namespace

bool lx::termWildcardMatch(const char* s, const char* p) {
  if (s == nullptr || p == nullptr) return false;
  if (*s == 0) {
    // An empty text matches an empty pattern or a run of "*".
    while (*p == kWildcardAny) ++p;
    return *p == 0;
  }
  return wildcardMatch(s, p);
}

void lx::incrementLastByte(XString& key) {
  if (key.isEmpty()) {
    key.assign('\x01');
    return;
  }
  unsigned char* last = reinterpret_cast<unsigned char*>(key.at(key.length() - 1));
  if (*last == 0xFF) {
    key.appendRepeated('\xFF', key.roomLeft());
    return;
  }
  ++*last;
}

void WordMatcher::setPattern(const char* termText) {
  termText_.assign(termText ? termText : "");
  termText_.trimLeft();
  termText_.trimRight();
  pattern_.clear();
  writtenWord_.clear();
  soundex_.clear();
  SearchTerm term(termText_.text());
  fieldNumber_ = term.fieldNumber;
  errors_ = term.errors;
  exactPrefix_ = term.exactPrefix;
  phonic_ = term.phonic;
  stemming_ = term.stemming;
  XString& word = term.word;

  char marker[3];
  lx::rangeMarker(marker);
  const int range = marker[0] != 0 ? word.find(marker) : -1;
  // A word longer than the indexer keeps is looked for under its first
  // characters, as the indexer stored it (file-condition words are whole).
  const int32_t limit = indexedWordLength_;
  if (word.length() > limit && range < 0 && word.text()[0] != '!') {
    const int wildcard = word.findAnyOf("?*");
    if (wildcard < 0 || wildcard >= limit) word.truncate(limit);
  }
  if (phonic_) soundexCode(word.text(), soundex_);
  if (stemming_) {
    writtenWord_.assign(word);
    pattern_.assign(word);
    firstKey_.assign(word);
    if (rules_ != nullptr) {
      rules_->stem(pattern_);
      rules_->stemPrefix(firstKey_);
    }
    lastKey_.assign(firstKey_);
  } else if (range >= 0) {
    pattern_.assign("*");
    word.substring(firstKey_, 0, range);
    word.tail(lastKey_, range + 2);
  } else {
    pattern_.assign(word);
    firstKey_.assign(word);
    lastKey_.assign(word);
  }

  // The keys are cut at the first wildcard or the end of the exact prefix,
  // whichever comes first.
  const int wildcard = range >= 0 ? -1 : firstKey_.findAnyOf("?*");
  int cut = -1;
  if (wildcard >= 0 && exactPrefix_ >= 0)
    cut = wildcard < exactPrefix_ ? wildcard : exactPrefix_;
  else if (wildcard >= 0)
    cut = wildcard;
  else if (exactPrefix_ >= 0)
    cut = exactPrefix_;
  if (cut >= 0) {
    if (firstKey_.length() > cut) firstKey_.truncate(cut);
    if (lastKey_.length() > cut) lastKey_.truncate(cut);
  }
  lx::incrementLastByte(lastKey_);
  if (cut == 0) {
    firstKey_.clear();
    lastKey_.clear();
    lastKey_.appendRepeated('\xFF', 99);
  }
  if (phonic_ && !pattern_.isEmpty()) {
    firstKey_.assign(pattern_.text()[0]);
    lastKey_.assign(firstKey_);
    lx::incrementLastByte(lastKey_);
  }
  // A plain word matches only itself and its field-qualified keys; every
  // other key that begins with the word sorts at or after word + 0x05.
  const bool plain = !stemming_ && !phonic_ && errors_ == 0 && range < 0 && cut < 0 && !pattern_.isEmpty();
  stopKey_.assign(lastKey_);
  if (plain && pattern_.roomLeft() > 0 && stopKey_.roomLeft() > pattern_.length()) {
    stopKey_.assign(pattern_);
    stopKey_.appendChar('\x05');
  }
}

bool WordMatcher::fuzzyMatch(const char* word) const {
  if (std::strncmp(word, firstKey_.text(), static_cast<size_t>(firstKey_.length())) != 0) {
    return false;
  }
  if (editMatch(word, pattern_.text(), 0, errors_)) return true;
  return stemming_ && editMatch(word, writtenWord_.text(), 0, errors_);
}

int WordMatcher::matches(const char* key) const {
  if (key == nullptr) return 0;
  XString word;
  const int32_t field = lx::splitFieldNumber(key, &word);
  if (fieldNumber_ != -1 && field != fieldNumber_) return 0;
  if (compareBytes(key, firstKey_.text()) < 0 || compareBytes(key, lastKey_.text()) >= 0) return 0;
  if (key[0] == '!') {
    // File-condition words: a "!" pattern, or a range between "!" words
    // (whose pattern is "*").
    const bool allowed = pattern_.text()[0] == '!' || firstKey_.text()[0] == '!';
    if (!allowed) return 0;
  }
  if (phonic_) {
    XString code;
    soundexCode(word.text(), code);
    return code == soundex_ ? 1 : 0;
  }
  if (stemming_) {
    if (errors_ > 0 && fuzzyMatch(word.text())) return 1;
    if (lx::termWildcardMatch(word.text(), writtenWord_.text()) ||
        lx::termWildcardMatch(word.text(), pattern_.text())) {
      return 1;
    }
    if (rules_ != nullptr) rules_->stem(word);
  }
  if (errors_ > 0) return fuzzyMatch(word.text()) ? 1 : 0;
  return lx::termWildcardMatch(word.text(), pattern_.text()) ? 1 : 0;
}

bool WordMatcher::isPastLastKey(const char* key) const {
  return key != nullptr && compareBytes(key, lastKey_.text()) >= 0;
}

bool WordMatcher::isPastLastMatch(const char* key) const {
  return key != nullptr && compareBytes(key, stopKey_.text()) >= 0;
}
