/*
 * Turns the file conditions of a request into encoded words, lists them with their operators and
 * tests a document against the list. Request text is split at "~~", read as decimal numbers or
 * dates and written as fixed-width hexadecimal, so that words with one prefix sort as their
 * numbers do. addCondition picks the encoding by keyword and stores operator and word as one
 * entry. evaluate turns each entry into a key pattern, looks for it among the document's attribute
 * words and folds the answers from left to right.
 */
#include "SEARCH/file_constraint.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>

#include "INDEX/doc_info.h"
#include "OBJECTS/case_tables.h"
#include "OBJECTS/country.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/word_matcher.h"

namespace {

constexpr uint32_t kOpenLimit = 0x7fffffffu;
constexpr const char* kRangeMark = "~~";

// n as eight lower-case hexadecimal digits.
void writeHex(char* out, uint32_t n) { writeHexDigits(out, n, 8, false); }

// prefix and n as eight lower-case hexadecimal digits.
void appendHexWord(XString& out, const char* prefix, uint32_t n) {
  // Eight digits fill the buffer with no room for a NUL, so the length is passed to appendBytes.
  char hex[8];
  writeHex(hex, n);
  out.appendText(prefix);
  out.appendBytes(hex, 8);
}

void setRange(XString& word, const char* prefix, uint32_t low, uint32_t high) {
  // An upper value of 0 means no upper limit: 1000 and 0 with prefix "!s" give
  // "!s000003e8~~!s7fffffff".
  if (high == 0) high = kOpenLimit;
  word.clear();
  appendHexWord(word, prefix, low);
  word.appendText(kRangeMark);
  appendHexWord(word, prefix, high);
}

// Splits text at the first "~~": false without one (all of it in low).
bool splitRange(const char* text, XString& low, XString& high) {
  low.clear();
  high.clear();
  const char* mark = strstr(text, kRangeMark);
  if (mark == nullptr) {
    low.assign(text);
    return false;
  }
  low.appendBytes(text, static_cast<int>(mark - text));
  high.assign(mark + 2);
  return true;
}

// The decimal number at the start of text after blanks (0 without digits),
// as far as it goes up to limit; false when it goes past it.
bool readDecimal(const char* text, uint64_t limit, uint64_t* value) {
  while (*text == ' ' || *text == '\t') ++text;
  uint64_t v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    v = v * 10 + static_cast<uint64_t>(*text - '0');
    // Checked after every digit: v never exceeds limit before the next multiplication, so a 32-bit
    // limit cannot overflow the 64-bit v.
    if (v > limit) {
      *value = limit;
      return false;
    }
  }
  *value = v;
  return true;
}

uint32_t readDecimal(const char* text) {
  uint64_t v = 0;
  // The result can be ignored because v already holds kLargest when the number is too large;
  // "5000000000" is read that way.
  readDecimal(text, NumericConstraint::kLargest, &v);
  return static_cast<uint32_t>(v);
}

uint32_t readDate(const char* text) {
  DateTime date;
  XString t(text);
  t.trimLeft();
  t.trimRight();
  // Blank text gives 0, which setRange takes as an open upper limit.
  if (t.isEmpty()) return 0;
  theCountry().parseDate(t.text(), &date);
  return date.toDosDateTime();
}

// strtoul stops at the first character that is no hexadecimal digit, so the lower value of a range
// is read without cutting off the "~~" behind it.
uint32_t readHex(const char* p) { return static_cast<uint32_t>(strtoul(p, nullptr, 16)); }

// Lower and upper value of an encoded word; upper 0 without a range.
void decodeWord(const char* word, uint32_t* low, uint32_t* high) {
  *low = strlen(word) > 2 ? readHex(word + 2) : 0;
  // Behind the mark come "~~" and the two prefix characters, so the upper digits start four
  // characters on.
  const char* mark = strstr(word, kRangeMark);
  *high = (mark != nullptr && strlen(mark) > 4) ? readHex(mark + 4) : 0;
}

void appendGenericDate(XString& out, uint32_t dos) {
  DateTime d;
  d.setFromDosDateTime(dos);
  // Only the day is written; a time of day held in the DOS value is dropped.
  out.appendFormatted("M%2.2d/D%2.2d/Y%4.4d", d.month, d.day, static_cast<int>(d.year));
}

}  // namespace

