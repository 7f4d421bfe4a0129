// StringList: strings kept back to back in one text block that ends with an
// empty string (a double-NUL text, the form handed to message handlers),
// with an index of where each string starts. An owned block grows (at least
// doubling); a caller's block never grows, and a string that does not fit
// is then not added.
#pragma once

#include <cstdint>
#include "OBJECTS/array_v.h"

class XString;

class StringList {
 public:
  static constexpr int32_t kMinTextCapacity = 16;

  explicit StringList(int textCapacity = 1024);  // at least 16 bytes
  // Over the caller's block of size bytes (not owned, never grown); the
  // double-NUL text already in it is indexed.
  StringList(char* buffer, int size);
  explicit StringList(const char* multiString);  // copy of a double-NUL text
  // The pieces of text between runs of separator chars.
  StringList(const char* text, const char* separators);
  // The StringTokenizer tokens of text (a quoted run is one string).
  StringList(const char* text, const char* separators, char quote);
  StringList(const StringList& other);
  StringList& operator=(const StringList& other);
  virtual ~StringList();

  // Appends a copy; null is ignored, an empty text is stored as one blank.
  void add(const char* text);
  void addAll(const StringList& other);
  void prepend(const char* text);  // becomes string 0
  void copyFrom(const StringList& other);
  const char* at(int i) const;  // "" outside 0..count - 1
  void get(int i, XString& out) const;
  int count() const { return count_; }
  // Index of the first equal string; -1 when absent or text is null.
  int find(const char* text) const;
  int findNoCase(const char* text) const;  // ASCII letters folded
  // out = the strings with separator between every two; a string that
  // contains the separator is enclosed in double quotes.
  void join(XString& out, char separator) const;
  void joinInto(char* buffer, int size, char separator) const;
  const char* text() const { return text_; }   // the double-NUL text
  int bytesUsed() const { return textUsed_; }  // the final NUL counted
  // Replaces the block by n bytes of a double-NUL text and indexes it.
  void setText(const char* bytes, int n);
  void splitTokens(const char* text, const char* separators, char quote);
  void clear();

 private:
  void init(int textCapacity);
  void rebuildIndex();

  ArrayV<char*> index_{32, 1};  // entry i points at string i
  int32_t count_ = 0;           // strings in the list
  int32_t ownsText_ = 0;        // nonzero: the block is ours, may grow
  char* text_ = nullptr;        // strings back to back, then one more NUL
  int32_t textUsed_ = 1;        // bytes used, the final NUL counted
  int32_t textCapacity_ = 0;    // bytes of the block
  int32_t growthSize_ = 0;      // the initial capacity, then the last capacity
};
