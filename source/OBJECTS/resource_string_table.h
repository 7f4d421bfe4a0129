// ResourceStringTable: a cache of the engine's numbered texts. A text is
// copied into the table's text block on first use and served from there
// afterwards; a number without text gives "Missing string".
#pragma once

#include <cstdint>

#include "OBJECTS/mem_block.h"

class ResourceStringTable {
 public:
  ResourceStringTable() = default;
  ~ResourceStringTable();
  ResourceStringTable(const ResourceStringTable&) = delete;
  ResourceStringTable& operator=(const ResourceStringTable&) = delete;

  // Releases any previous contents and makes room for textBytes bytes of
  // text in slots numbered 0 to slots - 1 (at least 1). 0, or -1 when memory
  // is short.
  int32_t init(int32_t textBytes, int32_t slots);
  // The text of message n, loaded on first use. "---" on a table that was
  // never set up; null for n outside the slots, and while the text block is
  // full (a later call tries again).
  const char* get(int32_t n);
  // get, or "[Missing string]" when that gives null.
  const char* getOrMissing(int32_t n);

  int32_t slotCount() const { return slotCount_; }  // numbers 0 to slotCount - 1
  int32_t loadedCount() const { return count_; }    // texts copied in so far

 private:
  void release();

  MemBlock text_;                 // room for the texts loaded so far
  uint16_t count_ = 0;            // texts copied into text_
  uint16_t slotCount_ = 0;        // entries of slots_
  const char** slots_ = nullptr;  // text of each number, null until loaded
  char loadBuffer_[1024] = {};    // where a text is read before it is copied
};

namespace lx {

// The engine's one table, set up on first use with room for every message
// number, and freed at process exit.
ResourceStringTable& engineStringTable();

}  // namespace lx
