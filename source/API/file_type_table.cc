/*
 * Keeps up to ten document type names with their file-name patterns and stores them as settings
 * text with a count and numbered sections. setEntry or readFile fills the table, writeFile saves
 * it, and apply hands the named entries to a receiver. Saving and applying walk the slots below
 * count_, which may include unnamed gaps.
 */
#include "API/file_type_table.h"

#include "IO/io_file.h"
#include "OBJECTS/text_utils.h"

namespace {
constexpr const char* kFileTypeTitle = "Lexhound File Type Table";
}

FileTypeTable::FileTypeTable() : GlobalSetupObject(50) {}

void FileTypeTable::clear() {
  count_ = 0;
  for (Entry& e : entries_) {
    e.typeName[0] = 0;
    e.patterns.clear();
  }
}

void FileTypeTable::setEntry(int i, const char* typeName, const char* patterns) {
  if (i < 0 || i >= kMaxEntries) return;
  copyString(entries_[i].typeName, typeName, sizeof entries_[i].typeName);
  char cut[kPatternLength + 1];
  copyString(cut, patterns, sizeof cut);
  entries_[i].patterns.splitTokens(cut, " ;,", 0);
  // The count is the highest slot set plus one and does not drop here: setting entry 4 of an empty
  // table makes it 5, with 0 to 3 unnamed.
  if (count_ < i + 1) count_ = static_cast<int16_t>(i + 1);
}

int FileTypeTable::writeFile(IOFile& file) {
  SettingsFile settings(kFileTypeTitle);
  settings.putShort("Count", count_);
  for (int i = 0; i < count_; ++i) {
    settings.addSection(i);
    settings.putString("Type", entries_[i].typeName);
    char joined[kPatternLength + 1];
    entries_[i].patterns.joinInto(joined, sizeof joined, ' ');
    settings.putString("Pattern", joined);
  }
  return settings.write(file);
}

int FileTypeTable::readFile(IOFile& file) {
  SettingsFile settings(kFileTypeTitle);
  // Returning before clear() keeps the present entries when the text cannot be read.
  if (settings.read(file) != 0) return -1;
  clear();
  int16_t n = 0;
  settings.getShort("Count", n);
  if (n > kMaxEntries) n = kMaxEntries;  // the table holds ten; further entries are ignored
  if (n < 0) n = 0;
  count_ = n;
  for (int i = 0; i < n; ++i) {
    // A missing section leaves its slot as clear() left it, and later entries keep their own
    // numbers.
    if (settings.selectSection(i) != 0) continue;
    char type[40] = {};
    char patterns[kPatternLength + 1] = {};
    settings.getString("Type", type, sizeof type);
    settings.getString("Pattern", patterns, sizeof patterns);
    copyString(entries_[i].typeName, type, sizeof entries_[i].typeName);
    entries_[i].patterns.splitTokens(patterns, " ;,", 0);
  }
  settings.selectWholeText();
  return 0;
}

void FileTypeTable::apply(PatternReceiver receiver) const {
  if (!receiver) return;
  for (int i = 0; i < count_; ++i)
    if (entries_[i].typeName[0]) receiver(entries_[i].typeName, entries_[i].patterns);
}

FileTypeTable& fileTypeTable() {
  static FileTypeTable table;
  return table;
}
