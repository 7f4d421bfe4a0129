/*
 * Implements a growing, NUL-terminated text buffer that tracks its length and capacity. Appending
 * goes through growFor, which calls reserve to move the text into a larger owned block, so
 * pointers taken from text() or buffer() may be stale after a call that grows. Shrinking and
 * in-place edits work on the current buffer and then store the new length. Code that changes the
 * text has to leave length_ and the NUL in step, because later appends start at length_.
 */
#include "OBJECTS/dstring.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "OBJECTS/text_utils.h"

DString::DString(int capacity) {
  if (capacity < 0) capacity = 0;
  text_ = static_cast<char*>(std::malloc(static_cast<size_t>(capacity) + 1));
  text_[0] = 0;
  capacity_ = capacity;
  owns_ = 1;
}

DString::DString(const char* text) : DString(text ? static_cast<int>(std::strlen(text)) : 0) {
  if (text) {
    std::memcpy(text_, text, static_cast<size_t>(capacity_));
    length_ = capacity_;
    text_[length_] = 0;
  }
}

DString::DString(const DString& other) : DString(other.length_) {
  std::memcpy(text_, other.text_, static_cast<size_t>(other.length_));
  length_ = other.length_;
  text_[length_] = 0;
}

// Capacity is size - 1, which keeps the last byte for the NUL: 8 bytes hold 7 chars. The search
// for an existing NUL covers those chars only, so unterminated text is cut at the last byte. owns_
// stays 0, and the destructor leaves the buffer alone.
DString::DString(char* buffer, int size, bool keepText) {
  if (buffer == nullptr || size < 1) {
    // No usable caller buffer: an owned empty one.
    text_ = static_cast<char*>(std::malloc(1));
    text_[0] = 0;
    owns_ = 1;
    return;
  }
  text_ = buffer;
  capacity_ = size - 1;
  if (keepText) {
    const void* end = std::memchr(buffer, 0, static_cast<size_t>(capacity_));
    length_ = end ? static_cast<int32_t>(static_cast<const char*>(end) - buffer) : capacity_;
  }
  text_[length_] = 0;
}

DString::~DString() {
  if (owns_) std::free(text_);
  text_ = nullptr;
}

bool DString::isBlank() const { return ::isBlank(text_); }

void DString::recomputeLength() { length_ = static_cast<int32_t>(std::strlen(text_)); }

DString& DString::clear() {
  length_ = 0;
  text_[0] = 0;
  return *this;
}

DString& DString::setLength(int n) {
  if (n < 0) n = 0;
  if (n > capacity_) n = capacity_;
  length_ = n;
  text_[n] = 0;
  return *this;
}

// The copy takes length_ + 1 bytes to carry the NUL along. A caller's buffer is not freed here,
// and from then on the string owns its block.
DString& DString::reserve(int n) {
  if (n < capacity_) return *this;
  char* grown = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  std::memcpy(grown, text_, static_cast<size_t>(length_) + 1);
  if (owns_) std::free(text_);
  text_ = grown;
  capacity_ = n;
  owns_ = 1;
  return *this;
}

// Grows already when the new text would exactly fill the capacity. With capacity 4 and length 3,
// one more char gives 4 >= 4 and a new capacity of 4 + 3 + 1 = 8. Adding the old capacity keeps
// repeated single-char appends from reallocating each time.
void DString::growFor(int n) {
  if (length_ + n >= capacity_) reserve(capacity_ + length_ + n);
}

DString& DString::assign(const char* text) {
  if (text == text_) return *this;
  if (text != nullptr && text >= text_ && text <= text_ + length_) {
    std::string copy(text);  // a tail of this string's own text
    clear();
    return appendText(copy.c_str());
  }
  clear();
  return appendText(text);
}

DString& DString::assign(const DString& other) {
  if (&other == this) return *this;
  clear();
  return appendBytes(other.text_, other.length_);
}

DString& DString::appendText(const char* text) {
  if (text == nullptr || *text == 0) return *this;
  return appendBytes(text, static_cast<int>(std::strlen(text)));
}

// Takes exactly n bytes, zero bytes included, and counts them in length_. Functions that call
// recomputeLength later cut the text at the first zero byte.
DString& DString::appendBytes(const void* p, int n) {
  if (p == nullptr || n < 1) return *this;
  const char* src = static_cast<const char*>(p);
  if (src >= text_ && src <= text_ + capacity_) {
    std::string copy(src, static_cast<size_t>(n));  // growth may free the source
    growFor(n);
    std::memcpy(text_ + length_, copy.data(), static_cast<size_t>(n));
  } else {
    growFor(n);
    std::memcpy(text_ + length_, src, static_cast<size_t>(n));
  }
  length_ += n;
  text_[length_] = 0;
  return *this;
}

DString& DString::appendChar(char c) {
  if (c == 0) return *this;
  growFor(1);
  text_[length_++] = c;
  text_[length_] = 0;
  return *this;
}

DString& DString::appendLong(int32_t v) {
  char digits[16];
  // to_chars writes no NUL, so the length comes from its end pointer. The longest value,
  // -2147483648, needs 11 of the 16 chars.
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  return appendBytes(digits, static_cast<int>(end - digits));
}

DString& DString::insert(const char* text, int pos) {
  if (text == nullptr || *text == 0 || pos < 0) return *this;
  if (pos >= length_) return appendText(text);
  std::string copy(text);  // text may lie in this string's buffer
  int n = static_cast<int>(copy.size());
  growFor(n);
  // The + 1 moves the NUL with the tail. Inserting "XYZ" at 1 in "abc" shifts "bc" and its NUL
  // from 1 to 4, then fills 1 to 3. memmove is needed because the two ranges may overlap.
  std::memmove(text_ + pos + n, text_ + pos, static_cast<size_t>(length_ - pos + 1));
  std::memcpy(text_ + pos, copy.data(), static_cast<size_t>(n));
  length_ += n;
  return *this;
}

