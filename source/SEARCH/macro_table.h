// Macros of the request language: "@name" in a request is replaced by the
// stored expansion before the request is parsed. The table is kept in
// "MACROS.DAT", a settings file:
//
//   Lexhound Macros
//   Count = 2            number of entries (16-bit)
//   [0]
//   Name = fruit         at most 9 characters
//   Exp = apple or pear  at most 255 characters, white space collapsed
//   [1]
//   ...
#pragma once

#include <cstdint>

#include "OBJECTS/settings_file.h"
#include "OBJECTS/xstring.h"

class MacroTable : public GlobalSetupObject {
 public:
  static constexpr int kMaxEntries = 250;
  static constexpr int kNameSize = 10;
  static constexpr int kExpansionSize = 256;
  static constexpr int kMaxRequest = 8192;  // capacity of a request text
  static constexpr int kMaxExpansions = 1000;  // macro references replaced in one request

  MacroTable();
  ~MacroTable() override = default;
  MacroTable(const MacroTable&) = delete;
  MacroTable& operator=(const MacroTable&) = delete;

  // Replaces the macro references of the request in place. 0, or -1 after
  // posting message 135 when the request would grow past kMaxRequest or
  // take more than kMaxExpansions expansions (a macro that names itself).
  int expand(XString& request) const;

  // The table as a settings file. writeFile collapses the white space of
  // the expansions in place. readFile answers -1 (entries kept) for a file
  // of another title; a "Count" above 250 reads the first 250 sections.
  int writeFile(IOFile& file) override;
  int readFile(IOFile& file) override;

  // Appends an entry (name cut to 9, expansion to 255 characters); -1 when
  // the table is full.
  int add(const char* name, const char* expansion);
  void clear() { count_ = 0; }
  int16_t count() const { return count_; }
  const char* nameAt(int i) const { return entries_[i].name; }  // 0 <= i < count
  const char* expansionAt(int i) const { return entries_[i].expansion; }

  // The table that requests are expanded with (null: none).
  static MacroTable* current();
  static void setCurrent(MacroTable* table);

 private:
  struct Entry {
    char name[kNameSize];
    char expansion[kExpansionSize];
  };
  // The index of the entry whose name equals the normalised reference, -1.
  int find(const char* reference) const;

  Entry entries_[kMaxEntries] = {};
  int16_t count_ = 0;
};
