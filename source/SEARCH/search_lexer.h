// The lexical level of the request language: connector words with their
// codes, and the tokenizer that cuts a request into words, quoted strings
// and connectors with their W/N distances and parenthesis depths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IMPORT/alphabet.h"
#include "OBJECTS/array_v.h"
#include "OBJECTS/xstring.h"

// Codes of tokens and search-tree nodes; at one parenthesis depth a higher
// code binds tighter.
enum SearchNodeKind : int32_t {
  xnkWORD = 0,
  xnkPHRASE = 1,
  xnkCONTAINS = 2,
  xnkAND = 3,
  xnkWITHIN = 5,     // W/N
  xnkNOTWITHIN = 6,  // NOTWITHIN N
  xnkOR = 7,
  xnkNOT = 8,
  xnkTO = 9,
  xnkNLQ = 10,
  xnkXFILTER = 11,
};

// The global table of connector words, built on the first lookup and kept
// for the life of the library.
class ConnectorTable {
 public:
  static constexpr int kMaxEntries = 49;
  static constexpr int kWordSize = 32;

  // The code of a token text, 0 when it is no connector. W/N and NOTWITHIN
  // words match a token that begins with them and goes on with a digit;
  // *wordLength (when given) receives the length of the matching word.
  static int32_t lookup(const char* text, int32_t* wordLength = nullptr);
  // The word of the first entry with that code, or "Unknown".
  static const char* nameOf(int32_t code);
  // The user's connector words (the option "connectors": pairs "{user word
  // = connector name, ...}"; blank gives the built-in words) for the table.
  // The table is built once, at its first lookup: words offered after that
  // change nothing.
  static void useUserConnectors(const char* text);
  // Forgets the table; the next lookup builds it again from userConnectors.
  // For tests: the engine builds it once.
  static void reset(const char* userConnectors = nullptr);
};

// One token of a request.
struct SearchToken {
  explicit SearchToken(const char* t) : text(t) {}
  // As a new token of t, keeping the text's room.
  void reset(const char* t) {
    text.assign(t);
    kind = xnkWORD;
    distance = depth = 0;
    quoted = 0;
  }

  XString text;  // the token; a quoted one keeps its opening quote
  int32_t kind = xnkWORD;
  int32_t distance = 0;  // N of W/N and NOTWITHIN
  int32_t depth = 0;     // parenthesis depth at the token's end
  uint8_t quoted = 0;    // began with a double quote
};

class SearchLexer {
 public:
  static constexpr int kMaxRequest = 8192;

  // REQUIRES: alphabet outlives the lexer.
  explicit SearchLexer(const Alphabet& alphabet);
  ~SearchLexer();
  SearchLexer(const SearchLexer&) = delete;
  SearchLexer& operator=(const SearchLexer&) = delete;

  // Cuts the request into tokens (the earlier ones are freed). The token
  // that starts at or last before cursor becomes the cursor token.
  void tokenize(const char* text, int32_t cursor);
  // The text as tokenize maps it, before the mapping: quotes fixed and
  // "W/" before a digit made "WI". True when the text holds a quote.
  static bool prepareText(const char* text, XString& raw);
  // The last text tokenized as prepareText left it.
  const XString& preparedText() const { return raw_; }
  int32_t tokenCount() const { return count_; }
  const SearchToken& token(int32_t i) const { return *tokens_.at(i); }  // 0 <= i < count
  int32_t cursorToken() const { return cursorToken_; }
  bool hasContains() const { return hasContains_; }
  // A numeric range of the text has a number that no condition word holds.
  bool hasNumberTooLarge() const { return numberTooLarge_; }
  void clearFlags() {
    hasContains_ = false;
    flag2_ = false;
  }

 private:
  static constexpr size_t kSpareTokens = 64;

  void freeTokens();  // the ones of the default room kept as spares
  SearchToken* newToken(const char* text);
  bool isWordChar(unsigned char c) const;

  XString text_{kMaxRequest + 1};    // the mapped request, cut by the scan
  XString raw_{kMaxRequest + 1};     // the request before the mapping
  ArrayV<int32_t> depths_{256};      // parenthesis depth at each character of text_
  ArrayV<SearchToken*> tokens_{32};  // owned
  std::vector<SearchToken*> spare_;  // owned, for the next tokens
  int32_t count_ = 0;
  int32_t cursorToken_ = 0;
  bool hasContains_ = false;     // a CONTAINS token was seen
  bool numberTooLarge_ = false;  // a range's number is past NumericConstraint::kLargest
  bool flag2_ = false;           // cleared by the parser, read by nobody
  const Alphabet& alphabet_;     // the caller's
};

namespace lx {

// Quote fixing in the part of a request before "xfilter": inside a
// natural-language wrap (NLQ ("...")) every inner quote becomes a blank, so
// the wrapped text stays one quoted token; otherwise an unpaired last quote
// becomes a blank.
void fixQuotes(XString& text);

}  // namespace lx
