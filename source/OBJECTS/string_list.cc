/*
 * Keeps a list of strings packed in one block, with an index of pointers into it. Most
 * constructors allocate a block through init and then fill it by copying whole or by add; one
 * works directly in the caller's block. textUsed_ counts the final NUL, so add writes a new string
 * over that NUL and puts another behind it. Whenever the block is replaced, rebuildIndex must run,
 * because the old pointers lead into the former block.
 */
#include "OBJECTS/string_list.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "OBJECTS/string_tokenizer.h"
#include "OBJECTS/xstring.h"

namespace {

// Bytes of a double-NUL text up to and including its final NUL (1 for an
// empty one), looking at no more than limit bytes; -1 when the final NUL
// is not within them.
int multiStringLength(const char* text, int limit) {
  // For "ab", "cd" and the final NUL, i goes 0, 3, 6 and the result is 7.
  int i = 0;
  while (i < limit) {
    if (text[i] == 0) return i + 1;  // an empty string ends the text
    while (i < limit && text[i]) ++i;
    ++i;  // past the string's NUL
  }
  return -1;
}

// Changes only A to Z, whatever the locale; other bytes, those above 127 included, compare as they
// are.
int foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool equalNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = foldAscii(static_cast<unsigned char>(*a));
    int y = foldAscii(static_cast<unsigned char>(*b));
    if (x != y) return false;
    // Both texts ended together. If one is shorter, its NUL differs from the other's character and
    // the test above has already returned false.
    if (x == 0) return true;
  }
}

}  // namespace

// For constructors only: it does not free a block the list already holds. The minimum also
// guarantees the two bytes that clear writes.
void StringList::init(int textCapacity) {
  if (textCapacity < kMinTextCapacity) textCapacity = kMinTextCapacity;
  text_ = static_cast<char*>(std::malloc(static_cast<size_t>(textCapacity)));
  textCapacity_ = growthSize_ = textCapacity;
  ownsText_ = 1;
  clear();
}

StringList::StringList(int textCapacity) { init(textCapacity); }

StringList::StringList(char* buffer, int size) {
  if (buffer == nullptr || size < 2) {
    init(kMinTextCapacity);
    return;
  }
  text_ = buffer;
  textCapacity_ = growthSize_ = size;
  ownsText_ = 0;
  textUsed_ = multiStringLength(buffer, size);
  if (textUsed_ < 0) {
    // No final NUL inside the block: end it at the block's end.
    textUsed_ = size;
    text_[size - 2] = 0;
    text_[size - 1] = 0;
  }
  rebuildIndex();
}

StringList::StringList(const char* multiString) {
  // The limit keeps n + 5 below from overflowing. The text must really end in two NULs, since its
  // size is not known here.
  int n = multiString ? multiStringLength(multiString, INT32_MAX - 8) : 1;
  init(n + 5);
  if (multiString == nullptr) return;
  std::memcpy(text_, multiString, static_cast<size_t>(n));
  textUsed_ = n;
  rebuildIndex();
}

StringList::StringList(const char* text, const char* separators) {
  init(text ? static_cast<int>(std::strlen(text)) + 7 : kMinTextCapacity);
  if (text == nullptr) return;
  if (separators == nullptr) separators = "";
  const char* p = text;
  // The test of *p comes before strchr because strchr also finds a set's terminating NUL and would
  // take the end of the text for a separator. With ", " as the set, ",a,,b c," gives a, b and c;
  // no empty pieces arise.
  while (*p) {
    while (*p && std::strchr(separators, *p) != nullptr) ++p;
    const char* start = p;
    while (*p && std::strchr(separators, *p) == nullptr) ++p;
    if (p > start) add(std::string(start, static_cast<size_t>(p - start)).c_str());
  }
}

StringList::StringList(const char* text, const char* separators, char quote) {
  init(text ? static_cast<int>(std::strlen(text)) + 3 : kMinTextCapacity);
  splitTokens(text, separators, quote);
}

StringList::StringList(const StringList& other) {
  // Gives the list a valid block of its own first; setText, reached through copyFrom, frees it and
  // installs the copy. The copy owns its block even when other works in a caller's block.
  init(other.textUsed_ + 1);
  copyFrom(other);
}

StringList& StringList::operator=(const StringList& other) {
  copyFrom(other);
  return *this;
}

StringList::~StringList() {
  if (ownsText_) std::free(text_);
  text_ = nullptr;
}

void StringList::copyFrom(const StringList& other) {
  // Copying a list onto itself changes nothing, so a caller's block also stays in use.
  if (&other == this) return;
  setText(other.text_, other.textUsed_);
}

void StringList::clear() {
  count_ = 0;
  textUsed_ = 1;
  text_[0] = text_[1] = 0;
}

