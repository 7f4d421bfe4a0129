// DString: a string that grows on demand, for texts without a natural bound
// (HTML and RTF output, whole files, settings values). The buffer holds
// capacity + 1 bytes and is always NUL-terminated at length. A DString may
// start on a caller's buffer; the first growth moves the text into an owned
// buffer and the caller's buffer is no longer written.
#pragma once

#include <cstdint>
#include <iosfwd>

class DString {
 public:
  static constexpr int32_t kDefaultCapacity = 1024;

  explicit DString(int capacity = kDefaultCapacity);  // empty, owned
  DString(const char* text);                          // NOLINT: copy, capacity = its length
  DString(const DString& other);                      // copy, capacity = the other's length
  // Over a caller buffer of size bytes (capacity size - 1, not owned).
  // keepText: the text already there is kept, else the buffer is emptied.
  DString(char* buffer, int size, bool keepText);
  virtual ~DString();

  DString& operator=(const DString& other) { return assign(other); }
  DString& operator=(const char* text) { return assign(text); }

  const char* text() const { return text_; }
  char* buffer() { return text_; }                // for writing directly; then setLength
  operator const char*() const { return text_; }  // NOLINT
  int32_t length() const { return length_; }
  int32_t capacity() const { return capacity_; }
  bool ownsBuffer() const { return owns_ != 0; }
  bool isBlank() const;

  DString& clear();
  DString& setLength(int n);          // clipped to the capacity
  DString& assign(const char* text);  // the string's own text does nothing
  DString& assign(const DString& other);
  DString& appendText(const char* text);  // null or empty ignored
  DString& appendBytes(const void* p, int n);
  DString& appendChar(char c);     // NUL appends nothing
  DString& appendLong(int32_t v);  // decimal
  DString& operator<<(const char* text) { return appendText(text); }
  DString& operator<<(const DString& other) { return appendBytes(other.text_, other.length_); }
  DString& operator<<(char c) { return appendChar(c); }
  DString& operator<<(int32_t v) { return appendLong(v); }
  // When n >= capacity: an owned buffer of n + 1 bytes, capacity n.
  DString& reserve(int n);

  DString& insert(const char* text, int pos);  // pos at or past the end appends
  DString& remove(int pos, int n);
  DString& truncate(int n);             // n < 0 drops -n chars from the end
  DString& padTo(int n, char c = ' ');  // up to capacity - 1, never grows
  DString& trim();                      // both ends, after recomputing the length
  // Drops leading white space; every later run becomes one blank.
  DString& collapseSpaces();
  DString& replaceAll(const char* what, const char* replacement);  // grows
  DString& replaceChar(char from, char to);
  DString& translateChars(const char* source, const char* target);
  DString& toUpper();  // ASCII letters

  // Letters, digits and blanks stay; LF becomes "<BR>"; '"', '&', '<', '>'
  // become entities; control chars and bytes of 128 and above "&#N;".
  DString& appendHtmlEscaped(const char* text);
  DString& htmlEscape();

  // n > 0: reads n bytes (the length is what was read); n <= 0: reads to the
  // end of the stream.
  DString& read(std::istream& is, int n);

 protected:
  void growFor(int n);  // before appending n chars
  void recomputeLength();

  int32_t length_ = 0;    // chars before the terminator
  int32_t capacity_ = 0;  // chars that fit; the buffer has capacity + 1 bytes
  char* text_ = nullptr;  // NUL at length_
  int32_t owns_ = 0;      // nonzero: freed by the destructor
};

std::ostream& operator<<(std::ostream& os, const DString& s);
// Empties the string, reads one line (at most capacity - 1 chars kept, the
// new line consumed) and drops trailing white space.
std::istream& operator>>(std::istream& is, DString& s);
