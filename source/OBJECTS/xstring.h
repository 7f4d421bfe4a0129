// XString: the engine's working string. A byte string (Windows-1252) whose
// capacity is fixed when it is built: every append, insert and pad is clipped
// silently to the capacity, nothing ever grows the buffer or reports an
// overflow. Invariant after every operation: 0 <= length <= capacity - 1 and
// text[length] == 0.
#pragma once

#include <cstdint>
#include <iosfwd>

class XString {
 public:
  static constexpr int32_t kDefaultCapacity = 512;

  XString();                       // empty, 512 bytes, owned
  explicit XString(int capacity);  // empty, owned buffer of capacity bytes
  // Over the caller's buffer (never freed; it starts empty). A null buffer
  // makes it allocate capacity bytes; capacity < 1 gives an owned 512 bytes.
  XString(char* buffer, int capacity);
  // Copy of the text: capacity 512, or its length + 1 when longer; null gives
  // an empty 512-byte string.
  XString(const char* text);      // NOLINT: texts convert to XString on purpose
  XString(const XString& other);  // capacity 512 or the other's length + 1
  ~XString();

  // Assignment keeps this string's own buffer and capacity (clipped).
  XString& operator=(const XString& other) { return assign(other); }
  XString& operator=(const char* text) { return assign(text); }

  // Reading.
  const char* text() const { return text_; }
  char* buffer() { return text_; }                // for writing directly; then setLength
  operator const char*() const { return text_; }  // NOLINT
  int32_t length() const { return length_; }
  int32_t capacity() const { return capacity_; }
  bool isEmpty() const { return length_ == 0; }
  char* at(int i) { return text_ + i; }  // no range check
  const char* at(int i) const { return text_ + i; }
  int32_t roomLeft() const { return capacity_ - length_ - 1; }
  // Char i through the engine's lower-case map. REQUIRES: 0 <= i < length.
  char lowerCharAt(int i) const;

  // Comparing: -1, 0 or 1 on unsigned bytes.
  int compare(const XString& other) const;
  int compare(const char* other) const;
  int compareNoCase(const char* other) const;  // ASCII letters folded

  int find(const char* what) const;  // index, -1 when absent
  int findChar(char c) const;
  int findLastChar(char c) const;
  int findAnyOf(const char* set, int start = 0) const;
  int findNoCase(const char* what) const;  // through the lower map
  bool isBlank() const;
  bool matches(const char* pattern) const;  // "*" and "?"
  // Copies at most size bytes of the text and writes a terminator at
  // buffer[size - 1]. A size below 1 writes nothing.
  void copyTo(char* buffer, int size) const;

  // Changing the text. Appends return the string so that they chain.
  XString& clear();
  XString& assign(const char* text);
  XString& assign(const XString& other);
  XString& assign(char c);
  XString& copyFrom(const XString& other);  // the other's length bytes, clipped
  XString& appendText(const char* text);    // null ignored
  XString& operator<<(const char* text) { return appendText(text); }
  XString& appendString(const XString& other);
  XString& appendChar(char c);  // ignored when full
  // Appends n bytes (clipped). Returns the new length, or the room that was
  // left when nothing was appended.
  int appendBytes(const void* p, int n);
  XString& appendRepeated(char c, int n);
  XString& fill(char c);  // c until full; 0 empties the string
  XString& padTo(int n, char c = ' ');
  XString& insert(const char* text, int pos);
  XString& insertChar(char c, int pos);
  XString& remove(int pos, int n);
  // n >= 0 keeps the first n chars; n < 0 drops -n chars from the end.
  XString& truncate(int n);
  // After writing into buffer(): length n and a terminator at n, when
  // 0 <= n < capacity. Returns the length.
  int setLength(int n);
  // Makes the text end in two NULs (a double-NUL list), dropping the last
  // char when the string is full. Needs a capacity of at least 2.
  XString& addSecondTerminator();
  XString& trimRight();
  XString& trimLeft();
  XString& trimAndUnquote();  // trims, then removes one pair of double quotes
  XString& collapseSpaces();  // every run of white space becomes one blank
  // Replaces source[i] by target[i]; a null or empty target removes every
  // char of the source set.
  XString& translateChars(const char* source, const char* target);
  // Replaces every occurrence (clipped). Does nothing when the replacement
  // contains the searched text or that text is empty.
  XString& replaceAll(const char* what, const char* replacement);
  XString& abbreviate(int width, const char* suffix = "...");
  void tail(XString& out, int pos) const;              // 0 <= pos <= length
  void substring(XString& out, int pos, int n) const;  // pos + n <= length
  XString& toUpper();
  XString& toLower();
  XString& toLowerFrom(int i);
  XString& oemToAnsi();  // code page 437 to Windows-1252
  // Replaces %NAME% references by the trimmed environment value of NAME.
  XString& expandEnvironment();

  // Numbers, appended behind the text and clipped like any append.
  XString& setDecimal();
  XString& setHex();              // lower-case digits
  XString& setGrouping(bool on);  // thousands grouping (always decimal)
  XString& appendLong(int32_t v);
  XString& appendInt(int v) { return appendLong(v); }
  XString& appendULong(uint32_t v);
  XString& appendUShort(uint16_t v) { return appendULong(v); }
  XString& appendShort(int16_t v) { return appendLong(v); }
  // One printf-style value behind the text.
  XString& appendFormatted(const char* pattern, ...) __attribute__((format(printf, 2, 3)));
  // Debug dump: rows of 16 bytes with an offset, the hex bytes and the
  // printable chars.
  XString& appendHexDump(const void* data, int n);

 protected:
  enum : uint32_t {
    kOwnsBuffer = 1u << 0,
    kRadixShift = 2,
    kRadixMask = 0x1Fu << kRadixShift,  // bits 2-6
    kGrouping = 1u << 7,
  };

  void init(char* buffer, int capacity);
  int radix() const { return static_cast<int>((flags_ & kRadixMask) >> kRadixShift); }
  void appendGrouped(int32_t v);
  void recomputeLength();

  char* text_ = nullptr;  // the buffer; NUL at length_
  int32_t length_ = 0;    // chars before the terminator
  int32_t capacity_ = 0;  // bytes of the buffer, terminator included
  uint32_t flags_ = 0;    // ownership, radix, grouping
};

// The engine-wide thousands separator of grouped numbers ("," at load).
void setThousandsSeparator(char c);
char thousandsSeparator();

// One char through the OEM-to-ANSI map.
char oemToAnsiChar(char c);

bool operator==(const XString& a, const XString& b);
bool operator!=(const XString& a, const XString& b);
bool operator<(const XString& a, const XString& b);
bool operator>(const XString& a, const XString& b);
bool operator<=(const XString& a, const XString& b);
bool operator>=(const XString& a, const XString& b);
bool operator==(const XString& a, const char* b);
bool operator!=(const XString& a, const char* b);
bool operator<=(const XString& a, const char* b);
bool operator>=(const char* a, const XString& b);
inline bool operator==(const char* a, const XString& b) { return b == a; }
inline bool operator!=(const char* a, const XString& b) { return b != a; }

std::ostream& operator<<(std::ostream& os, const XString& s);
// Reads one line (the new line consumed, at most capacity - 1 chars kept)
// and drops trailing white space.
std::istream& operator>>(std::istream& is, XString& s);
