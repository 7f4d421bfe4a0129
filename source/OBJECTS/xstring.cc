/*
 * Implements a string over one fixed buffer, with the terminator kept in step with the stored
 * length. Text is added through a few primitives that ask roomLeft first and cut what does not
 * fit, and the other appends, the assignments and the number output build on them. In-place edits
 * hand the buffer to the helpers of text_utils and then store the length these return or measure
 * it again. Radix, grouping and buffer ownership share one flag word, which init sets up before
 * anything else can run. The thousands separator is the one piece of state common to all strings.
 */
#include "OBJECTS/xstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "OBJECTS/case_tables.h"
#include "OBJECTS/text_utils.h"

namespace {

// Read at the moment a grouped number is appended, so a change affects later output and leaves
// numbers already written as they are.
char gThousandsSeparator = ',';

// Reduces a comparison result of any size to -1, 0 or 1.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

void setThousandsSeparator(char c) { gThousandsSeparator = c; }
char thousandsSeparator() { return gThousandsSeparator; }

// The unsigned cast keeps the index within 0 to 255; a char of 0x80 or more would be a negative
// index where char is signed.
char oemToAnsiChar(char c) { return static_cast<char>(lx::oemToAnsiMap()[static_cast<unsigned char>(c)]); }

// ---- construction

void XString::init(char* buffer, int capacity) {
  // Not even a terminator fits in less than one byte, so the caller's buffer is dropped as well
  // and an owned one of default size takes its place.
  if (capacity < 1) {
    buffer = nullptr;
    capacity = kDefaultCapacity;
  }
  // This also clears the ownership bit, which is set again only when the buffer is allocated here.
  // The destructor relies on it to leave a caller's buffer alone.
  flags_ = 10u << kRadixShift;
  if (buffer == nullptr) {
    buffer = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    flags_ |= kOwnsBuffer;
  }
  text_ = buffer;
  capacity_ = capacity;
  length_ = 0;
  text_[0] = 0;
}

XString::XString() { init(nullptr, kDefaultCapacity); }

XString::XString(int capacity) { init(nullptr, capacity); }

XString::XString(char* buffer, int capacity) { init(buffer, capacity); }

XString::XString(const char* text) {
  int n = text ? static_cast<int>(std::strlen(text)) : 0;
  // Up to 511 characters fit the default 512 bytes with their terminator; a text of 600 gets 601
  // bytes and so starts out full.
  init(nullptr, n > kDefaultCapacity - 1 ? n + 1 : kDefaultCapacity);
  appendBytes(text, n);
}

// The copy has a buffer of its own and starts with decimal radix and no grouping, whatever the
// other string was set to.
XString::XString(const XString& other) {
  init(nullptr, other.length_ > kDefaultCapacity - 1 ? other.length_ + 1 : kDefaultCapacity);
  appendBytes(other.text_, other.length_);
}

XString::~XString() {
  if (flags_ & kOwnsBuffer) std::free(text_);
  text_ = nullptr;
}

// ---- reading and comparing

char XString::lowerCharAt(int i) const { return lx::toLowerChar(text_[i]); }

int XString::compare(const XString& other) const {
  int n = length_ > other.length_ ? length_ : other.length_;
  // The longer length takes the loop as far as the shorter string's terminator, which decides the
  // order: "ab" against "abc" compares 0 with 'c' and gives -1. The limits by capacity keep the
  // reads inside both buffers.
  if (n > capacity_) n = capacity_;
  if (n > other.capacity_) n = other.capacity_;
  for (int i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(text_[i]);
    unsigned char b = static_cast<unsigned char>(other.text_[i]);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) break;
  }
  return 0;
}

// Null is replaced first because compareStrings ranks it below the empty string; here the two are
// equal.
int XString::compare(const char* other) const { return sign(compareStrings(text_, other ? other : "")); }

