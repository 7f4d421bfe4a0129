/*
 * Splits a request word into its bare text and modifier marks, and writes it back in one fixed
 * order of marks. parse fills the fields, a caller may then change them, and format builds the
 * text again, with insertFuzzyMarks turning a level or explicit marks into one run. The mark
 * characters are read from lx::searchChars() on each call, and a character of 0 switches its mark
 * off. Soundex coding and error-tolerant comparison stand beside it as free functions.
 */
#include "SEARCH/search_term.h"

#include <cstring>

#include "OBJECTS/case_tables.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/search_chars.h"

namespace {

// Indexed by level. The 99 of level 0 is longer than the short words that are cut to that level,
// so insertFuzzyMarks writes them without marks.
constexpr int32_t kExactPrefix[10] = {99, 4, 3, 2, 2, 1, 1, 0, 0, 0};
constexpr int32_t kErrors[10] = {0, 1, 1, 1, 2, 2, 3, 3, 4, 5};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Stops at the first character that is not a hexadecimal digit; no digits give 0. The unsigned sum
// wraps on long input instead of overflowing.
int32_t readHex(const char* p) {
  uint32_t v = 0;
  for (int d; (d = hexValue(*p)) >= 0; ++p) v = v * 16 + static_cast<uint32_t>(d);
  return static_cast<int32_t>(v);
}

}  // namespace

int32_t fuzzyExactPrefix(int32_t level) { return level >= 0 && level <= 9 ? kExactPrefix[level] : 99; }
int32_t fuzzyErrors(int32_t level) { return level >= 0 && level <= 9 ? kErrors[level] : 0; }

// Resets the modifiers first, so one object can parse several texts; a level set earlier is lost.
void SearchTerm::parse(const char* text) {
  const lx::SearchSpecialChars& c = lx::searchChars();
  fieldNumber = -1;
  fuzzinessLevel = 0;
  exactPrefix = -1;
  errors = 0;
  phonic = stemming = synonyms = 0;
  weight = 1;
  word.assign(text == nullptr ? "" : text);
  word.trimLeft().trimRight();

  // A word without any mark character has nothing more to split off.
  const ByteSet marks{lx::kFieldSeparator, c.phonic, c.synonym, c.weight, c.stemming, c.fuzzy};
  bool marked = false;
  for (const char* p = word.text(); *p && !marked; ++p) marked = marks.has(*p);
  if (!marked) return;

  // The field suffix is cut off before the marks are looked for, so its digits never become part
  // of the word.
  int at = word.findChar(lx::kFieldSeparator);
  if (at >= 0) {
    fieldNumber = readHex(word.text() + at + 1);
    word.truncate(at);
  }
  if (c.phonic != 0 && (at = word.findChar(c.phonic)) >= 0) {
    phonic = 1;
    word.remove(at, 1);
  }
  if (c.synonym != 0 && (at = word.findChar(c.synonym)) >= 0) {
    synonyms = 1;
    word.remove(at, 1);
  }
  if (c.weight != 0 && (at = word.findChar(c.weight)) >= 0) {
    int end = at + 1;
    bool negative = word.text()[end] == '-';
    if (negative) ++end;
    int32_t value = 0;
    while (word.text()[end] >= '0' && word.text()[end] <= '9') {
      value = value * 10 + (word.text()[end] - '0');
      // Held at each digit, so the product stays within 327,679 however many digits follow. A mark
      // without digits gives weight 0.
      if (value > kMaxWeight) value = kMaxWeight;
      ++end;
    }
    weight = negative ? -value : value;
    word.remove(at, end - at);
  }
  if (c.stemming != 0 && (at = word.findLastChar(c.stemming)) >= 0) {
    // A doubled stemming character is the range marker, not a stemming mark.
    if (at == 0 || word.text()[at - 1] != c.stemming) {
      stemming = 1;
      word.remove(at, 1);
    }
  }
  if (c.fuzzy != 0) {
    // Read after the other marks are gone, so the position counts letters of the bare word:
    // "co%l%our" gives prefix 2 and 2 errors.
    exactPrefix = word.findChar(c.fuzzy);
    while ((at = word.findChar(c.fuzzy)) >= 0) {
      word.remove(at, 1);
      ++errors;
    }
  }
}

