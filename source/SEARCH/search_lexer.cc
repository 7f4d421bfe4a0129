/*
 * Cuts a request into tokens and gives each one its connector code. tokenize first repairs quotes
 * and rewrites W/N in a raw copy, maps that copy through the alphabet, notes the parenthesis depth
 * at each character, and then scans the mapped text, looking each piece up in the connector table.
 * That table is one for the whole process, built under a lock by the first lookup and read without
 * it afterwards, so user connector words have to be offered before then. Tokens belong to the
 * lexer and may be recycled from one request to the next.
 */
#include "SEARCH/search_lexer.h"

#include <strings.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "OBJECTS/case_tables.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/file_constraint.h"
#include "SEARCH/search_chars.h"

namespace {

struct ConnectorEntry {
  char word[ConnectorTable::kWordSize];
  int32_t code;
  int32_t length;
};

// Lookups read entries and count without the lock once built is seen true; the release store and
// acquire load of that flag make the finished table visible to the reading thread.
struct ConnectorState {
  ConnectorEntry entries[ConnectorTable::kMaxEntries] = {};
  int32_t count = 0;
  std::atomic<bool> built{false};
  std::mutex lock;        // guards building, and userWords
  std::string userWords;  // the user's connector words the table is built from
};

ConnectorState& state() {
  static ConnectorState s;
  return s;
}

// Lookups take the first entry that fits, so the order of calls decides. A word past the last slot
// is dropped silently. The length comes from the stored copy, the same text that lookup compares.
void addEntry(const char* word, int32_t code) {
  ConnectorState& s = state();
  if (s.count >= ConnectorTable::kMaxEntries) return;
  ConnectorEntry& e = s.entries[s.count++];
  copyString(e.word, word, ConnectorTable::kWordSize);
  e.code = code;
  e.length = static_cast<int32_t>(std::strlen(e.word));
}

int32_t connectorCode(const char* name) {
  static const struct {
    const char* name;
    int32_t code;
  } kNames[] = {{"AND", xnkAND},   {"OR", xnkOR}, {"NOT", xnkNOT},
                {"W/", xnkWITHIN}, {"TO", xnkTO}, {"CONTAINS", xnkCONTAINS}};
  for (const auto& n : kNames) {
    if (strcasecmp(n.name, name) == 0) return n.code;
  }
  // Not 0, because 0 is xnkWORD, a real code.
  return -1;
}

// Builds the table, once; REQUIRES: s.lock is held.
void build() {
  ConnectorState& s = state();
  if (s.built.load(std::memory_order_relaxed)) return;
  s.count = 0;
  addEntry("XFILTER", xnkXFILTER);
  addEntry("NLQ", xnkNLQ);
  addEntry("xnkWORD", xnkWORD);
  addEntry("xnkPHRASE", xnkPHRASE);
  if (isBlank(s.userWords.c_str())) {
    addEntry("CONTAINS", xnkCONTAINS);
    addEntry("AND", xnkAND);
    addEntry("OR", xnkOR);
    addEntry("NOT", xnkNOT);
    addEntry("W/", xnkWITHIN);
    addEntry("WI", xnkWITHIN);
    addEntry("TO", xnkTO);
    addEntry("NOTWITHIN", xnkNOTWITHIN);
  } else {
    // Braces, blanks, = and commas all just separate, so pairs are told apart by position alone:
    // {u=AND, either = or} reads as u, AND, either, or. A pair with an unknown connector name is
    // used up without an entry.
    const char* separators = "{} =,";
    const char* p = s.userWords.c_str();
    char user[256];
    char name[256];
    for (;;) {
      p += nextToken(user, sizeof user, p, separators);
      if (user[0] == 0) break;
      p += nextToken(name, sizeof name, p, separators);
      if (name[0] == 0) break;
      int32_t code = connectorCode(name);
      if (code >= 0) addEntry(user, code);
    }
  }
  s.built.store(true, std::memory_order_release);
}

ConnectorState& builtState() {
  ConnectorState& s = state();
  if (!s.built.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(s.lock);
    build();
  }
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t ConnectorTable::lookup(const char* text, int32_t* wordLength) {
  const ConnectorState& s = builtState();
  if (text == nullptr) return 0;
  // A word whose first letter differs (folded as strcasecmp folds) is no match.
  const int first = std::tolower(static_cast<unsigned char>(text[0]));
  for (int i = 0; i < s.count; ++i) {
    const ConnectorEntry& e = s.entries[i];
    if (e.length > 0 && std::tolower(static_cast<unsigned char>(e.word[0])) != first) continue;
    bool match;
    if (e.code == xnkWITHIN || e.code == xnkNOTWITHIN) {
      // Equality over e.length characters means the text is at least that long, so the character
      // after them can be read, the terminator at worst. WI7 matches WI, while WIx and a bare WI
      // do not.
      match = strncasecmp(text, e.word, static_cast<size_t>(e.length)) == 0 && isDigit(text[e.length]);
    } else {
      match = strcasecmp(text, e.word) == 0;
    }
    if (match) {
      if (wordLength) *wordLength = e.length;
      return e.code;
    }
  }
  if (wordLength) *wordLength = 0;
  return 0;
}

const char* ConnectorTable::nameOf(int32_t code) {
  const ConnectorState& s = builtState();
  for (int i = 0; i < s.count; ++i) {
    if (s.entries[i].code == code) return s.entries[i].word;
  }
  return "Unknown";
}

void ConnectorTable::useUserConnectors(const char* text) {
  ConnectorState& s = state();
  if (s.built.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.built.load(std::memory_order_relaxed)) s.userWords = text ? text : "";
}

// Lookups read the entries without the lock, so none may run during a reset.
void ConnectorTable::reset(const char* userConnectors) {
  ConnectorState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.count = 0;
  s.userWords = userConnectors ? userConnectors : "";
  s.built.store(false, std::memory_order_release);
}

namespace lx {

void fixQuotes(XString& text) {
  const char* x = findNoCase(text.buffer(), "xfilter");
  int end = x == nullptr ? text.length() : static_cast<int>(x - text.text());
  char* t = text.buffer();
  static const char kWrap[] = "NLQ (\"";
  const int wrapLength = static_cast<int>(sizeof kWrap) - 1;
  if (end >= wrapLength + 2 && strncasecmp(t, kWrap, wrapLength) == 0) {
    int close = -1;
    // Goes backwards, so the last ") before xfilter closes the wrap and earlier ones count as
    // inner text. Starting at end - 2 keeps t[i + 1] inside the part.
    for (int i = end - 2; i >= wrapLength; --i) {
      if (t[i] == '"' && t[i + 1] == ')') {
        close = i;
        break;
      }
    }
    if (close > 0) {
      for (int i = wrapLength; i < close; ++i) {
        if (t[i] == '"') t[i] = ' ';
      }
      return;
    }
  }
  int last = -1;
  int count = 0;
  for (int i = 0; i < end; ++i) {
    if (t[i] == '"') {
      ++count;
      last = i;
    }
  }
  if (count % 2 == 1) t[last] = ' ';
}

}  // namespace lx

bool SearchLexer::prepareText(const char* text, XString& raw) {
  raw.assign(text == nullptr ? "" : text);
  const bool quotes = raw.findChar('"') >= 0;
  if (quotes) lx::fixQuotes(raw);
  char* r = raw.buffer();
  for (int i = 1; i < raw.length(); ++i) {
    // Turns w/5 into wI5 in place. The scan would otherwise stop at the slash and part the word
    // from its distance.
    if (r[i] == '/' && lx::toUpperChar(r[i - 1]) == 'W' && isDigit(r[i + 1])) r[i] = 'I';
  }
  return quotes;
}

SearchLexer::SearchLexer(const Alphabet& alphabet) : alphabet_(alphabet) {}

SearchLexer::~SearchLexer() {
  freeTokens();
  for (SearchToken* t : spare_) delete t;
}

void SearchLexer::freeTokens() {
  // Tokens of the default room stay for the next texts.
  for (int32_t i = 0; i < count_; ++i) {
    SearchToken* t = tokens_.at(i);
    // Keeping just default-sized tokens makes a spare equal to a new one and does not hold on to a
    // long word's memory.
    if (t->text.capacity() == XString::kDefaultCapacity && spare_.size() < kSpareTokens)
      spare_.push_back(t);
    else
      delete t;
  }
  tokens_.setCount(0);
  count_ = 0;
}

SearchToken* SearchLexer::newToken(const char* text) {
  // As new SearchToken(text): a text shorter than the default room gets
  // that room.
  if (spare_.empty() || std::strlen(text) >= static_cast<size_t>(XString::kDefaultCapacity))
    return new SearchToken(text);
  SearchToken* t = spare_.back();
  spare_.pop_back();
  t->reset(text);
  return t;
}

bool SearchLexer::isWordChar(unsigned char c) const {
  uint8_t cls = alphabet_.charClass[c];
  if (cls == lxhAlphabet::kLetter || cls == lxhAlphabet::kHyphen || c == '-') return true;
  // strchr also finds the terminator, so without the first test a zero would count as a word
  // character.
  return c != 0 && std::strchr(lx::searchChars().wordChars, c) != nullptr;
}

void SearchLexer::tokenize(const char* text, int32_t cursor) {
  freeTokens();
  cursorToken_ = 0;
  hasContains_ = false;
  numberTooLarge_ = false;
  if (prepareText(text, raw_)) debugLogString("  after fixQuotes: ", raw_.text());
  alphabet_.mapRequestString(text_, raw_, lx::searchChars().weight);
  if (text_.isBlank()) return;

  const int32_t length = text_.length();
  // Depths are taken before the scan, which overwrites the character after a token and so may wipe
  // out a parenthesis. A parenthesis already counts at its own place: in (a or b) the b ends at
  // the closing one and gets depth 0, while a gets 1.
  ArrayV<int32_t>& depths = depths_;
  depths.setCount(0);
  int32_t running = 0;
  for (int32_t i = 0; i < length; ++i) {
    char c = text_.text()[i];
    if (c == '(')
      ++running;
    else if (c == ')')
      --running;
    depths.put(i, running);
  }
  auto depthAt = [&](int32_t i) { return i < length ? depths.at(i) : running; };

  char* t = text_.buffer();
  int32_t pos = 0;
  while (pos < length) {
    unsigned char c = static_cast<unsigned char>(t[pos]);
    if (c == 0) break;
    if (c != '"' && !isWordChar(c)) {
      ++pos;
      continue;
    }
    if (cursor >= pos) cursorToken_ = count_;
    int32_t start = pos;
    int32_t end;
    bool quoted = c == '"';
    if (quoted) {
      // The search for the closing quote starts two characters on, so a quote right after the
      // opening one does not close: ""ab" gives the token ""ab.
      end = start + 2;
      if (end > length) end = length;
      while (end < length && t[end] != '"') ++end;
    } else {
      end = start;
      while (end < length && t[end] != '"' && isWordChar(static_cast<unsigned char>(t[end]))) {
        ++end;
      }
    }
    int32_t tokenDepth = depthAt(end);
    if (end < length) t[end] = 0;

    SearchToken* token;
    // 10~~20 becomes "!i0000000a~~!i00000014", with the bounds in hexadecimal. These quotes are
    // added here, so the token's quoted flag stays 0. A number that does not fit raises
    // numberTooLarge_, and the token is still made.
    if (!quoted && isDigit(t[start]) && lx::hasRangeMarker(t + start)) {
      if (!NumericConstraint::fitsWords(t + start)) numberTooLarge_ = true;
      XString range(128);
      range.appendChar('"');
      IntegerConstraint constraint(t + start);
      range.appendString(constraint.word()).appendChar('"');
      token = newToken(range.text());
    } else {
      token = newToken(t + start);
    }
    token->depth = tokenDepth;
    token->quoted = quoted ? 1 : 0;
    int32_t wordLength = 0;
    token->kind = ConnectorTable::lookup(token->text.text(), &wordLength);
    if (token->kind == xnkWITHIN || token->kind == xnkNOTWITHIN) {
      // A distance too large to hold means "anywhere": the largest one.
      int64_t n = 0;
      // The loop stops once n passes INT32_MAX, so n stays below 2.2e10 and cannot overflow 64
      // bits however many digits follow. 4294967297 ends as 2147483647.
      for (const char* d = token->text.text() + wordLength; isDigit(*d) && n <= INT32_MAX; ++d) n = n * 10 + (*d - '0');
      token->distance = static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n);
    }
    if (token->kind == xnkCONTAINS) hasContains_ = true;
    tokens_.put(count_++, token);
    pos = end + 1;
  }
  // TO is a connector just in a request with CONTAINS, which may come after it, so this waits
  // until all tokens are known.
  if (!hasContains_) {
    for (int32_t i = 0; i < count_; ++i) {
      if (tokens_.at(i)->kind == xnkTO) tokens_.at(i)->kind = xnkWORD;
    }
  }
}
