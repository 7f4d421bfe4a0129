/*
 * Reads rows that describe text fields by start and end markers, then finds those fields in
 * successive blocks of a file's text and hands stored ones on to a name table. Each row added gets
 * a matcher chosen from its flags, and scanning calls it for both markers. The tracker keeps its
 * hits ordered by start offset. For a block, carryIntoBlock must run before scanRows, since it
 * resets the hits and the block number that scanning relies on; collectStoredTexts then needs the
 * finished hits and the same text.
 */
#include "INDEX/text_field_table.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "INDEX/field_name_table.h"
#include "IO/io_file.h"
#include "IO/open_mode.h"
#include "OBJECTS/case_tables.h"
#include "OBJECTS/dir_search.h"
#include "OBJECTS/reg_exp.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr char kQuote = '\'';

int32_t matchPlain(const char* marker, const char* text, int32_t length, int32_t start) {
  const int32_t n = static_cast<int32_t>(std::strlen(marker));
  // An empty marker counts as not found; otherwise it would match at every position. An empty end
  // marker therefore leaves its field open.
  if (n == 0) return -1;
  for (int32_t i = start < 0 ? 0 : start; i + n <= length; ++i)
    if (std::memcmp(text + i, marker, static_cast<size_t>(n)) == 0) return i;
  return -1;
}

int32_t matchNoCase(const char* marker, const char* text, int32_t length, int32_t start) {
  const int32_t n = static_cast<int32_t>(std::strlen(marker));
  if (n == 0) return -1;
  for (int32_t i = start < 0 ? 0 : start; i + n <= length; ++i) {
    int32_t k = 0;
    while (k < n && lx::toLowerChar(text[i + k]) == lx::toLowerChar(marker[k])) ++k;
    if (k == n) return i;
  }
  return -1;
}

int32_t matchRegExp(const char* marker, const char* text, int32_t length, int32_t start) {
  // Like the other matchers, returns an offset from the beginning of text, not from start, or -1.
  // A pattern that does not compile also gives -1, so its row simply finds nothing.
  if (start >= length) return -1;
  RegExp re(marker);
  if (re.compileResult() != RegExp::kCompiled) return -1;
  const std::string copy(text, static_cast<size_t>(length));  // the block need not end in NUL
  int32_t matched = 0;
  return re.find(copy.c_str(), matched, start < 0 ? 0 : start);
}

void copyText(char* out, const std::string& value) {
  std::strncpy(out, value.c_str(), TextFieldRow::kTextSize - 1);
  // strncpy writes no terminator when the value fills the space, so the last byte is set by hand;
  // longer values are cut to kTextSize - 1 characters.
  out[TextFieldRow::kTextSize - 1] = 0;
}

bool isBlankText(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t') return false;
  return true;
}

}  // namespace

void TextFieldRow::setFlags(uint32_t flags) {
  caseInsensitive = flags & kNoCase;
  regularExpression = flags & kRegExp;
  stored = flags & kStored;
}

TextFieldTable::TextFieldTable() = default;

TextFieldTable::~TextFieldTable() = default;

void TextFieldTable::clear() { rows_.setCount(0); }

void TextFieldTable::copy(const TextFieldTable& other) {
  // Copying onto itself must stop here, because clear() would empty the source before the loop
  // reads it.
  if (&other == this) return;
  clear();
  for (int32_t i = 0; i < other.count(); ++i) rows_.append(other.row(i));
}

void TextFieldTable::add(const TextFieldRow& row) {
  TextFieldRow r = row;
  // Case-insensitivity wins over the regular expression flag: a row with both set is matched as
  // literal text.
  if (r.caseInsensitive)
    r.match = matchNoCase;
  else if (r.regularExpression)
    r.match = matchRegExp;
  else
    r.match = matchPlain;
  rows_.append(r);
}

// Closes the gap by shifting later rows down, so order is kept but every index above i drops by
// one. Callers holding row indexes must adjust them.
void TextFieldTable::removeRow(int32_t i) {
  const int32_t n = rows_.getCount();
  if (i < 0 || i >= n) return;
  for (int32_t k = i; k + 1 < n; ++k) rows_[k] = rows_[k + 1];
  rows_.setCount(n - 1);
}

