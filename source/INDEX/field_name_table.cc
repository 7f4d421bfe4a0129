/*
 * Keeps the field names of an index, each with a number, and gathers the text of those fields
 * whose names match the stored patterns. Entries are sorted by lower-cased name for binary search,
 * while a second array of pointers leads from id to entry and is rebuilt whenever the entries
 * move. Text is collected by id, read out as name and value pairs, and then cleared with the ids
 * kept. The table is saved as lines of text and checked against its own count when loaded.
 */
#include "INDEX/field_name_table.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "IO/io_file.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/text_utils.h"

namespace {
constexpr int32_t kOptionDefault = 128;  // the option's default
}  // namespace

// kOptionSize stands for "use the table's own setting", and 128 applies when that setting is not
// above 0. Any other value is taken as given.
int32_t FieldNameTable::sizeLimit(int32_t given) const {
  if (given != kOptionSize) return given;
  return storedFieldSize_ > 0 ? storedFieldSize_ : kOptionDefault;
}

FieldNameTable::FieldNameTable() = default;

FieldNameTable::~FieldNameTable() { clear(); }

// The text buffers are separate heap objects and must be deleted before their entries go. Names
// and keys lie in the pool and are freed together with it.
void FieldNameTable::clear() {
  for (FieldNameEntry& e : entries_) delete e.text;
  entries_.clear();
  byId_.clear();
  pool_.freeAll();
}