int XString::compareNoCase(const char* other) const {
  if (other == nullptr) other = "";
  const unsigned char* a = reinterpret_cast<const unsigned char*>(text_);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(other);
  for (;; ++a, ++b) {
    // Just A to Z are folded, so accented letters keep their case here, while findNoCase folds
    // through the lower-case map. A text that ends first differs by its NUL, so the loop cannot
    // run past either end.
    int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
    int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int XString::find(const char* what) const {
  if (what == nullptr) return -1;
  const char* p = std::strstr(text_, what);
  return p ? static_cast<int>(p - text_) : -1;
}

int XString::findChar(char c) const {
  // The search covers length_ bytes, so looking for NUL does not find the terminator.
  const void* p = std::memchr(text_, c, static_cast<size_t>(length_));
  return p ? static_cast<int>(static_cast<const char*>(p) - text_) : -1;
}

int XString::findLastChar(char c) const {
  for (int i = length_ - 1; i >= 0; --i) {
    if (text_[i] == c) return i;
  }
  return -1;
}

int XString::findAnyOf(const char* set, int start) const {
  if (set == nullptr || start < 0) return -1;
  for (int i = start; i < length_; ++i) {
    if (std::strchr(set, text_[i]) != nullptr) return i;
  }
  return -1;
}

int XString::findNoCase(const char* what) const {
  if (what == nullptr) return -1;
  // Both copies are built large enough for their text, so nothing is clipped, and lower-casing
  // replaces byte for byte, so the index found in the copy is valid in this string.
  XString a(text_), b(what);
  a.toLower();
  b.toLower();
  return a.find(b.text_);
}

bool XString::isBlank() const { return ::isBlank(text_); }

bool XString::matches(const char* pattern) const { return wildcardMatch(text_, pattern); }

void XString::copyTo(char* buffer, int size) const {
  if (buffer == nullptr || size < 1) return;
  // strncpy fills the rest of the buffer with NULs, so size must be the real number of bytes
  // available even for a short text. With size 4, "abcdef" becomes "abc".
  std::strncpy(buffer, text_, static_cast<size_t>(size));
  buffer[size - 1] = 0;
}

// ---- changing the text

void XString::recomputeLength() { length_ = static_cast<int32_t>(std::strlen(text_)); }

XString& XString::clear() {
  length_ = 0;
  text_[0] = 0;
  return *this;
}

XString& XString::assign(const char* text) {
  // Clearing first would wipe the source when it is this string's own text. A pointer further into
  // the text needs no check, because clear writes just byte 0 and appendBytes copies with memmove.
  if (text == text_) return *this;
  clear();
  return appendText(text);
}

XString& XString::assign(const XString& other) {
  if (&other == this) return *this;
  clear();
  appendBytes(other.text_, other.length_);
  return *this;
}

XString& XString::assign(char c) {
  clear();
  return appendChar(c);
}

XString& XString::copyFrom(const XString& other) { return assign(other); }

XString& XString::appendText(const char* text) {
  if (text != nullptr) appendBytes(text, static_cast<int>(std::strlen(text)));
  return *this;
}

XString& XString::appendString(const XString& other) {
  appendBytes(other.text_, other.length_);
  return *this;
}

XString& XString::appendChar(char c) {
  if (roomLeft() > 0) {
    text_[length_++] = c;
    text_[length_] = 0;
  }
  return *this;
}

int XString::appendBytes(const void* p, int n) {
  // With capacity 8 and length 5 the room is 8 - 5 - 1 = 2, so appending 4 bytes keeps 2 and
  // returns 7.
  int room = roomLeft();
  if (p == nullptr || n < 1 || room < 1) return room;
  if (n > room) n = room;
  std::memmove(text_ + length_, p, static_cast<size_t>(n));
  length_ += n;
  text_[length_] = 0;
  return length_;
}

XString& XString::appendRepeated(char c, int n) {
  int room = roomLeft();
  if (n > room) n = room;
  if (n > 0) {
    std::memset(text_ + length_, c, static_cast<size_t>(n));
    length_ += n;
    text_[length_] = 0;
  }
  return *this;
}

XString& XString::fill(char c) {
  // NULs would be counted in the length without being text, so this case empties the string
  // instead.
  if (c == 0) return clear();
  return appendRepeated(c, roomLeft());
}

XString& XString::padTo(int n, char c) {
  if (n > capacity_ - 1) n = capacity_ - 1;
  if (n > length_) appendRepeated(c, n - length_);
  return *this;
}

XString& XString::insert(const char* text, int pos) {
  if (text == nullptr || *text == 0 || pos < 0) return *this;
  if (pos >= length_) return appendText(text);
  int n = static_cast<int>(std::strlen(text));
  // Clipping shortens the inserted text and never pushes existing characters out: with capacity 8,
  // inserting "XY" into "abcdef" at 2 gives "abXcdef".
  int room = roomLeft();
  if (n > room) n = room;
  if (n < 1) return *this;
  // The tail moves first, its terminator included (hence the + 1), to open the gap. The inserted
  // text must lie outside this buffer, since the move shifts its bytes.
  std::memmove(text_ + pos + n, text_ + pos, static_cast<size_t>(length_ - pos + 1));
  std::memcpy(text_ + pos, text, static_cast<size_t>(n));
  length_ += n;
  return *this;
}

XString& XString::insertChar(char c, int pos) {
  char one[2] = {c, 0};
  return insert(one, pos);
}

XString& XString::remove(int pos, int n) {
  length_ = removeInPlace(text_, length_, pos, n);
  return *this;
}

XString& XString::truncate(int n) {
  length_ = truncateInPlace(text_, length_, n);
  return *this;
}

int XString::setLength(int n) {
  // A length out of range changes nothing, which the caller can tell from the returned value.
  // Growing the length exposes whatever bytes the buffer holds there.
  if (n >= 0 && n < capacity_) {
    length_ = n;
    text_[n] = 0;
  }
  return length_;
}

XString& XString::addSecondTerminator() {
  if (capacity_ < 2) return *this;
  // With capacity 8 and length 7 the text is cut to 6, so that the NULs land at 6 and 7. The
  // second one is not part of the length, and the next append overwrites it.
  if (length_ >= capacity_ - 1) truncate(capacity_ - 2);
  text_[length_ + 1] = 0;
  return *this;
}

XString& XString::trimRight() {
  // Bounds the text in case the buffer was written directly without a terminator. As the length is
  // then measured anew, trimRight also brings it back in step after such a write.
  text_[capacity_ - 1] = 0;
  ::trimRight(text_);
  recomputeLength();
  return *this;
}

XString& XString::trimLeft() {
  int i = 0;
  while (i < length_ && isWhiteChar(text_[i])) ++i;
  if (i > 0) remove(0, i);
  return *this;
}

XString& XString::trimAndUnquote() {
  // Trimming comes first so that the quote is at index 0. Blanks inside the quotes stay, and a
  // closing quote without an opening one is kept.
  trimRight();
  trimLeft();
  if (length_ > 0 && text_[0] == '"') {
    remove(0, 1);
    if (length_ > 0 && text_[length_ - 1] == '"') truncate(-1);
  }
  return *this;
}

XString& XString::collapseSpaces() {
  // The write position never passes the read position, so one buffer is enough. A leading run is
  // kept as one blank here, unlike in collapseSpacesCopy: "  a  b" becomes " a b".
  int out = 0;
  bool inRun = false;
  for (int i = 0; i < length_; ++i) {
    if (isWhiteChar(text_[i])) {
      if (!inRun) text_[out++] = ' ';
      inRun = true;
    } else {
      text_[out++] = text_[i];
      inRun = false;
    }
  }
  text_[out] = 0;
  recomputeLength();
  return *this;
}

XString& XString::translateChars(const char* source, const char* target) {
  int n = translateCharsInPlace(text_, length_, source, target);
  // A one-for-one exchange leaves the count as it was; it differs only when characters were
  // removed.
  if (n != length_) recomputeLength();
  return *this;
}

XString& XString::replaceAll(const char* what, const char* replacement) {
  if (what == nullptr || *what == 0) return *this;
  if (replacement == nullptr) replacement = "";
  if (std::strstr(replacement, what) != nullptr) return *this;
  int whatLen = static_cast<int>(std::strlen(what));
  int from = 0;
  while (from <= length_) {
    const char* hit = std::strstr(text_ + from, what);
    if (hit == nullptr) break;
    int pos = static_cast<int>(hit - text_);
    // The old length serves to work out how many characters insert really put in, which may be
    // fewer than the replacement has when the string is full. For "a-b" with "-" replaced by "::"
    // it is 4 - (3 - 1) = 2, so the search goes on at 1 + 2 = 3.
    int before = length_;
    remove(pos, whatLen);
    insert(replacement, pos);
    // Go on after what was put in, so that the text found is never one the
    // replacement helped to make.
    from = pos + (length_ - (before - whatLen));
  }
  return *this;
}

XString& XString::abbreviate(int width, const char* suffix) {
  if (length_ <= width) return *this;
  if (suffix == nullptr) suffix = "";
  // A width below the suffix's length keeps no char of the text (a negative
  // truncate would count from the end and leave the text long).
  int keep = width - static_cast<int>(std::strlen(suffix));
  // Width 8 with "..." keeps 5 characters of a longer text. Width 2 keeps none and still appends
  // the whole suffix, so the result can be longer than the width.
  truncate(keep > 0 ? keep : 0);
  return appendText(suffix);
}

void XString::tail(XString& out, int pos) const {
  // Clearing comes before the copy, so out has to be a different string from this one.
  out.clear();
  if (pos >= 0 && pos <= length_) out.appendBytes(text_ + pos, length_ - pos);
}

void XString::substring(XString& out, int pos, int n) const {
  out.clear();
  // A range that reaches past the end gives an empty result, not the part that exists: position 4
  // with 3 characters of "abcdef" yields nothing.
  if (pos >= 0 && n > 0 && pos + n <= length_) out.appendBytes(text_ + pos, n);
}

XString& XString::toUpper() {
  // The table maps each byte to one byte, so the length stays valid and is not measured again.
  translateThroughTable(text_, lx::upperMap());
  return *this;
}

XString& XString::toLower() {
  translateThroughTable(text_, lx::lowerMap());
  return *this;
}

XString& XString::toLowerFrom(int i) {
  if (i >= 0 && i < length_) translateThroughTable(text_ + i, lx::lowerMap());
  return *this;
}

XString& XString::oemToAnsi() {
  translateThroughTable(text_, lx::oemToAnsiMap());
  return *this;
}

XString& XString::expandEnvironment() {
  if (std::strchr(text_, '%') == nullptr) return *this;
  // The expansion goes to a temporary of the same capacity, so it is clipped to what this string
  // can hold before it is assigned back.
  std::string work(static_cast<size_t>(capacity_), '\0');
  expandEnvironmentInto(work.data(), text_, capacity_);
  return assign(work.c_str());
}

// ---- numbers

XString& XString::setDecimal() {
  // The old radix has to be masked out first: 10 and 16 have different bits, and combining them
  // would read back as 26.
  flags_ = (flags_ & ~kRadixMask) | (10u << kRadixShift);
  return *this;
}

XString& XString::setHex() {
  flags_ = (flags_ & ~kRadixMask) | (16u << kRadixShift);
  return *this;
}

XString& XString::setGrouping(bool on) {
  if (on) {
    flags_ |= kGrouping;
  } else {
    flags_ &= ~kGrouping;
  }
  return *this;
}

void XString::appendGrouped(int32_t value) {
  // In 64 bits even the smallest int32_t can be negated.
  int64_t v = value;
  if (v < 0) {
    appendChar('-');
    v = -v;
  }
  const int64_t scale[4] = {1000000000, 1000000, 1000, 1};
  bool started = false;
  char part[16];
  for (int g = 0; g < 4; ++g) {
    int64_t group = (v / scale[g]) % 1000;
    if (g == 0) group = v / scale[0];
    // Leading empty groups are skipped, but never the last one, so that 0 still prints as "0".
    // Groups after the first are padded to three digits: 1005 gives "1", the separator and "005".
    if (!started && group == 0 && g < 3) continue;
    std::snprintf(part, sizeof part, started ? "%03lld" : "%lld", static_cast<long long>(group));
    appendText(part);
    if (g < 3) appendChar(gThousandsSeparator);
    started = true;
  }
}

XString& XString::appendLong(int32_t v) {
  // Grouping takes precedence over the radix, so a string set to hex still writes grouped numbers
  // in decimal.
  if (flags_ & kGrouping) {
    appendGrouped(v);
    return *this;
  }
  char digits[40];
  if (radix() == 16) {
    if (v < 0) {
      // Negative values are written as a sign and a magnitude, so -255 becomes "-ff" and not its
      // two's complement.
      std::snprintf(digits, sizeof digits, "-%x", static_cast<unsigned>(-static_cast<int64_t>(v)));
    } else {
      std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(v));
    }
  } else {
    *writeDecimal(digits, v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v), v < 0) = 0;
  }
  return appendText(digits);
}

