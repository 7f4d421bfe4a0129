/*
 * Stores strings end to end in one heap block and records where each begins in offsets_. Strings
 * enter through add, which split, addAll and setFromMultiString call for each piece, so growth and
 * termination are handled in one place. The block ends in two NULs even when the list is empty,
 * and textUsed_ counts the first of the closing pair but not the spare one. Growth moves the
 * block, which makes pointers from at() and text() stale; the offsets stay valid.
 */
#include "OBJECTS/dstring_list.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "OBJECTS/dstring.h"
#include "OBJECTS/text_utils.h"

DStringList::DStringList() : DStringList(kInitialTextCapacity) {}

DStringList::DStringList(int32_t textCapacity) {
  // Four bytes is the floor, since clear writes two NULs at once.
  textCapacity_ = textCapacity < 4 ? 4 : textCapacity;
  text_ = static_cast<char*>(std::malloc(static_cast<size_t>(textCapacity_)));
  clear();
}

DStringList::DStringList(const char* multiString) : DStringList() { setFromMultiString(multiString); }

DStringList::DStringList(const DStringList& other) : DStringList() { addAll(other); }

DStringList& DStringList::operator=(const DStringList& other) {
  if (&other != this) {
    clear();
    addAll(other);
  }
  return *this;
}

DStringList::~DStringList() { std::free(text_); }

int32_t DStringList::offset(int i) const { return offsets_.get(i); }

void DStringList::setOffset(int i, int32_t v) { offsets_.put(i, v); }

void DStringList::reserveText(int bytes) {
  if (bytes <= textCapacity_) return;
  char* grown = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
  // The + 1 brings the spare NUL along.
  std::memcpy(grown, text_, static_cast<size_t>(textUsed_) + 1);
  std::free(text_);
  text_ = grown;
  textCapacity_ = bytes;
}

void DStringList::clear() {
  count_ = 0;
  textUsed_ = 1;
  text_[0] = text_[1] = 0;
}

// A given n must not reach past the text's NUL, because at() and remove() find a string's end by
// its first NUL.
void DStringList::add(const char* text, int n) {
  if (text == nullptr || n == 0 || *text == 0) {
    text = " ";
    n = 1;
  } else if (n < 0) {
    n = static_cast<int>(std::strlen(text));
  }
  // A text inside the block itself survives the block's growth.
  std::string copy;
  if (text >= text_ && text < text_ + textCapacity_) {
    copy.assign(text, static_cast<size_t>(n));
    text = copy.c_str();
  }
  // The string, its NUL, the list's final NUL and one spare NUL (so that
  // the block stays a double-NUL text whatever is removed) must fit.
  if (textUsed_ + n + 2 > textCapacity_) reserveText(n + 2 * textCapacity_ + 1);
  // The new string overwrites the old final NUL. Adding "one" to an empty list starts at 0 and
  // sets textUsed_ to 5, so the next string starts at 4.
  int32_t start = textUsed_ - 1;
  std::memcpy(text_ + start, text, static_cast<size_t>(n));
  textUsed_ += n + 1;
  text_[start + n] = 0;
  text_[textUsed_ - 1] = 0;
  text_[textUsed_] = 0;
  setOffset(count_, start);
  ++count_;
}

void DStringList::remove(int i) {
  if (i < 0 || i >= count_) return;
  int32_t start = offset(i);
  int32_t len = static_cast<int32_t>(std::strlen(text_ + start)) + 1;
  // Moves the later strings and the final NUL down. With "one" and "two", removing the first moves
  // 9 - 0 - 4 = 5 bytes, and the second offset, 4, becomes 0 in slot 0.
  std::memmove(text_ + start, text_ + start + len, static_cast<size_t>(textUsed_ - start - len));
  textUsed_ -= len;
  text_[textUsed_] = 0;
  for (int k = i; k + 1 < count_; ++k) setOffset(k, offset(k + 1) - len);
  --count_;
}

void DStringList::setFromMultiString(const char* multiString, int size) {
  clear();
  // The size only saves reallocations; add still grows the block when it proves too small.
  if (size > 0) reserveText(size);
  if (multiString == nullptr) return;
  for (const char* p = multiString; *p; p += std::strlen(p) + 1) add(p);
}

void DStringList::addAll(const DStringList& other) {
  int n = other.count_;  // other may be this list
  for (int i = 0; i < n; ++i) add(other.at(i));
}

namespace {

template <typename IsSeparator>
void splitInto(DStringList& list, const char* text, bool keepEmpty, IsSeparator isSeparator) {
  if (text == nullptr) return;
  std::string piece;
  for (const char* p = text; *p; ++p) {
    if (!isSeparator(*p)) {
      piece += *p;
      continue;
    }
    if (keepEmpty) {
      list.add(piece.c_str());
      piece.clear();
    } else if (!isBlank(piece.c_str())) {
      list.add(piece.c_str());
      piece.clear();
    }
    // A blank piece without keepEmpty stays to lead the next one.
  }
  // The rest after the last separator is added only when it is not blank, even with keepEmpty, so
  // "a,b," gives two strings.
  if (!isBlank(piece.c_str())) list.add(piece.c_str());
}

}  // namespace

void DStringList::split(const char* text, char separator, bool keepEmpty) {
  splitInto(*this, text, keepEmpty, [separator](char c) { return c == separator; });
}

void DStringList::splitAny(const char* text, const char* separators, bool keepEmpty) {
  if (separators == nullptr) separators = "";
  // strchr would also match a NUL, but splitInto stops before passing one.
  splitInto(*this, text, keepEmpty, [separators](char c) { return std::strchr(separators, c) != nullptr; });
}

void DStringList::join(DString& out, const char* separator, char quote) const {
  for (int i = 0; i < count_; ++i) {
    if (i > 0) out.appendText(separator);
    if (quote) out.appendChar(quote);
    out.appendText(at(i));
    if (quote) out.appendChar(quote);
  }
}
