// A list of the words of one index around a cursor word, each with the sum
// of the counts of its keys (the plain word and its field-qualified forms),
// for word wheels. Behind the lxhWLB_ handles.
#pragma once

#include <cstdint>

#include "INDEX/text_db.h"
#include "OBJECTS/array_v.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"

class WordList {
 public:
  static constexpr int32_t kTag = 0x65432;

  WordList();  // live from here on
  ~WordList();
  WordList(const WordList&) = delete;
  WordList& operator=(const WordList&) = delete;

  // The live word list behind handle, else null.
  static WordList* fromHandle(void* handle);
  // The same, no longer live: of two callers freeing one list only one gets it.
  static WordList* take(void* handle);

  // Opens the index's key file for reading: 0 or -1.
  int openIndex(const char* path);
  uint32_t closeIndex();  // the files closed
  // before words ahead of the cursor position, the word there and after + 2
  // words behind it (fewer at the ends of the keys).
  void listWords(const char* cursor, int32_t before, int32_t after);
  int32_t count() const { return words_.count(); }
  // "" and 0 outside the list.
  const char* wordAt(int32_t i) const { return i >= 0 && i < count() ? words_.at(i) : ""; }
  int32_t countAt(int32_t i) const { return i >= 0 && i < count() ? counts_.at(i) : 0; }

 private:
  bool onWord();             // the key file's cursor is on a word key
  void readKey(int32_t* n);  // current word := the key's word part; n its count

  StringList words_{4096};
  ArrayV<int32_t> counts_{32};
  XString current_{520};
  XString key_{520};
  TextDB db_;
  int32_t tag_ = kTag;
};
