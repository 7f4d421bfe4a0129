/*
 * Reads a word list from a text file and tells whether a given word is on it, exactly or through a
 * '*' or '?' entry. read() copies the lines into one text block, build() sorts them and puts them
 * into the trie, and isNoise() walks that trie; between read() and build() the trie is empty and
 * no word is noise. Nodes name each other by index, so links stay good when the pool grows.
 */
#include "INDEX/noise_list.h"

#include <algorithm>
#include <cstring>

#include "IO/io_file.h"
#include "OBJECTS/text_utils.h"

namespace {
constexpr char kFieldMark = 0x04;  // starts the field suffix of a word
}

NoiseTrie::NoiseTrie() { clear(); }

void NoiseTrie::clear() {
  std::fill(std::begin(roots_), std::end(roots_), -1);
  nodes_.clear();
  patterns_.freeAll();
}

// Each child index is the pool size just before the next push, so one chain lies side by side:
// "he" becomes h, e and an end node 0. A '*' stops the chain, since its pattern holds the rest.
int32_t NoiseTrie::chain(const char* rest) {
  const int32_t first = static_cast<int32_t>(nodes_.size());
  for (const char* p = rest;; ++p) {
    Node n;
    n.character = static_cast<unsigned char>(*p);
    if (*p == '*') n.pattern = patterns_.copyString(p);
    nodes_.push_back(n);
    if (*p == 0 || *p == '*') break;
    nodes_.back().child = static_cast<int32_t>(nodes_.size());
  }
  return first;
}

void NoiseTrie::insert(const char* word) {
  if (word == nullptr || *word == 0 || matches(word)) return;
  const unsigned char first = static_cast<unsigned char>(*word);
  const char* p = word + 1;
  if (roots_[first] < 0) {
    roots_[first] = chain(p);
    return;
  }
  // Follow the nodes that spell the word; hang the rest in as the last
  // sibling of the level where the spelling leaves the trie.
  int32_t node = roots_[first];
  for (;;) {
    int32_t last = -1;
    int32_t same = -1;
    for (int32_t n = node; n >= 0; n = nodes_[n].next) {
      last = n;
      const Node& nd = nodes_[n];
      // Two '*' entries share a node only when their patterns are equal; "b*s" and "b*t" become
      // siblings.
      if (nd.character == static_cast<unsigned char>(*p) && (*p != '*' || strcmp(nd.pattern, p) == 0)) {
        same = n;
        break;
      }
    }
    if (same < 0 || *p == 0 || *p == '*') {
      if (same >= 0) return;
      const int32_t c = chain(p);
      nodes_[last].next = c;
      return;
    }
    node = nodes_[same].child;
    ++p;
  }
}

bool NoiseTrie::matches(const char* word) const {
  if (word == nullptr || *word == 0) return false;
  int32_t node = roots_[static_cast<unsigned char>(*word)];
  const char* p = word + 1;
  while (node >= 0 && *p != 0 && *p != kFieldMark) {
    int32_t n = node;
    for (; n >= 0; n = nodes_[n].next) {
      const Node& nd = nodes_[n];
      if (nd.character == '*') {
        // The rest of the word, up to a field suffix, against the pattern.
        const char* end = strchr(p, kFieldMark);
        if (end == nullptr) {
          if (wildcardMatchNoCase(p, nd.pattern)) return true;
        } else {
          // The suffix must stay out of the match and the word is const, so the part before the
          // suffix is copied, cut at 511 bytes.
          char rest[512];
          const size_t len = std::min<size_t>(static_cast<size_t>(end - p), sizeof rest - 1);
          memcpy(rest, p, len);
          rest[len] = 0;
          if (wildcardMatchNoCase(rest, nd.pattern)) return true;
        }
        continue;
      }
      if (nd.character == static_cast<unsigned char>(*p) || nd.character == '?') break;
    }
    if (n < 0) return false;
    node = nodes_[n].child;
    ++p;
  }
  if (*p != 0 && *p != kFieldMark) return false;
  for (int32_t n = node; n >= 0; n = nodes_[n].next) {
    if (nodes_[n].character == 0) return true;
    // A bare "*" also fits an empty rest, so "be*" covers "be", while "b*s" does not cover "b".
    if (nodes_[n].character == '*' && strcmp(nodes_[n].pattern, "*") == 0) return true;
  }
  return false;
}

void NoiseList::clear() {
  count_ = 0;
  trie_.clear();
}

int NoiseList::read(const char* path) {
  clear();
  IOFile f;
  if (path == nullptr || f.open(path, kOpenRead | kOpenEngineFile) != 0) return -1;
  // The extra byte is for the terminator of a last line that has no line end.
  const int32_t size = f.getLength() + 1;
  text_.release();
  if (text_.allocate(size) != 0) {
    f.close();
    return -1;
  }
  char line[512];
  while (count_ < kMaxWords && f.getline(line, sizeof line) >= 0) {
    if (isBlank(line)) continue;
    const size_t len = strlen(line);
    char* w = text_.take(static_cast<int>(len + 1));
    if (w == nullptr) break;
    memcpy(w, line, len + 1);
    words_[count_++] = w;
  }
  f.close();
  return 0;
}

void NoiseList::build() {
  // '*' and '?' sort before letters, so "the*" is in the trie before "then" arrives, and insert()
  // skips "then" as already matched.
  std::sort(words_, words_ + count_, [](const char* a, const char* b) {
    return strcmp(a, b) < 0;  // strcmp compares unsigned bytes
  });
  trie_.clear();
  for (int32_t i = 0; i < count_; ++i) trie_.insert(words_[i]);
}

void NoiseList::close() {
  clear();
  text_.release();
}

bool NoiseList::isNoise(const char* word) const { return count_ > 0 && trie_.matches(word); }
