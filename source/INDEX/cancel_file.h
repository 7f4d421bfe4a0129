// CNCL.TMP in the index folder: the documents an update cancels once its new
// versions are stored, and that the repair of an interrupted update makes
// valid again. One text line per entry:
//
//   <id> <sub-document count> <key>\n
//
// Both numbers in decimal; the entry stands for the ids from id - count to
// id (a container and the items indexed from it, just below its own id).
// The key is the document key the entry was written for, without line
// breaks; the reader reads entries up to the first line that does not begin
// with two numbers of 32 bits.
#pragma once

#include <cstdint>
#include <cstdio>

struct CancelEntry {
  int32_t id = 0;
  int32_t subDocCount = 0;
  char key[520] = {};  // as written, without its line end
};

// Appends one entry; line breaks in the key are written as '?'.
void appendCancelEntry(FILE* out, int32_t id, int32_t subDocCount, const char* key);

class CancelFileReader {
 public:
  CancelFileReader() = default;
  ~CancelFileReader();
  CancelFileReader(const CancelFileReader&) = delete;
  CancelFileReader& operator=(const CancelFileReader&) = delete;

  // 0, or -1 when the file cannot be opened.
  int open(const char* path);
  // The next entry; false at the end of the entries.
  bool next(CancelEntry& entry);

 private:
  FILE* in_ = nullptr;
};
