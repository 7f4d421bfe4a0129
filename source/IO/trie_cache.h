// The key file's page cache: 4096-byte pages of a key file, page id p at
// file offset (p - 4096) x 4096. The header page (id 4096) is read and
// written by the key file itself, never through the cache.
#pragma once

#include <cstdint>

#include "IO/generic_cache.h"

class IOFile;

class TrieCache : public GenericCache {
 public:
  static constexpr uint32_t kFirstId = 4096;
  static constexpr uint32_t kLastId = 4096 + 524287;  // offsets below 2 GiB

  // count pages over file (not owned; may be set later). Pages move whole
  // between the cache and the file's system file, one system call each, so
  // the stream's own small buffer never holds page data.
  explicit TrieCache(int32_t count, IOFile* file = nullptr) : GenericCache(4096, count), file_(file) {}
  void setFile(IOFile* file) { file_ = file; }

  // Reads the page at its offset; an id out of range reads nothing (the
  // item is zero) and posts an error. Bytes past the file's end are zero.
  void readPage(uint32_t id, uint8_t* item) override;
  bool readsWholeItems() const override { return true; }
  // Writes the page at its offset; ids up to 4096 post an error instead.
  void writePage(uint32_t id, const uint8_t* item) override;
  // A page read must carry its own id and be a sound leaf or branch page
  // (TrieLeafNode::isSoundPage, TrieRecord::isSoundPage); one that is not
  // is reported as damage.
  bool checkItem(uint32_t id, uint8_t* item) override;

  // Pages read from and written to the file since construction.
  int32_t pagesRead() const { return pagesRead_; }
  int32_t pagesWritten() const { return pagesWritten_; }

 private:
  IOFile* file_;              // the key file's stream
  int32_t pagesRead_ = 0;     // readPage calls that reached the file
  int32_t pagesWritten_ = 0;  // writePage calls that reached the file
};
