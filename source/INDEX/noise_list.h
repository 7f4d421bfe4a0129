// The noise words of one index (words too common to index), read from
// INDEX_N.IX and answered through a character trie.
//
// INDEX_N.IX: one word per line ("\r\n" when the engine writes it); blank
// lines are ignored and trailing white space dropped. An entry may hold the
// wildcards '*' and '?' from its second character on; its first character
// always compares exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "OBJECTS/mem_block.h"

// The words as chains of nodes below one root per first byte; a '*' node
// ends its chain and keeps the rest of the entry from the '*' on.
class NoiseTrie {
 public:
  NoiseTrie();
  void clear();
  void insert(const char* word);
  bool matches(const char* word) const;

 private:
  struct Node {
    uint32_t character = 0;         // the byte; 0 ends a word
    int32_t child = -1;             // first node of the next character
    int32_t next = -1;              // next sibling
    const char* pattern = nullptr;  // for '*': the entry from the '*' on
  };
  int32_t chain(const char* rest);  // nodes for rest; the first one's index

  int32_t roots_[256];           // first node after each first byte, -1 none
  std::vector<Node> nodes_;      // the node pool
  LinkedMemPool patterns_{512};  // texts of '*' nodes
};

class NoiseList {
 public:
  static constexpr int32_t kMaxWords = 1000;

  NoiseList() = default;
  ~NoiseList() = default;
  NoiseList(const NoiseList&) = delete;
  NoiseList& operator=(const NoiseList&) = delete;

  void clear();  // no words, trie emptied
  // 0, or -1 when the file cannot be opened or the text not allocated.
  int read(const char* path);
  void build();  // sorts the words (byte order) and builds the trie
  void close();  // releases the text and the trie
  // True when the word (up to a field suffix 0x04) is noise.
  bool isNoise(const char* word) const;
  int32_t count() const { return count_; }
  const char* word(int32_t i) const { return i >= 0 && i < count_ ? words_[i] : ""; }

 private:
  char* words_[1024] = {};  // the words read, at most kMaxWords used
  MemBlock text_;           // holds the words
  int32_t count_ = 0;       // words read
  NoiseTrie trie_;          // the words as a trie
};