void FileConstraint::setWord(const char* prefix, const char* value) {
  word_.assign(prefix);
  const int start = word_.length();
  word_.appendText(value ? value : "");
  // An empty value leaves nothing behind the prefix to change. Only the first character is
  // lowered: "Readme.TXT" becomes "!nreadme.TXT".
  if (word_.length() > start) *word_.at(start) = lx::toLowerChar(*word_.at(start));
}

void FileConstraint::describe(XString& out, char op) const { describeConstraintWord(out, word_.text(), op); }

void FileConstraint::getKeyPattern(XString& out) const { constraintKeyPattern(out, word_.text()); }

// A folder has no attribute word of its own. It is found as the start of a full file name, so
// "!p/docs" becomes "!n/docs*". word must not point into out, which is overwritten before word is
// fully read.
void constraintKeyPattern(XString& out, const char* word) {
  if (word[0] == '!' && word[1] == 'p') {
    out.assign("!n");
    out.appendText(word + 2);
    out.appendChar('*');
  } else {
    out.assign(word);
  }
}

void describeConstraintWord(XString& out, const char* word, char op) {
  if (word == nullptr || word[0] != '!') return;
  const char kind = word[1];
  uint32_t low = 0, high = 0;
  switch (kind) {
    case 's':
    case 'i':
      decodeWord(word, &low, &high);
      out.appendText(kind == 's' ? "size \"" : "int \"");
      if (op == '~') out.appendChar('~');
      out.appendFormatted("%u", low);
      if (high != 0) out.appendFormatted("~~%u", high);
      out.appendChar('"');
      break;
    case 'd':
    case 'c':
      decodeWord(word, &low, &high);
      out.appendText(kind == 'd' ? "date \"" : "created \"");
      if (op == '~') out.appendChar('~');
      appendGenericDate(out, low);
      // As a DOS date the open limit would show month 15, so it is not printed; sizes do print it,
      // as 2147483647.
      if (high != 0 && high != kOpenLimit) {
        out.appendText(kRangeMark);
        appendGenericDate(out, high);
      }
      out.appendChar('"');
      break;
    case 'n':
      out.appendText(op == '~' ? "excl \"" : "name \"");
      out.appendText(word + 2);
      out.appendText("\" ");
      break;
    case 'p':
      out.appendText("path \"");
      out.appendText(word + 2);
      out.appendText("\" ");
      break;
    default: break;
  }
}

int32_t IntegerConstraint::wordOf(int32_t n, char* out) { return lx::writeIntegerWord(n, out); }

NumericConstraint::NumericConstraint(const char* prefix, uint32_t n) {
  word_.clear();
  appendHexWord(word_, prefix, n);
}

NumericConstraint::NumericConstraint(const char* prefix, uint32_t low, uint32_t high) {
  setRange(word_, prefix, low, high);
}

NumericConstraint::NumericConstraint(const char* prefix, const char* requestText, int) {
  XString low, high;
  if (splitRange(requestText ? requestText : "", low, high))
    setRange(word_, prefix, readDecimal(low.text()), readDecimal(high.text()));
  else
    appendHexWord(word_.clear(), prefix, readDecimal(low.text()));
}

bool NumericConstraint::fitsWords(const char* requestText) {
  const char* text = requestText ? requestText : "";
  // Without this step "~5000000000" would read as 0 and seem to fit. "~~" stays, as it opens a
  // range.
  if (text[0] == '~' && text[1] != '~') ++text;  // a negated condition
  XString low, high;
  splitRange(text, low, high);
  uint64_t v = 0;
  // Only the two results count, v is scratch. Text without a range leaves high empty, which reads
  // as 0 and fits.
  return readDecimal(low.text(), kLargest, &v) && readDecimal(high.text(), kLargest, &v);
}

DateConstraint::DateConstraint(const char* prefix, const DateTime& date) {
  appendHexWord(word_.clear(), prefix, date.toDosDateTime());
}

DateConstraint::DateConstraint(const char* prefix, const DateTime& low, const DateTime& high) {
  setRange(word_, prefix, low.toDosDateTime(), high.toDosDateTime());
}

