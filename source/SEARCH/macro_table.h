// Macros of the request language: "@name" in a request is replaced by the
// stored expansion before the request is parsed. The table is kept in
// "MACROS.DAT".
#pragma once

#include <cstdint>

#include "OBJECTS/xstring.h"

class MacroTable {
 public:
  static constexpr int kMaxEntries = 250;
  static constexpr int kNameSize = 10;
  static constexpr int kExpansionSize = 256;
  static constexpr int kMaxRequest = 8192;  // capacity of a request text

  MacroTable() = default;
  virtual ~MacroTable() = default;
  MacroTable(const MacroTable&) = delete;
  MacroTable& operator=(const MacroTable&) = delete;

  // Replaces the macro references of the request in place. 0, or -1 after
  // posting message 135 when the request would grow past kMaxRequest.
  int expand(XString& request) const;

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