DString& DString::remove(int pos, int n) {
  length_ = removeInPlace(text_, length_, pos, n);
  return *this;
}

DString& DString::truncate(int n) {
  length_ = truncateInPlace(text_, length_, n);
  return *this;
}

DString& DString::padTo(int n, char c) {
  // With capacity 5, padTo(10) stops at length 4. A text already longer than n keeps its length.
  if (n > capacity_ - 1) n = capacity_ - 1;
  while (length_ < n) text_[length_++] = c;
  text_[length_] = 0;
  return *this;
}

DString& DString::trim() {
  // The length is taken from the NUL again, which covers text written directly through buffer().
  // Cutting the end first means that an all-white text has length 0 before the leading scan
  // starts.
  recomputeLength();
  while (length_ > 0 && isWhiteChar(text_[length_ - 1])) --length_;
  text_[length_] = 0;
  int lead = 0;
  while (lead < length_ && isWhiteChar(text_[lead])) ++lead;
  return remove(0, lead);
}

DString& DString::collapseSpaces() {
  collapseSpacesCopy(text_, text_);  // leading white space is dropped
  recomputeLength();
  return *this;
}

DString& DString::replaceAll(const char* what, const char* replacement) {
  if (what == nullptr || *what == 0) return *this;
  if (replacement == nullptr) replacement = "";
  // A replacement that contains the searched text leaves the string unchanged.
  if (std::strstr(replacement, what) != nullptr) return *this;
  int whatLen = static_cast<int>(std::strlen(what));
  int replLen = static_cast<int>(std::strlen(replacement));
  // The position is kept as an offset because insert may move the buffer. It steps past each
  // replacement: in "a.b.c" with "---" the first hit is at 1 and the search goes on at 4.
  int from = 0;
  while (const char* hit = std::strstr(text_ + from, what)) {
    int pos = static_cast<int>(hit - text_);
    remove(pos, whatLen);
    insert(replacement, pos);
    from = pos + replLen;
  }
  return *this;
}

DString& DString::replaceChar(char from, char to) {
  for (int i = 0; i < length_; ++i) {
    if (text_[i] == from) text_[i] = to;
  }
  return *this;
}

DString& DString::translateChars(const char* source, const char* target) {
  int n = translateCharsInPlace(text_, length_, source, target);
  // A different result means that chars were dropped, so the length is measured again.
  if (n != length_) recomputeLength();
  return *this;
}

DString& DString::toUpper() {
  for (int i = 0; i < length_; ++i) {
    if (text_[i] >= 'a' && text_[i] <= 'z') text_[i] = static_cast<char>(text_[i] - 32);
  }
  return *this;
}

DString& DString::appendHtmlEscaped(const char* text) {
  if (text == nullptr) return *this;
  std::string copy(text);  // text may be this string's own buffer
  char entity[8];
  // The unsigned type makes byte 0xE9 come out as 233 and not as a negative number. The longest
  // entity, "&#255;", takes 7 bytes with its NUL and fits in the 8.
  for (unsigned char c : copy) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
      appendChar(static_cast<char>(c));
    } else if (c == '\n') {
      appendText("<BR>");
    } else if (c == '"') {
      appendText("&quot;");
    } else if (c == '&') {
      appendText("&amp;");
    } else if (c == '<') {
      appendText("&lt;");
    } else if (c == '>') {
      appendText("&gt;");
    } else if (c >= 32 && c <= 127) {
      appendChar(static_cast<char>(c));
    } else {
      std::snprintf(entity, sizeof entity, "&#%u;", c);
      appendText(entity);
    }
  }
  return *this;
}

DString& DString::htmlEscape() {
  // The source has to be copied before clear, as the escaped text is built in the same buffer.
  std::string copy(text_, static_cast<size_t>(length_));
  clear();
  return appendHtmlEscaped(copy.c_str());
}

DString& DString::read(std::istream& is, int n) {
  clear();
  if (n > 0) {
    reserve(n);
    is.read(text_, n);
    // gcount gives the bytes really read, which are fewer than n when the stream ends early.
    length_ = static_cast<int32_t>(is.gcount());
    text_[length_] = 0;
    return *this;
  }
  // Doubling a capacity of 0 would stay at 0, hence the minimum here.
  if (capacity_ < 1) reserve(16);
  int c;
  while ((c = is.get()) != std::char_traits<char>::eof()) {
    // Growing before the store leaves room for the NUL written after the loop.
    if (length_ >= capacity_) reserve(capacity_ * 2);
    text_[length_++] = static_cast<char>(c);
  }
  text_[length_] = 0;
  return *this;
}

std::ostream& operator<<(std::ostream& os, const DString& s) { return os.write(s.text(), s.length()); }

std::istream& operator>>(std::istream& is, DString& s) {
  s.clear();
  std::string line;
  std::getline(is, line);
  int keep = static_cast<int>(line.size());
  // getline has consumed the whole line, so chars beyond the limit are lost and do not turn up in
  // the next read. A capacity of 6 keeps 5 chars; a capacity of 0 keeps none.
  if (keep > s.capacity() - 1) keep = s.capacity() > 0 ? s.capacity() - 1 : 0;
  std::memcpy(s.buffer(), line.data(), static_cast<size_t>(keep));
  s.setLength(keep);
  int n = s.length();
  while (n > 0 && isWhiteChar(s.text()[n - 1])) --n;
  s.setLength(n);
  return is;
}
