/*
 * Loads suffix rules from a text file and rewrites words with them. Each accepted line becomes one
 * rule, and from the rules a table is derived, indexed by last character, that lets a word be
 * refused before any rule is tried. Stemming applies rules until none fits; the prefix calculation
 * stems first and then runs the rules backwards from the stem. The table must be rebuilt after
 * each change to the rules, because stemming refuses words on its word alone.
 */
#include "SEARCH/stemming_rules.h"

#include <cstdlib>
#include <cstring>

#include "IO/io_file.h"
#include "IO/open_mode.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

int sharedPrefix(const XString& a, const XString& b) {
  int n = 0;
  while (n < a.length() && n < b.length() && a.text()[n] == b.text()[n]) ++n;
  return n;
}

bool endsWith(const XString& word, const char* suffix, int suffixLength) {
  if (suffixLength > word.length()) return false;
  return std::memcmp(word.text() + word.length() - suffixLength, suffix, static_cast<size_t>(suffixLength)) == 0;
}

// Copies text[start, end) trimmed of blanks into out; false when it does not
// fit in a rule's text.
bool trimmedPiece(const char* start, const char* end, char* out, int16_t& length) {
  while (start < end && (*start == ' ' || *start == '\t')) ++start;
  while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
  int n = static_cast<int>(end - start);
  if (n >= StemRule::kTextSize) return false;
  std::memcpy(out, start, static_cast<size_t>(n));
  out[n] = 0;
  length = static_cast<int16_t>(n);
  return true;
}

// One line without its line end (kept up to the line's capacity); its full
// length before trailing blanks are trimmed, -1 at the end of the file.
int32_t readRawLine(IOFile& file, XString& line) {
  if (file.position() >= file.getLength()) return -1;
  line.clear();
  int32_t length = 0;
  for (;;) {
    int c = file.getc();
    if (c == 0 || c == '\n') break;
    // Carriage returns are neither stored nor counted, so a file with CRLF line ends gives the
    // same lengths as one with plain LF, and the short-line test in read works alike for both.
    if (c == '\r') continue;
    ++length;
    line.appendChar(static_cast<char>(c));
  }
  line.trimRight();
  return length;
}

}  // namespace

int StemRule::apply(XString& word) const {
  if (word.length() - suffixLength < minStem) return -1;
  if (!endsWith(word, suffix, suffixLength)) return -1;
  word.truncate(word.length() - suffixLength);
  word.appendText(replacement);
  return 0;
}

int StemRule::applyReversed(XString& word) const {
  // An empty replacement would match the end of any word, so such a rule has no usable reverse.
  if (replacementLength == 0) return -1;
  // Works on a copy that keeps minStem: "ies -> y" with a minimum of 2 turns "fly" back into
  // "flies", as two characters stand before the "y".
  StemRule reversed = *this;
  std::memcpy(reversed.suffix, replacement, sizeof reversed.suffix);
  reversed.suffixLength = replacementLength;
  std::memcpy(reversed.replacement, suffix, sizeof reversed.replacement);
  reversed.replacementLength = suffixLength;
  return reversed.apply(word);
}

StemmingRules::StemmingRules() { std::memset(minLength_, 0xFF, sizeof minLength_); }

int StemmingRules::parseLine(const char* line) {
  const char* text = line;
  int16_t minStem = 0;
  const char* plus = std::strchr(line, '+');
  if (plus != nullptr && line[0] >= '0' && line[0] <= '9') {
    int n = std::atoi(line);
    if (n != 0) {
      minStem = static_cast<int16_t>(n);
      text = plus + 1;
    }
  }
  const char* arrow = std::strstr(text, "->");
  if (arrow == nullptr) return -1;
  // The slot is filled before count_ is raised, so a rule with too long a piece is never counted
  // and the next line overwrites it.
  StemRule& rule = rules_[count_];
  rule = StemRule();
  rule.minStem = minStem;
  // The character in front of the arrow is the separator and belongs to
  // neither side.
  const char* suffixEnd = arrow > text ? arrow - 1 : arrow;
  if (!trimmedPiece(text, suffixEnd, rule.suffix, rule.suffixLength)) return 1;
  if (!trimmedPiece(arrow + 2, arrow + std::strlen(arrow), rule.replacement, rule.replacementLength)) {
    return 1;
  }
  ++count_;
  return 0;
}

void StemmingRules::buildLengthTable() {
  std::memset(minLength_, 0xFF, sizeof minLength_);
  for (int i = 0; i < count_; ++i) {
    const StemRule& r = rules_[i];
    uint8_t last = r.suffixLength > 0 ? static_cast<uint8_t>(r.suffix[r.suffixLength - 1]) : 0;
    int need = r.minStem + r.suffixLength;
    // Capped below 0xFF, which marks a character that no rule ends in. The table is only a first
    // filter; apply still makes the exact length test.
    if (need > 0xFE) need = 0xFE;
    if (need < minLength_[last]) minLength_[last] = static_cast<uint8_t>(need);
  }
}

int StemmingRules::read(const char* fileName) {
  copyString(fileName_, fileName, sizeof fileName_);
  count_ = 0;
  // Emptying the table here keeps it in step with count_ if the file cannot be opened.
  buildLengthTable();
  IOFile file;
  if (fileName == nullptr || file.open(fileName, kOpenRead) != 0) return -1;
  XString line(81);
  int32_t length = 0;
  // The free slot is tested before a line is read, which keeps parseLine's index inside rules_.
  while (count_ + 1 < kMaxRules + 1 && (length = readRawLine(file, line)) >= 0) {
    if (line.find("-----") >= 0) break;
    if (line.text()[0] == '*' || length <= 4) continue;
    if (parseLine(line.text()) < 0) {
      count_ = 0;
      buildLengthTable();
      file.close();
      return -1;
    }
  }
  file.close();
  buildLengthTable();
  return count_ > 0 ? 0 : -1;
}

int StemmingRules::stem(XString& word) const {
  if (count_ == 0) return 0;
  uint8_t last = word.length() > 0 ? static_cast<uint8_t>(word.text()[word.length() - 1]) : 0;
  if (minLength_[last] > word.length()) return -1;
  int uses[kMaxRules] = {};
  // Every change restarts the scan at the first rule, so an early rule can act on what a later one
  // left.
  for (;;) {
    int applied = -1;
    for (int i = 0; i < count_; ++i) {
      if (rules_[i].apply(word) == 0) {
        applied = i;
        break;
      }
    }
    // The limit is checked after the rule has acted, so its 513th use still stands.
    if (applied < 0 || ++uses[applied] >= kMaxUses) break;
  }
  return 0;
}

int StemmingRules::stemPrefix(XString& word) const {
  XString s(word.capacity() + 16);
  s.assign(word);
  stem(s);
  int p = sharedPrefix(word, s);
  XString backwards(s.capacity() + StemRule::kTextSize);
  for (int i = 0; i < count_; ++i) {
    // Each rule starts again from the stem. "ponies" gives "pony", sharing 3 characters; reversing
    // "ies -> y" gives "ponies", again 3, so the word becomes "pon".
    backwards.assign(s);
    if (rules_[i].applyReversed(backwards) != 0) continue;
    int q = sharedPrefix(backwards, s);
    if (q < p) p = q;
  }
  if (p > s.length()) p = s.length();
  word.assign(s);
  word.truncate(p);
  return p;
}