void StringList::rebuildIndex() {
  count_ = 0;
  char* p = text_;
  // An empty list has textUsed_ 1, so the loop does not run.
  while (p < text_ + textUsed_ - 1 && *p) {
    index_.put(count_, p);
    ++count_;
    p += std::strlen(p) + 1;
  }
}

void StringList::add(const char* text) {
  if (text == nullptr) return;
  // A stored empty string would look like the end of the text and hide all strings after it.
  if (*text == 0) text = " ";
  int len = static_cast<int>(std::strlen(text));
  std::string copy;
  if (text >= text_ && text < text_ + textCapacity_) {
    copy = text;  // one of our own strings; growth would free it
    text = copy.c_str();
  }
  // The new string needs its length plus one NUL; the final NUL is already in textUsed_. In a
  // caller's block of 16 with 7 bytes used, a 7-letter string fits (15), but then even one letter
  // would need 17 and is dropped.
  if (textUsed_ + len + 1 > textCapacity_) {
    if (!ownsText_) return;
    // growthSize_ equals the capacity here, so the block doubles, or grows by the string's need if
    // that is larger: 16 becomes 32 for a short string and 5017 for one of 5000 bytes.
    int grown = textCapacity_ + (growthSize_ > len + 1 ? growthSize_ : len + 1);
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(grown)));
    std::memcpy(block, text_, static_cast<size_t>(textUsed_));
    std::free(text_);
    text_ = block;
    textCapacity_ = growthSize_ = grown;
    rebuildIndex();
  }
  char* start = text_ + textUsed_ - 1;
  // Done before any byte is written, so on failure the text still ends where it did and the list
  // is unchanged.
  if (index_.put(count_, start) != 0) return;  // no memory for the index
  std::memcpy(start, text, static_cast<size_t>(len));
  start[len] = 0;
  start[len + 1] = 0;
  textUsed_ += len + 1;
  ++count_;
}

void StringList::addAll(const StringList& other) {
  // Fixing the count first ends the loop when a list is added to itself; add copies strings that
  // lie in its own block.
  int n = other.count_;  // other may be this list
  for (int i = 0; i < n; ++i) add(other.at(i));
}

void StringList::prepend(const char* text) {
  if (text == nullptr) return;
  // The old strings are saved before clear, then added again behind the new one, so the cost grows
  // with the whole list.
  StringList rest(*this);
  clear();
  add(text);
  addAll(rest);
}

const char* StringList::at(int i) const {
  if (i < 0 || i >= count_) return "";
  return index_.at(i);
}

void StringList::get(int i, XString& out) const { out.assign(at(i)); }

int StringList::find(const char* text) const {
  if (text == nullptr) return -1;
  for (int i = 0; i < count_; ++i) {
    if (std::strcmp(index_.at(i), text) == 0) return i;
  }
  return -1;
}

int StringList::findNoCase(const char* text) const {
  if (text == nullptr) return -1;
  for (int i = 0; i < count_; ++i) {
    if (equalNoCase(index_.at(i), text)) return i;
  }
  return -1;
}

void StringList::join(XString& out, char separator) const {
  out.clear();
  for (int i = 0; i < count_; ++i) {
    const char* s = index_.at(i);
    if (i > 0) out.appendChar(separator);
    bool quoted = std::strchr(s, separator) != nullptr;
    if (quoted) out.appendChar('"');
    out.appendText(s);
    if (quoted) out.appendChar('"');
  }
}

void StringList::joinInto(char* buffer, int size, char separator) const {
  if (buffer == nullptr || size < 1) return;
  // The XString works directly in the caller's buffer, so the joined text is cut to size with its
  // NUL included.
  XString out(buffer, size);
  join(out, separator);
}

void StringList::setText(const char* bytes, int n) {
  if (bytes == nullptr || n < 1) {
    clear();
    return;
  }
  int capacity = n + 2 > kMinTextCapacity ? n + 2 : kMinTextCapacity;
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
  // Copied before the old block is freed, so bytes may point into this list's own text.
  std::memcpy(block, bytes, static_cast<size_t>(n));
  block[n] = block[n + 1] = 0;  // ends the text even when the bytes do not
  if (ownsText_) std::free(text_);
  text_ = block;
  // A list that worked in a caller's block leaves it here; later changes no longer reach that
  // block, and the list can grow.
  ownsText_ = 1;
  textCapacity_ = growthSize_ = capacity;
  // Counted anew because the bytes may or may not bring their own NULs: "r" with n 1 gives 3. The
  // two NULs added above guarantee that an end is found.
  textUsed_ = multiStringLength(block, capacity);
  rebuildIndex();
}

void StringList::splitTokens(const char* text, const char* separators, char quote) {
  clear();
  if (text == nullptr) return;
  // The tokenizer cuts its own copy, so text is not changed. An empty quoted token is stored as
  // one blank by add.
  StringTokenizer tokens(text, separators, quote);
  while (const char* token = tokens.next()) add(token);
}