// Gives the match, or the place where the key belongs. With author and title held, "dept" is
// compared with title, then with author, and yields 1, not found; add inserts at that index.
int32_t FieldNameTable::findKey(const char* key, bool* found) const {
  int32_t lo = 0;
  int32_t hi = count();
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    const int c = strcasecmp(entries_[mid].key, key);
    if (c == 0) {
      *found = true;
      return mid;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  *found = false;
  return lo;
}

int32_t FieldNameTable::getId(const char* name) {
  scratch_.assign(name ? name : "");
  scratch_.toLower();
  bool found = false;
  const int32_t at = findKey(scratch_.text(), &found);
  return found ? static_cast<int32_t>(entries_[at].id) : -1;
}

// Ids follow the order of adding, not the sorted order: the third name added gets 3 wherever it is
// placed. No search for an equal name is made, so getId comes first where one id per name is
// wanted.
int32_t FieldNameTable::add(const char* name) {
  FieldNameEntry e;
  e.id = static_cast<uint32_t>(count() + 1);
  e.name = pool_.copyString(name ? name : "");
  scratch_.assign(name ? name : "");
  scratch_.toLower();
  e.key = pool_.copyString(scratch_.text());
  // Tested before the text buffer is allocated, so a failed add leaves nothing behind in the
  // table.
  if (e.name == nullptr || e.key == nullptr) return -1;
  e.text = new DString(128);
  e.stored = isStoredName(e.name) ? 1 : 0;
  if (entries_.empty() || strcasecmp(e.key, entries_.back().key) > 0) {
    entries_.push_back(e);
  } else {
    bool found = false;
    const int32_t at = findKey(e.key, &found);
    entries_.insert(entries_.begin() + at, e);
  }
  // An insert shifts entries and may move the whole vector, which makes the old pointers in byId_
  // stale.
  rebuildIdIndex();
  return static_cast<int32_t>(e.id);
}

void FieldNameTable::rebuildIdIndex() {
  byId_.clear();
  for (FieldNameEntry& e : entries_) {
    if (e.id == 0) continue;
    // Id n sits in slot n - 1. Slots without an entry stay null, which is why the lookups by id
    // test the pointer as well as the range.
    if (byId_.size() < e.id) byId_.resize(e.id, nullptr);
    byId_[e.id - 1] = &e;
  }
}

const char* FieldNameTable::getName(uint32_t id) const {
  if (id >= 1 && id <= byId_.size() && byId_[id - 1] != nullptr) return byId_[id - 1]->name;
  return "Unknown_field";
}

bool FieldNameTable::isStoredName(const char* name) const {
  for (int i = 0; i < storedPatterns_.count(); ++i) {
    const char* p = storedPatterns_.at(i);
    if (strcasecmp(p, name) == 0 || wildcardMatchNoCase(name, p)) return true;
  }
  return false;
}

void FieldNameTable::setStoredPatterns(const StringList& patterns) {
  storedPatterns_.copyFrom(patterns);
  // The flag is kept in each entry, so names added before the patterns were set must be matched
  // again here.
  for (FieldNameEntry& e : entries_) e.stored = isStoredName(e.name) ? 1 : 0;
}

bool FieldNameTable::isStored(uint32_t id) const {
  return id >= 1 && id <= byId_.size() && byId_[id - 1] != nullptr && byId_[id - 1]->stored != 0;
}

// The limit is tested before the append, so one long piece may carry the text past it;
// getStoredValues makes the final cut.
void FieldNameTable::collectText(uint32_t id, const char* text, int32_t length, int32_t maxStoredFieldSize) {
  if (!isStored(id) || text == nullptr || length <= 0) return;
  maxStoredFieldSize = sizeLimit(maxStoredFieldSize);
  DString& t = *byId_[id - 1]->text;
  if (t.length() >= maxStoredFieldSize) return;
  t.appendBytes(text, length);
  // The blank keeps the last word of this piece apart from the first word of the next. Folding
  // covers the whole text, so a double blank where two pieces meet also becomes one.
  t.appendChar(' ');
  // Fold runs of white space into one blank.
  char* b = t.buffer();
  int32_t w = 0;
  for (int32_t r = 0; r < t.length(); ++r) {
    const char c = isWhiteChar(b[r]) ? ' ' : b[r];
    if (c == ' ' && w > 0 && b[w - 1] == ' ') continue;
    b[w++] = c;
  }
  t.setLength(w);
}

void FieldNameTable::clearTexts() {
  for (FieldNameEntry& e : entries_) e.text->clear();
}

void FieldNameTable::getStoredValues(StringList& list, int32_t maxStoredFieldSize) const {
  maxStoredFieldSize = sizeLimit(maxStoredFieldSize);
  for (const FieldNameEntry& e : entries_) {
    if (e.stored == 0 || e.text->isBlank()) continue;
    XString value(maxStoredFieldSize + 1 > 16 ? maxStoredFieldSize + 1 : 16);
    value.assign(e.text->text());
    value.collapseSpaces();
    value.trimLeft();
    value.trimRight();
    // Cut after folding and trimming, so outer blanks do not use up the limit.
    if (value.length() > maxStoredFieldSize) value.truncate(maxStoredFieldSize);
    list.add(e.name);
    list.add(value.text());
  }
}

int FieldNameTable::write(IOBuffer& out) const {
  XString line(1100);
  line.appendLong(count());
  line.appendChar('\n');
  int result = out.writeString(line.text());
  // Lines go out in key order. read appends them as they come and does not sort, so findKey
  // depends on this order. A failed line makes the result -1, but the rest are still written.
  for (const FieldNameEntry& e : entries_) {
    line.clear();
    line.appendText(e.name);
    line.appendChar(' ');
    line.appendULong(e.id);
    line.appendChar('\n');
    if (out.writeString(line.text()) != 0) result = -1;
  }
  return result;
}

int FieldNameTable::read(InputBuffer& in) {
  clear();
  XString line(1100);
  if (in.getline(line) < 0) return 0;
  const int32_t n = static_cast<int32_t>(strtol(line.text(), nullptr, 10));
  // Ids are given 1, 2 ... as names are added, so none passes the count,
  // and the count no more entries ("x 1\n") than the rest of the file holds.
  const int64_t room = (static_cast<int64_t>(in.getLength()) - in.position()) / 4;
  bool damaged = n > room;
  for (int32_t i = 0; !damaged && i < n && in.getline(line) >= 0; ++i) {
    // The id follows the last blank, so names holding blanks survive.
    const int blank = line.findLastChar(' ');
    // "Due Date 7" splits into the name "Due Date" and the id 7. A line without a blank has no id
    // and is passed over.
    if (blank < 0) continue;
    FieldNameEntry e;
    e.id = static_cast<uint32_t>(strtoul(line.text() + blank + 1, nullptr, 10));
    if (e.id < 1 || e.id > static_cast<uint32_t>(n)) {
      damaged = true;
      break;
    }
    line.truncate(blank);
    e.name = pool_.copyString(line.text());
    line.toLower();
    e.key = pool_.copyString(line.text());
    if (e.name == nullptr || e.key == nullptr) break;
    e.text = new DString(128);
    e.stored = isStoredName(e.name) ? 1 : 0;
    entries_.push_back(e);
  }
  if (damaged) {
    // Entries read so far are dropped, so a damaged file leaves an empty table, not a partial one.
    clear();
    XString text(1200);
    text << "ERROR Field table damaged -- ";
    text.appendLong(n);
    text << " entries, or an id beyond them, in " << (in.getName() ? in.getName() : "");
    return reportDamage(text.text());
  }
  rebuildIdIndex();
  return 0;
}
