/*
 * Finds the term whose key begins a given word, using a tree of bytes in which siblings are the
 * alternatives at one position and a child continues the key. Keys are gathered in a sorted table
 * and the tree is made anew from it, so added keys count from the next build on. A lookup gives
 * the term, -1 where more than one key may apply, or -2 for none.
 */
#include "SEARCH/word_prefix_matcher.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_channel.h"

namespace {

bool keyLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
}

}  // namespace

WordPrefixMatcher::WordPrefixMatcher() { std::fill(std::begin(roots_), std::end(roots_), nullptr); }

// The key is cut at 0x04, where lookup also ends a word, and at kMaxKey bytes; null counts as the
// empty key.
void WordPrefixMatcher::add(const char* key, uint16_t term) {
  std::string k;
  for (const char* p = key ? key : ""; *p && *p != 0x04 && k.size() < kMaxKey; ++p) k += *p;
  // After the entries not above it: equal keys stay side by side in the
  // order added.
  auto at = std::upper_bound(table_.begin(), table_.end(), k,
                             [](const std::string& a, const auto& e) { return keyLess(a, e.first); });
  table_.insert(at, {k, term});
}

WordPrefixMatcher::Node* WordPrefixMatcher::newNode(uint8_t byte, uint16_t term) {
  // Nodes point to each other, so pool_ must be a container that keeps its elements in place as it
  // grows.
  pool_.push_back(Node{byte, nullptr, nullptr, term});
  return &pool_.back();
}

// Needs at least one byte in rest. The term goes on the last node; those before it hold kNotFound,
// meaning the key goes on.
WordPrefixMatcher::Node* WordPrefixMatcher::chain(const uint8_t* rest, uint16_t term) {
  Node* first = newNode(rest[0], rest[1] ? kNotFound : term);
  Node* n = first;
  for (const uint8_t* p = rest + 1; *p; ++p) {
    n->child = newNode(*p, p[1] ? kNotFound : term);
    n = n->child;
  }
  return first;
}

void WordPrefixMatcher::build() {
  std::fill(std::begin(roots_), std::end(roots_), nullptr);
  pool_.clear();
  // Sorted order brings a key in before longer ones that begin with it, which insert relies on.
  for (const auto& [key, term] : table_) insert(key, term);
}

void WordPrefixMatcher::insert(const std::string& key, uint16_t term) {
  checkAssertion(term != kMultipleWords, "SEARCH\\wpmatch", __LINE__, "iWord != wpmMultipleWords");
  checkAssertion(term != kNotFound, "SEARCH\\wpmatch", __LINE__, "iWord != wpmNotFound");
  if (term == kMultipleWords || term == kNotFound) return;
  // Empty keys sort first, so these 256 roots are in place before other keys come, which then stop
  // at the lookup below and are not stored.
  if (key.empty()) {
    // Every word is tested against every term.
    for (int i = 0; i < 256; ++i) roots_[i] = newNode(static_cast<uint8_t>(i), kMultipleWords);
    return;
  }
  // If a key already in equals or begins this one, its node is marked multiple and the new key is
  // left out: after "car", "cart" is not stored, and "care" gives -1 as well.
  if (lookup(key.c_str(), true) != -2) return;
  const auto* k = reinterpret_cast<const uint8_t*>(key.c_str());
  Node*& root = roots_[k[0]];
  if (root == nullptr) {
    root = chain(k, term);
    return;
  }
  Node* n = root;
  Node* last = nullptr;
  const uint8_t* p = k;
  while (n != nullptr && *p) {
    last = n;
    if (n->byte == *p) {
      n = n->child;
      ++p;
    } else {
      n = n->sibling;
    }
  }
  if (*p == 0 || last == nullptr) return;  // a prefix of a key already in: sorted keys never are
  // For "acquit" after "acquire", a, c, q, u and i match, r does not and has no sibling, so a
  // chain for "t" is hung beside r.
  Node* rest = chain(p, term);
  rest->sibling = last->sibling;
  last->sibling = rest;
}

