// A byte trie over the first keys of a request's terms: for a word, the term
// whose key is a prefix of it, or that several are, or that none is.
// Keys end at the field marker (byte 4), so a field-encoded word finds the
// terms whose keys are prefixes of its word part.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "OBJECTS/xstring.h"

class WordPrefixMatcher {
 public:
  static constexpr uint16_t kNotFound = 65534;       // no key ends here
  static constexpr uint16_t kMultipleWords = 65535;  // several keys end here, or below
  static constexpr int kMaxKey = 127;

  WordPrefixMatcher();
  WordPrefixMatcher(const WordPrefixMatcher&) = delete;
  WordPrefixMatcher& operator=(const WordPrefixMatcher&) = delete;

  // Keeps the key (cut at 127 bytes and at byte 4) in ascending byte order.
  void add(const char* key, uint16_t term);
  // Builds the trie from the keys added so far.
  void build();
  // The term of the shortest key that is a prefix of word; -1 when that key
  // names several terms (or with mark, which makes it so); -2 for none.
  int lookup(const char* word, bool mark);
  // Some key begins with the byte (every byte once an empty key was added).
  bool hasRoot(uint8_t byte) const { return roots_[byte] != nullptr; }
  void dump(XString& out) const;

 private:
  struct Node {
    uint8_t byte;
    Node* child;
    Node* sibling;
    uint16_t term;
  };
  Node* newNode(uint8_t byte, uint16_t term);
  Node* chain(const uint8_t* rest, uint16_t term);
  void insert(const std::string& key, uint16_t term);
  void dumpNode(const Node* node, int indent, XString& out) const;

  std::vector<std::pair<std::string, uint16_t>> table_;  // sorted by key
  std::deque<Node> pool_;                                // every node; freed together by build
  Node* roots_[256];
};

// The self-test "8 WordPrefixMatcher": 0 passed, -1 failed; what it found
// goes to out.
int testWordPrefixMatcher(void* context, std::ostream& out);
