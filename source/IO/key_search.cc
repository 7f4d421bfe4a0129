#include "IO/key_search.h"

#include <cstring>

#include "INDEX/abort_checker.h"

KeySearch::KeySearch(KeyFile* keyFile, AbortChecker* abortChecker, int32_t kind)
    : abortChecker_(abortChecker), keyFile_(keyFile), kind_(kind) {}

int32_t KeySearch::findFirst(const char* pattern) {
  if (keyFile_ == nullptr || !keyFile_->isOpen()) return -1;
  pastLastKey_ = false;
  matcher_.setPattern(pattern);
  XString prefix(520);
  matcher_.getFirstKey(prefix);
  keyFile_->find(kind_, prefix.text());
  return findNext();
}

int32_t KeySearch::findNext() {
  if (pastLastKey_ || keyFile_ == nullptr) return -1;
  for (;;) {
    // The cursor may stand on a key of another kind (or a sentinel) after
    // the first positioning: that ends the search without reading it.
    if (keyFile_->currentKind() != kind_) {
      pastLastKey_ = true;
      return -1;
    }
    keyFile_->getKeyText(keyText_);
    value_ = keyFile_->getValue();
    memcpy(info_, keyFile_->getInfo(), sizeof info_);
    const bool matched = value_ != KeyFile::kRetired && matcher_.matches(keyText_.text()) != 0;
    const bool stop = matcher_.isPastLastMatch(keyText_.text()) || keyFile_->findNext(kind_) != 0 ||
                      (abortChecker_ != nullptr && abortChecker_->checkAbort() != 0);
    if (stop) {
      pastLastKey_ = true;  // latched: no key is read after a stop
      return matched ? static_cast<int32_t>(value_) : -1;
    }
    if (matched) return static_cast<int32_t>(value_);
  }
}
