// The numbered field names of one index ("Subject", "Author", an HTML meta
// name ...), kept in the index header so that words carry a small field id,
// and the texts of the fields that are stored with each document.
//
// Stored form (inside INDEX_I.IX, after the fixed header), lines ending "\n":
//
//   <entry count>
//   <name> <id>          one line per entry in key order; the id is the
//   ...                  text after the last blank, so a name may hold blanks
#pragma once

#include <cstdint>
#include <vector>

#include "OBJECTS/dstring.h"
#include "OBJECTS/mem_block.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"

class InputBuffer;
class IOBuffer;

struct FieldNameEntry {
  char* key = nullptr;      // the name in lower case (in the table's pool)
  char* name = nullptr;     // the name as first seen (in the pool)
  uint32_t id = 0;          // 1 = first name added
  DString* text = nullptr;  // text collected for a stored field (owned)
  uint32_t stored = 0;      // 1: the text goes into the document's user fields
};

class FieldNameTable {
 public:
  static constexpr int32_t kOptionSize = -1;  // the table's stored-field size

  FieldNameTable();
  ~FieldNameTable();
  FieldNameTable(const FieldNameTable&) = delete;
  FieldNameTable& operator=(const FieldNameTable&) = delete;

  void clear();  // no entries (the stored patterns stay)
  int32_t count() const { return static_cast<int32_t>(entries_.size()); }

  // The id of the name (case ignored), -1 when absent.
  int32_t getId(const char* name);
  // Adds a name that is not yet in the table; its new id.
  int32_t add(const char* name);
  // The name of an id, "Unknown_field" for an unknown one.
  const char* getName(uint32_t id) const;

  // Names or wildcard patterns of the fields stored with documents; every
  // entry that matches one is marked stored.
  void setStoredPatterns(const StringList& patterns);
  bool isStoredName(const char* name) const;
  bool isStored(uint32_t id) const;
  // The size stored texts are cut to by default: the job's option
  // maxStoredFieldSize (0, as before the options are read: 128).
  void setStoredFieldSize(int32_t n) { storedFieldSize_ = n; }
  // Adds plain text of a stored field (nothing for an unknown or unstored
  // id) while its text is shorter than maxStoredFieldSize (by default the
  // table's stored-field size).
  void collectText(uint32_t id, const char* text, int32_t length, int32_t maxStoredFieldSize = kOptionSize);
  void clearTexts();  // start of a document
  // Appends name and text of each stored field with text, white space
  // folded, trimmed and cut to maxStoredFieldSize.
  void getStoredValues(StringList& list, int32_t maxStoredFieldSize = kOptionSize) const;

  // 0, or -1 (damage reported, the table empty) for a count larger than the
  // rest of the stream can hold or an id outside 1..count.
  int read(InputBuffer& in);
  int write(IOBuffer& out) const;

 private:
  int32_t findKey(const char* key, bool* found) const;  // binary search
  int32_t sizeLimit(int32_t given) const;               // given, or the stored-field size for kOptionSize
  void rebuildIdIndex();

  std::vector<FieldNameEntry> entries_;  // in order of the lower-case name
  std::vector<FieldNameEntry*> byId_;    // entry of id i at i - 1 (null: gap)
  LinkedMemPool pool_{1024};             // name and key texts
  int32_t storedFieldSize_ = 0;          // the job's maxStoredFieldSize
  XString scratch_;                      // lower-cased name of the last lookup
  StringList storedPatterns_;            // fields to store with documents
};