// Splits a line into up to six comma-separated columns: name, start marker, end marker, block
// limit, file patterns, flags. Missing columns stay empty, which makes the numeric ones 0. Returns
// false only when the name is empty.
bool TextFieldTable::parseLine(const char* line, TextFieldRow& row) {
  row = TextFieldRow();
  std::string values[6];
  int32_t count = 0;
  const char* p = line;
  while (*p && count < 6) {
    while (*p == ' ' || *p == '\t') ++p;
    std::string value;
    if (*p == kQuote) {
      ++p;
      while (*p) {
        if (*p == kQuote) {
          // A doubled quote inside a quoted value stands for one quote: 'it''s, ok' yields it's,
          // ok, with the comma kept because it lies inside the quotes.
          if (p[1] == kQuote) {
            value += kQuote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        value += *p++;
      }
      while (*p && *p != ',') ++p;  // anything after the closing quote
    } else {
      while (*p && *p != ',') value += *p++;
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    }
    values[count++] = value;
    if (*p == ',') ++p;
  }
  if (count == 0 || values[0].empty()) return false;
  copyText(row.name, values[0]);
  copyText(row.startMarker, values[1]);
  copyText(row.endMarker, values[2]);
  row.blockLimit = static_cast<uint32_t>(std::strtoul(values[3].c_str(), nullptr, 10));
  copyText(row.filePatterns, values[4]);
  row.setFlags(static_cast<uint32_t>(std::strtoul(values[5].c_str(), nullptr, 10)));
  return true;
}

// Replaces the current rows. The table is cleared before opening, so a failure returns -1 and
// leaves it empty. Blank lines, the title line and lines without a name are skipped.
int32_t TextFieldTable::read(const char* path) {
  clear();
  IOFile_Static file;
  if (!path || file.open(path, kOpenRead | kOpenShared | kOpenEngineFile) != 0) return -1;
  XString line(513);
  while (file.getline(line) >= 0) {
    line.trimLeft();
    if (line.isBlank() || line.compareNoCase(kTitle) == 0) continue;
    TextFieldRow row;
    if (parseLine(line, row)) add(row);
  }
  file.close();
  return 0;
}

void TextFieldTable::selectForFile(const char* fileName) {
  XString name(fileName ? fileName : "");
  name.toLower();
  // Runs backwards because removeRow shifts later rows down; going forwards would skip the row
  // after each removal. Blank patterns mean the row applies to any file.
  for (int32_t i = count() - 1; i >= 0; --i) {
    const char* patterns = isBlankText(row(i).filePatterns) ? "*" : row(i).filePatterns;
    StringList list(patterns, " ,;", kQuote);
    FilenameFilter filter;
    filter.addPatterns(list);
    if (!filter.matches(name)) removeRow(i);
  }
}

void TextFieldTable::registerNames(FieldNameTable& names) {
  for (int32_t i = 0; i < count(); ++i) {
    int32_t id = names.getId(row(i).name);
    if (id < 0) id = names.add(row(i).name);
    // Id 0 marks a name that could not be registered; carrying and collecting both ignore hits
    // with that id.
    row(i).id = id < 0 ? 0 : static_cast<uint32_t>(id);
  }
}

// Removes rows not valid for blockNumber, except row keep, and returns where that row ends up.
// With keep = 3 and only row 1 dropped, the result is 2. A keep past the end becomes -1,
// protecting nothing.
int32_t TextFieldTable::dropRowsBeyond(uint32_t blockNumber, int32_t keep) {
  if (keep >= count()) keep = -1;
  for (int32_t i = count() - 1; i >= 0; --i) {
    if (i == keep || isInBlock(row(i), blockNumber)) continue;
    removeRow(i);
    if (i < keep) --keep;
  }
  return keep;
}

// ---------------------------------------------------------------------------
// FieldTracker

FieldTracker::FieldTracker(FieldNameTable& names, TextFieldTable& table, const char* storedFields)
    : names_(names), table_(table) {
  // Ids must exist before any scan, because scanRows copies them from the rows into its hits.
  table_.registerNames(names_);
  StringList patterns;
  if (storedFields)
    for (const char* s = storedFields; *s; s += std::strlen(s) + 1) patterns.add(s);
  for (int32_t i = 0; i < table_.count(); ++i)
    if (table_.row(i).stored) patterns.add(table_.row(i).name);
  names_.setStoredPatterns(patterns);
  names_.clearTexts();
}

int32_t FieldTracker::insertHit(const FieldHit& hit) {
  const int32_t n = hits_.getCount();
  // Fast path for hits arriving in ascending order. Otherwise the hit goes after those with an
  // equal start: adding 9 to starts 5, 9, 20 returns index 2.
  if (n == 0 || hit.start > hits_[n - 1].start) {
    hits_.append(hit);
    return n;
  }
  int32_t at = 0;
  while (at < n && hits_[at].start <= hit.start) ++at;
  hits_.insertAt(hit, at);
  return at;
}

void FieldTracker::carryIntoBlock(uint32_t blockNumber) {
  const int32_t n = hits_.getCount();
  // Only the last hit can continue into the next block, and only if no end was found and its field
  // has a valid id. It restarts at offset 0 as the sole hit; all others are discarded.
  if (n > 0 && hits_[n - 1].end == FieldHit::kOpen && hits_[n - 1].fieldId >= 1) {
    FieldHit carried = hits_[n - 1];
    carried.start = 0;
    hits_.setCount(0);
    // Rows are dropped under it: it keeps its own row, wherever that moves.
    carried.row = table_.dropRowsBeyond(blockNumber, carried.row);
    hits_.append(carried);
    current_ = 0;
  } else {
    hits_.setCount(0);
    current_ = -1;
    table_.dropRowsBeyond(blockNumber);
  }
  blockNumber_ = blockNumber;
}

void FieldTracker::scanRows(const char* text, int32_t length) {
  if (!text || length < 0) return;
  // The first hit may be a field carried from the previous block, so its end marker is searched
  // from offset 0. If none is found, its end stays as it was and the field can carry on further.
  if (hits_.getCount() > 0) {
    FieldHit& first = hits_[0];
    if (first.row >= 0 && first.row < table_.count()) {
      const TextFieldRow& r = table_.row(first.row);
      if (std::strcmp(r.endMarker, TextFieldTable::kEndOfBlock) == 0) {
        first.end = length;
      } else {
        const int32_t e = r.match(r.endMarker, text, length, 0);
        if (e >= 0) first.end = e;
      }
    }
  }
  for (int32_t i = 0; i < table_.count(); ++i) {
    const TextFieldRow& r = table_.row(i);
    // A row kept past its limit for a carried field only ends that field.
    if (isBlankText(r.startMarker) || !TextFieldTable::isInBlock(r, blockNumber_)) continue;
    const int32_t s = r.match(r.startMarker, text, length, 0);
    if (s < 0) continue;
    FieldHit hit;
    hit.fieldId = static_cast<int32_t>(r.id);
    hit.start = s;
    hit.row = i;
    if (std::strcmp(r.endMarker, TextFieldTable::kEndOfBlock) == 0) {
      hit.end = length;
    } else {
      // Searching from s + 1 keeps a row with identical start and end markers from ending on its
      // own start. With a start at 10, the search begins at 11. The end is the offset where the
      // end marker begins, so that marker is left out of the field.
      const int32_t e = r.match(r.endMarker, text, length, s + 1);
      if (e >= 0) hit.end = e;
    }
    // A field starting at offset 0 takes the place of a first hit also at 0, such as a carried
    // one, which would have no text before it.
    if (s == 0 && hits_.getCount() > 0 && hits_[0].start == 0)
      hits_[0] = hit;
    else
      insertHit(hit);
  }
}

void FieldTracker::beginField(const char* name, int32_t offset) {
  int32_t id = names_.getId(name);
  if (id < 0) id = names_.add(name);
  FieldHit hit;
  hit.fieldId = id;
  hit.start = offset;
  // Remembers the inserted position so that endField can close this hit.
  current_ = insertHit(hit);
}

void FieldTracker::endField(int32_t offset) {
  if (current_ >= 0 && current_ < hits_.getCount()) hits_[current_].end = offset;
}

// An open hit runs up to the next hit, or to the end of the block if it is the last; the result
// never exceeds length.
int32_t FieldTracker::hitEnd(int32_t i, int32_t length) const {
  int32_t end = hits_[i].end;
  if (end == FieldHit::kOpen) end = i + 1 < hits_.getCount() ? hits_[i + 1].start - 1 : length;
  return end > length ? length : end;
}

void FieldTracker::collectStoredTexts(const char* text, int32_t length) {
  for (int32_t i = 0; i < hits_.getCount(); ++i) {
    const FieldHit& hit = hits_[i];
    const int32_t end = hitEnd(i, length);
    // Skips unregistered fields and empty ranges, so the length passed on is always positive.
    if (end > 0 && hit.fieldId > 0 && end > hit.start)
      names_.collectText(static_cast<uint32_t>(hit.fieldId), text + hit.start, end - hit.start);
  }
}