XString& XString::appendULong(uint32_t v) {
  if (flags_ & kGrouping) {
    appendGrouped(static_cast<int32_t>(v));
    return *this;
  }
  char digits[40];
  if (radix() == 16)
    std::snprintf(digits, sizeof digits, "%x", v);
  else
    *writeDecimal(digits, v, false) = 0;
  return appendText(digits);
}

XString& XString::appendFormatted(const char* pattern, ...) {
  int room = roomLeft();
  if (pattern == nullptr || room < 1) return *this;
  va_list args;
  va_start(args, pattern);
  // The size covers the free characters plus the terminator. vsnprintf returns the length the full
  // output would have had, which is why the value is limited to the room before it is added.
  int n = std::vsnprintf(text_ + length_, static_cast<size_t>(room) + 1, pattern, args);
  va_end(args);
  if (n > 0) length_ += n > room ? room : n;
  text_[length_] = 0;
  return *this;
}

XString& XString::appendHexDump(const void* data, int n) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (n < 0 || bytes == nullptr) n = 0;
  char column[17] = {0};
  int col = 0;
  // The loop runs one step past the last row, because a row's printable characters are written
  // when the next row starts. For 20 bytes the end is 33, and i = 32 completes the second row and
  // leaves a new offset behind it.
  int end = (n / 16) * 16 + 17;
  for (int i = 0; i < end; ++i) {
    if (i % 16 == 0) {
      // At i = 0 this column is still empty, so the dump opens with three blanks and a new line.
      column[col] = 0;
      appendText("   ").appendText(column).appendChar('\n');
      appendFormatted("%8.8x: ", static_cast<unsigned>(i));
      col = 0;
    }
    if (i < n) {
      appendFormatted("%2.2x ", bytes[i]);
      column[col++] = (bytes[i] >= 32 && bytes[i] < 127) ? static_cast<char>(bytes[i]) : '.';
    } else {
      appendText("   ");
      column[col++] = ' ';
    }
  }
  return *this;
}

