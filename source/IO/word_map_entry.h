// The resumable position of an importer: enough to start reading a document
// again at a given word. Word maps store these records (IO/word_map.h).
#pragma once

#include <cstdint>

struct WordMapEntry {
  uint32_t wordNumber = 0;      // words delivered before the position
  uint32_t inputOffset = 0;     // byte position in the importer's input, 0 = start
  uint32_t paragraph = 0;       // paragraph number within the page
  uint32_t page = 0;            // page number
  uint8_t layoutState[8] = {};  // the text layout's resumable state
  uint8_t reserved[8] = {};     // zero; viewer-output importers keep block data here;
                                // [4] is the plain-text decoder's mode

  WordMapEntry() = default;
  void clear() { *this = WordMapEntry(); }
};