DateConstraint::DateConstraint(const char* prefix, const char* requestText) {
  XString low, high;
  if (!splitRange(requestText ? requestText : "", low, high)) {
    appendHexWord(word_.clear(), prefix, readDate(low.text()));
    return;
  }
  // A blank lower date would read as 0, which is no calendar day, so the first DOS day stands in:
  // "~~M03/D02/Y2001" becomes "!d00210000~~!d2a620000".
  if (low.isBlank()) low.assign("M01/D01/Y1980");
  setRange(word_, prefix, readDate(low.text()), readDate(high.text()));
}

int FileConstraintList::addCondition(const char* keyword, const char* value) {
  static const char* const kKeywords[] = {"path", "name", "excl", "date", "created", "size"};
  if (keyword == nullptr) return -1;
  int number = -1;
  // Four characters tell all six keywords apart, so at most one matches. Its index is the return
  // value, selects the case below and decides whether "~" can negate, so the order of kKeywords
  // must stay.
  for (int i = 0; i < 6; ++i)
    if (strncasecmp(keyword, kKeywords[i], 4) == 0) number = i;
  if (number < 0) return -1;
  const char* v = value ? value : "";
  char op = '&';
  // "~~" opens a range; a single "~" negates.
  if (number >= 2 && v[0] == '~' && v[1] != '~') {
    op = '~';
    // For "excl" the mark is dropped without effect, since its case writes '~' itself. In a path
    // or name a leading "~" stays part of the value.
    ++v;
  }
  XString entry;
  switch (number) {
    case 0: entry.assign('&').appendString(PathConstraint(v).word()); break;
    case 1: entry.assign('|').appendString(NameConstraint(v).word()); break;
    case 2: entry.assign('~').appendString(NameConstraint(v).word()); break;
    case 3: entry.assign(op).appendString(ModDateConstraint(v).word()); break;
    case 4: entry.assign(op).appendString(CreateDateConstraint(v).word()); break;
    default: entry.assign(op).appendString(SizeConstraint(v).word()); break;
  }
  // evaluate has no precedence, so alternatives must come first: (c.doc or a.txt) and date. With
  // the date in front, a matching a.txt would pass whatever its date.
  if (entry.at(0)[0] == '|')
    prepend(entry.text());
  else
    add(entry.text());
  return number;
}

bool FileConstraintList::getEntry(int i, char* op, XString& word) const {
  if (i < 0 || i >= count()) return false;
  const char* e = at(i);
  if (op) *op = e[0];
  // An empty entry has no operator to skip, and e + 1 would point past its NUL.
  word.assign(e[0] ? e + 1 : e);
  return true;
}

void FileConstraintList::describe(XString& out) const {
  out.appendText("xfilter (");
  for (int i = 0; i < count(); ++i) {
    const char* e = at(i);
    describeConstraintWord(out, e + 1, e[0]);
    out.appendChar(' ');
  }
  out.appendChar(')');
}

int FileConstraintList::evaluate(const StringList& words) const {
  int result = 0;
  XString pattern;
  WordMatcher matcher;
  for (int i = 0; i < count(); ++i) {
    const char* e = at(i);
    // Folders are turned into name patterns here too, so a scan asks for the same keys as an index
    // lookup.
    constraintKeyPattern(pattern, e + 1);
    matcher.setPattern(pattern.text());
    int m = 0;
    for (int w = 0; w < words.count() && !m; ++w) m = matcher.matches(words.at(w));
    const char op = e[0];
    // The first entry has nothing to its left, so '&' and '|' make no difference there, while '~'
    // still negates. With "~100" alone, a document of size 100 gives 0 and any other size gives 1.
    if (i == 0)
      result = op == '~' ? !m : m;
    else if (op == '&')
      result = result && m;
    else if (op == '|')
      result = result || m;
    else if (op == '~')
      result = result && !m;
  }
  return result ? 1 : 0;
}

int lx::matchesDocument(const FileConstraintList& list, const DocumentAttributes& doc) {
  StringList words(512);
  makeFileConstraintWords(doc, words);
  return list.evaluate(words);
}

int FileConstraintList::matchesDocument(const DocInfo& doc) const {
  StringList words(512);
  makeFileConstraintWords(doc, words);
  return evaluate(words);
}
