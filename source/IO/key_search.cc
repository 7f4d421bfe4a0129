#include "IO/key_search.h"

#include <algorithm>
#include <cstring>

#include "OBJECTS/abort_checker.h"
#include "OBJECTS/text_utils.h"

KeySearch::KeySearch(KeyFile* keyFile, AbortChecker* abortChecker, int32_t kind, KeyMatcher& matcher)
    : abortChecker_(abortChecker), keyFile_(keyFile), kind_(kind), matcher_(matcher) {}

int32_t KeySearch::findFirst(const char* pattern) {
  if (keyFile_ == nullptr || !keyFile_->isOpen()) return -1;
  pastLastKey_ = false;
  kindKnown_ = false;
  matcher_.setPattern(pattern);
  XString prefix(520);
  matcher_.getFirstKey(prefix);
  takePrefix(prefix.text());
  keyFile_->find(kind_, prefix.text());
  return findNext();
}

void KeySearch::takePrefix(const char* first) {
  prefix_.clear();
  if (!matcher_.matchesByText()) return;
  const std::string text = first;
  // Nothing in the text that the matcher reads otherwise: no wildcard, no
  // field mark, not all blank; the range ends where the text's last byte
  // rises by one.
  if (text.empty() || text.find_first_of("?*\x04") != std::string::npos) return;
  if (std::all_of(text.begin(), text.end(), isWhiteChar)) return;
  if (matcher_.pattern() != (text + "*").c_str()) return;
  std::string last = text;
  if (static_cast<unsigned char>(last.back()) == 0xFF) return;
  ++last.back();
  if (matcher_.lastKey() != last.c_str()) return;
  prefix_ = text;
}

int32_t KeySearch::findNext() {
  if (pastLastKey_ || keyFile_ == nullptr) return -1;
  for (;;) {
    // The cursor may stand on a key of another kind (or a sentinel) after
    // the first positioning: that ends the search without reading it.
    // A key reached by the key file's findNext is of the kind.
    if (!kindKnown_ && keyFile_->currentKind() != kind_) {
      pastLastKey_ = true;
      return -1;
    }
    keyFile_->getKeyText(keyText_);
    value_ = keyFile_->getValue();
    memcpy(info_, keyFile_->getInfo(), sizeof info_);
    const char* key = keyText_.text();
    // A key that begins with the prefix lies in the range, short of its
    // last key.
    const bool inPrefix = !prefix_.empty() && std::strncmp(key, prefix_.c_str(), prefix_.size()) == 0;
    const bool matched = value_ != KeyFile::kRetired && (inPrefix || (prefix_.empty() && matcher_.matches(key) != 0));
    const bool stop = (!inPrefix && matcher_.isPastLastMatch(key)) || keyFile_->findNext(kind_) != 0 ||
                      (abortChecker_ != nullptr && abortChecker_->checkAbort() != 0);
    kindKnown_ = true;
    if (stop) {
      pastLastKey_ = true;  // latched: no key is read after a stop
      return matched ? static_cast<int32_t>(value_) : -1;
    }
    if (matched) return static_cast<int32_t>(value_);
  }
}