// ---- operators

bool operator==(const XString& a, const XString& b) { return a.compare(b) == 0; }
bool operator!=(const XString& a, const XString& b) { return a.compare(b) != 0; }
bool operator<(const XString& a, const XString& b) { return a.compare(b) < 0; }
bool operator>(const XString& a, const XString& b) { return a.compare(b) > 0; }
bool operator<=(const XString& a, const XString& b) { return a.compare(b) <= 0; }
bool operator>=(const XString& a, const XString& b) { return a.compare(b) >= 0; }
bool operator==(const XString& a, const char* b) { return a.compare(b) == 0; }
bool operator!=(const XString& a, const char* b) { return a.compare(b) != 0; }
bool operator<=(const XString& a, const char* b) { return a.compare(b) <= 0; }
// Swaps the operands: a >= b holds exactly when b <= a.
bool operator>=(const char* a, const XString& b) { return b.compare(a) <= 0; }

// An unformatted write of length() bytes, so a field width set on the stream has no effect.
std::ostream& operator<<(std::ostream& os, const XString& s) { return os.write(s.text(), s.length()); }

std::istream& operator>>(std::istream& is, XString& s) {
  s.clear();
  std::string line;
  // Reading into a std::string first takes the whole line off the stream even when it is longer
  // than the capacity; the surplus is dropped and does not show up in the next read. At the end of
  // input the string is empty and the stream's fail state ends a reading loop.
  std::getline(is, line);
  s.appendBytes(line.data(), static_cast<int>(line.size()));
  // This also removes the carriage return that a CR LF line end leaves behind.
  s.trimRight();
  return is;
}