int WordPrefixMatcher::lookup(const char* word, bool mark) {
  const auto* p = reinterpret_cast<const uint8_t*>(word ? word : "");
  Node* n = roots_[*p];
  if (n == nullptr) return -2;
  for (;;) {
    // The word ended before a term was reached, as "appl" does against "apply", or no sibling
    // fits.
    if (*p == 0 || *p == 0x04 || n == nullptr) return -2;
    if (n->byte == *p) {
      if (n->term != kNotFound) break;
      n = n->child;
      ++p;
    } else {
      n = n->sibling;
    }
  }
  if (mark) {
    n->term = kMultipleWords;
    return -1;
  }
  // The signed 16-bit cast turns kMultipleWords into -1; terms must stay below 32768 to come back
  // unchanged.
  return static_cast<int16_t>(n->term);
}

void WordPrefixMatcher::dumpNode(const Node* node, int indent, XString& out) const {
  for (; node != nullptr; node = node->sibling) {
    out.appendRepeated(' ', indent);
    if (node->byte == 0)
      out.appendText("(0)");
    else
      out.appendChar(static_cast<char>(node->byte));
    out.appendText(" -> ");
    if (node->term < kNotFound)
      out.appendLong(node->term);
    else if (node->term == kMultipleWords)
      out.appendText("multi");
    out.appendChar('\n');
    dumpNode(node->child, indent + 4, out);
  }
}

void WordPrefixMatcher::dump(XString& out) const {
  out.appendText("    Words: ");
  for (const auto& [key, term] : table_) {
    out.appendText(key.c_str()).appendChar('=').appendLong(term).appendChar(' ');
  }
  out.appendText("\n    Table: \n");
  for (const Node* root : roots_) {
    if (root != nullptr) dumpNode(root, 8, out);
  }
}

int testWordPrefixMatcher(void*, std::ostream& out) {
  out << "WordPrefixMatcher test... ";
  const char* keys[] = {"apply", "application", "acquit", "acquire"};
  WordPrefixMatcher m;
  for (uint16_t i = 0; i < 4; ++i) m.add(keys[i], i);
  m.build();
  if (debugLogIsActive()) {
    XString text(16000);
    m.dump(text);
    debugLogString("WordPrefixMatcher test -- table\n", text.text());
  }
  for (int i = 0; i < 4; ++i) {
    if (m.lookup(keys[i], false) != i) {
      out << "Word match failure on " << keys[i] << "\n";
      return -1;
    }
    std::string changed = keys[i];
    if (changed.size() > 1) {
      changed.back() = 'q';
      if (m.lookup(changed.c_str(), false) != -2) {
        out << "Invalid word match on " << changed << "\n";
        return -1;
      }
    }
  }
  for (const char* word : {"appl", "acquot", "acqui"}) {
    if (m.lookup(word, false) != -2) {
      out << "Invalid word match on " << word << "\n";
      return -1;
    }
  }
  // A second copy of a key makes its node multiple even with the same term, once build has run
  // again.
  for (uint16_t i = 0; i < 4; ++i) {
    m.add(keys[i], i);
    m.build();
    if (m.lookup(keys[i], false) != -1) {
      out << "Did not detect multiple match on " << keys[i] << "\n";
      return -1;
    }
  }
  if (debugLogIsActive()) {
    XString text(16000);
    m.dump(text);
    debugLogString("WordPrefixMatcher test -- table 2\n", text.text());
  }
  // The empty key turns the roots to multiple, so a word that no other key begins still gives -1.
  m.add("", 1);
  m.build();
  if (m.lookup("qqqqqq", false) != -1) {
    out << "Null word test failed\n";
    return -1;
  }
  out << "WordPrefixMatcher test PASSED\n";
  return 0;
}
