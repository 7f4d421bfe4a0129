// The front of an index's key file: three kinds of keys in one file, each
// stored with a leading byte that encodes its kind.
//
//   kind            stored key            value
//   0 word          '3' + word            position of its reference list
//   1 document name '2' + document key    DocId
//   2 folder        '1' + folder path     PathId
//
// The kind of a stored key is '3' minus its first byte, so folders sort
// before document names and those before words, all between the file's
// two sentinel keys. A key whose value is -1 is retired: the walks skip it,
// find still finds it.
//
// Info of a word key (12 bytes, little-endian): u32 position of the word's
// newest reference list, u32 occurrences, u32 documents holding it. Other
// kinds carry only their value (the other 8 bytes 0).
#pragma once

#include <cstdint>

#include "IO/trie_file.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"

enum KeyKind : int32_t { kkWord = 0, kkDocName = 1, kkFolder = 2 };

// The 12-byte info of a word key.
struct WordInfo {
  uint32_t position = 0;    // reference-file position of the newest list
  uint32_t citeCount = 0;   // occurrences of the word
  uint32_t docIdCount = 0;  // documents that hold it
  void encode(uint8_t* out) const;
  static WordInfo decode(const uint8_t* in);
};

class KeyFile : public TrieFile {
 public:
  static constexpr int32_t kKindCount = 10;
  static constexpr uint32_t kRetired = 0xFFFFFFFFu;  // value of a retired key

  KeyFile() = default;

  static char kindByte(int32_t kind) { return static_cast<char>('3' - kind); }

  int32_t create(const char* name, int32_t maxKeyLength);  // 0 or -1
  int32_t open(const char* name, uint32_t mode);           // 0 or -1
  void close() { TrieFile::close(); }

  int32_t getKeyCount(int32_t kind) const;
  void setKeyCount(int32_t kind, int32_t n);

  // 0 when the exact key exists; else -1, with the cursor left at (or just
  // before) the keys that carry the text as a prefix.
  int32_t find(int32_t kind, const char* text);
  // Value of the first live key of the kind; -1 when there is none.
  int32_t findFirst(int32_t kind);
  // To the next (previous) live key: 0 while the kind is unchanged, -1 at
  // the end or at a change of kind.
  int32_t findNext(int32_t kind);
  int32_t findPrev(int32_t kind);
  // The current key's text without its kind byte.
  void getKeyText(XString& out);
  // The current key's kind, -1 for a sentinel or past the keys.
  int32_t currentKind();

  // Inserts with a 4-byte value (info = value, 0, 0). 0, or -1 (an empty
  // text is refused with an error message). oldValue is set only when the
  // key existed.
  int32_t add(int32_t kind, const char* text, uint32_t value);
  int32_t add(int32_t kind, const char* text, uint32_t value, uint32_t* oldValue);
  // Inserts with a 12-byte info; oldInfo (12 bytes, may be null) gets the
  // old info when the key existed.
  int32_t addWithInfo(int32_t kind, const char* text, const uint8_t* info, uint8_t* oldInfo);
  // Stores a word's newest list (info: its position and counts). A word
  // that had a list gets the sums of both counts, and its old position, the
  // list's continuation, goes to continuation (0 for a new word). 0 or -1.
  int32_t addWordList(const char* word, WordInfo info, uint32_t* continuation);

  const char* fileName() const { return name_.text(); }

 private:
  int32_t checkKind(int32_t kind);  // 0 when the current key is of kind
  int32_t makeKey(int32_t kind, const char* text);

  XString currentKey_{520};             // current key, kind byte included
  int32_t keyCounts_[kKindCount] = {};  // keys by kind
  PathName name_;                       // the file's name
};
