#include "SEARCH/word_matcher.h"

#include <cstring>

namespace {

constexpr const char* kRangeMarker = "~~";

int compareBytes(const char* a, const char* b) {
  return strcmp(a, b);  // strcmp compares as unsigned bytes
}

}  // namespace

bool lx::termWildcardMatch(const char* s, const char* p) {
  while (*p != 0) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == 0) return true;
      for (; *s != 0; ++s)
        if (termWildcardMatch(s, p)) return true;
      return false;
    }
    if (*s == 0) return false;
    if (*p != '?' && *p != *s) return false;
    ++s;
    ++p;
  }
  return *s == 0;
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

int32_t lx::splitFieldNumber(const char* key, XString* word) {
  const char* mark = strchr(key, WordMatcher::kFieldMark);
  if (word != nullptr) {
    word->clear();
    word->appendBytes(key, mark ? static_cast<int>(mark - key) : static_cast<int>(strlen(key)));
  }
  if (mark == nullptr) return -1;
  int32_t n = 0;
  for (const char* p = mark + 1; *p; ++p) {
    int d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
    else break;
    n = n * 16 + d;
  }
  return n;
}

void WordMatcher::setPattern(const char* termText) {
  termText_.assign(termText ? termText : "");
  termText_.trimLeft();
  termText_.trimRight();
  XString word;
  fieldNumber_ = lx::splitFieldNumber(termText_.text(), &word);
  const int range = word.find(kRangeMarker);
  if (range >= 0) {
    pattern_.assign("*");
    word.substring(firstKey_, 0, range);
    word.tail(lastKey_, range + 2);
  } else {
    pattern_.assign(word);
    firstKey_.assign(word);
    lastKey_.assign(word);
  }
  const int cut = firstKey_.findAnyOf("?*");
  if (cut >= 0) {
    firstKey_.truncate(cut);
    if (lastKey_.length() > cut) lastKey_.truncate(cut);
  }
  lx::incrementLastByte(lastKey_);
  if (cut == 0) {
    firstKey_.clear();
    lastKey_.clear();
    lastKey_.appendRepeated('\xFF', 99);
  }
}

int WordMatcher::matches(const char* key) const {
  if (key == nullptr) return 0;
  XString word;
  const int32_t field = lx::splitFieldNumber(key, &word);
  if (fieldNumber_ != -1 && field != fieldNumber_) return 0;
  if (compareBytes(key, firstKey_.text()) < 0 || compareBytes(key, lastKey_.text()) >= 0)
    return 0;
  if (key[0] == '!') {
    // A range of "!" words ("!s00000400~~!s7fffffff") has the pattern "*".
    const bool allowed = pattern_.text()[0] == '!' || firstKey_.text()[0] == '!';
    if (!allowed) return 0;
  }
  return lx::termWildcardMatch(word.text(), pattern_.text()) ? 1 : 0;
}

bool WordMatcher::isPastLastKey(const char* key) const {
  return key != nullptr && compareBytes(key, lastKey_.text()) >= 0;
}
