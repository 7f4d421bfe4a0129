// FileTypeTable: the user's table of file-name patterns per document type,
// the settings file "FILETYPE.DAT":
//
//   Lexhound File Type Table
//   Count = 2
//   [0]
//   Type = Adobe PDF
//   Pattern = *.pdf
#pragma once

#include <cstdint>

#include "OBJECTS/settings_file.h"
#include "OBJECTS/string_list.h"

class FileTypeTable : public GlobalSetupObject {
 public:
  static constexpr int kMaxEntries = 10;
  static constexpr int kPatternLength = 80;

  struct Entry {
    char typeName[40] = {};
    StringList patterns{128};
  };

  FileTypeTable();
  int writeFile(IOFile& file) override;
  int readFile(IOFile& file) override;

  // Hands each entry's patterns to the document type of its name; the
  // receiver is the parser registry's (see setup).
  using PatternReceiver = void (*)(const char* typeName, const StringList& patterns);
  void apply(PatternReceiver receiver) const;

  int16_t count() const { return count_; }
  const Entry& entry(int i) const { return entries_[i]; }
  // Replaces entry i (0..9); patterns are split at blanks, ';' and ','.
  void setEntry(int i, const char* typeName, const char* patterns);
  void clear();

 private:
  int16_t count_ = 0;
  Entry entries_[kMaxEntries];
};

// The process-wide user file-type table.
FileTypeTable& fileTypeTable();