void SearchTerm::insertFuzzyMarks(XString& out) const {
  int32_t level = fuzzinessLevel;
  int32_t prefix = exactPrefix;
  int32_t count = errors;
  bool explicitMarks = exactPrefix >= 0 && errors > 0;
  // Marks typed in the word win over a level.
  if (level != 0 && explicitMarks) level = 0;
  int32_t length = word.length();
  if (level != 0) {
    // Short words take lower levels: under 3 letters none, 3 or 4 letters up to 3, 5 letters up to
    // 6.
    int32_t cap = length < 3 ? 0 : length <= 4 ? 3 : length == 5 ? 6 : 9;
    if (level > cap) level = cap;
    if (level < 0) level = 0;
    prefix = kExactPrefix[level];
    if (prefix > length) {
      out.appendString(word);
      return;
    }
    count = kErrors[level];
    if (length > 6) {
      // The table's errors are scaled up for long words: level 9 on 10 letters gives 5 x 10 / 7 =
      // 7.
      count = count * length / 7;
      if (count > 8) count = 8;
    }
  } else if (!explicitMarks) {
    out.appendString(word);
    return;
  }
  if (count > 9 || count < 0) count = 0;
  if (prefix < 0) prefix = 0;
  if (prefix > length) prefix = length;
  out.appendBytes(word.text(), prefix);
  out.appendRepeated(lx::searchChars().fuzzy, count);
  out.appendText(word.text() + prefix);
}

void SearchTerm::format(XString& out) const {
  const lx::SearchSpecialChars& c = lx::searchChars();
  out.clear();
  if (lx::hasRangeMarker(word.text())) {
    out.appendString(word);
  } else {
    if (c.fuzzy != 0 && (fuzzinessLevel != 0 || errors != 0)) {
      insertFuzzyMarks(out);
    } else {
      out.appendString(word);
    }
    if (phonic && c.phonic) out.appendChar(c.phonic);
    if (stemming && c.stemming) out.appendChar(c.stemming);
    if (synonyms && c.synonym) out.appendChar(c.synonym);
    if (weight != 1 && c.weight) {
      out.appendChar(c.weight);
      out.appendLong(weight);
    }
  }
  // Stands outside the range test, so a range word gets its field suffix too. It comes last
  // because parse cuts everything from the separator on.
  if (fieldNumber != -1) {
    out.appendChar(lx::kFieldSeparator);
    out.appendFormatted("%x", static_cast<unsigned>(fieldNumber));
  }
}

void soundexCode(const char* word, XString& out) {
  static const char kDigits[] = "01230120022455012623010202";
  out.clear();
  if (word == nullptr || word[0] == 0) return;
  auto digitOf = [](char ch) {
    unsigned char u = static_cast<unsigned char>(lx::toUpperChar(ch));
    return u >= 'A' && u <= 'Z' ? kDigits[u - 'A'] : '0';
  };
  // The first character keeps its case, so "eagle" gives "e24" and not "E24".
  out.appendChar(word[0]);
  char previous = digitOf(word[0]);
  int appended = 0;
  for (const char* p = word + 1; *p && appended < 3; ++p) {
    char d = digitOf(*p);
    if (d != '0' && d != previous) {
      out.appendChar(d);
      ++appended;
    }
    // Stored for digit 0 as well, so a vowel between two equal digits lets the second one count:
    // "Tymczak" gives T522.
    previous = d;
  }
}

bool editMatch(const char* s, const char* p, int used, int max) {
  while (*s && *p && *p != lx::kWildcardAny && (*s == *p || *p == lx::kWildcardOne)) {
    ++s;
    ++p;
  }
  if (*s == 0 && *p == 0) return true;
  if (*p != lx::kWildcardAny) {
    if (used >= max) return false;
    // The three tries are an extra character in s, one missing from s, and one replaced. Each
    // raises used, which bounds the recursion by max.
    if (*s && editMatch(s + 1, p, used + 1, max)) return true;
    if (*p && editMatch(s, p + 1, used + 1, max)) return true;
    return *s && *p && editMatch(s + 1, p + 1, used + 1, max);
  }
  if (p[1] == 0) return true;
  // The star costs no error: the rest of p is tried at each remaining character of s with the same
  // budget.
  for (; *s; ++s) {
    if (editMatch(s, p + 1, used, max)) return true;
  }
  return false;
}
