// Text fields of plain text: the text field table (FIELDS.DAT) says which
// marker text starts and ends a field in which files, and the FieldTracker
// finds the fields of each text block of a document while it is imported.
//
// FIELDS.DAT: text lines of at most 512 characters. Blank lines and the
// title line "Lexhound Text Field Table" (any case) are skipped. Every other
// line holds comma-separated values; "'" quotes a value (a comma inside is
// text, two quote characters stand for one) and blanks before a value are
// skipped:
//
//   name, start marker, end marker, block limit, file patterns, flags
//   'Subject', 'Subject:', '$$$', 2, '*.txt *.msg', 10
//
// End marker "$$$" is the end of the text block. Block limit 0 means every
// block, n only blocks up to number n. File patterns are separated by blanks,
// commas or semicolons (blank: every file). Flags: 2 markers without case,
// 4 markers are regular expressions (2 wins over 4), 8 the field's text is
// stored with the document. Texts are cut to 79 characters.
#pragma once

#include <cstdint>

#include "OBJECTS/array_v.h"
#include "OBJECTS/string_list.h"

class FieldNameTable;

struct TextFieldRow;
// Finds marker in text[0..length) from offset start: its offset, or -1.
using TextFieldMatch = int32_t (*)(const char* marker, const char* text, int32_t length, int32_t start);

struct TextFieldRow {
  static constexpr int32_t kTextSize = 80;
  static constexpr uint32_t kNoCase = 2;
  static constexpr uint32_t kRegExp = 4;
  static constexpr uint32_t kStored = 8;

  char name[kTextSize] = {};          // field name
  uint32_t id = 0;                    // id in the index's field-name table, once registered
  char startMarker[kTextSize] = {};   // text that starts the field
  char endMarker[kTextSize] = {};     // text that ends it; "$$$" = the end of the block
  char filePatterns[kTextSize] = {};  // file-name patterns; blank = every file
  uint32_t blockLimit = 0;            // 0 = every block; n = blocks up to number n
  uint32_t caseInsensitive = 0;       // kNoCase or 0
  uint32_t regularExpression = 0;     // kRegExp or 0
  uint32_t stored = 0;                // kStored or 0
  TextFieldMatch match = nullptr;     // chosen by TextFieldTable::add

  // The flags as written in FIELDS.DAT.
  void setFlags(uint32_t flags);
};

class TextFieldTable {
 public:
  static constexpr const char* kTitle = "Lexhound Text Field Table";
  static constexpr const char* kEndOfBlock = "$$$";

  TextFieldTable();
  ~TextFieldTable();
  TextFieldTable(const TextFieldTable&) = delete;
  TextFieldTable& operator=(const TextFieldTable&) = delete;

  void clear();
  void copy(const TextFieldTable& other);
  // Appends a row and chooses its match routine.
  void add(const TextFieldRow& row);
  void removeRow(int32_t i);  // ignored outside 0..count-1
  // REQUIRES: 0 <= i < count.
  TextFieldRow& row(int32_t i) { return rows_[i]; }
  const TextFieldRow& row(int32_t i) const { return rows_[i]; }
  int32_t count() const { return rows_.getCount(); }

  // Reads FIELDS.DAT into the table (after clearing it); an unreadable file
  // leaves it empty. 0, or -1 when the file cannot be opened.
  int32_t read(const char* path);
  // Keeps the rows whose patterns match the file name (a pattern with '/'
  // against the full path, any other against the last component).
  void selectForFile(const char* fileName);
  // Gives each row the id of its name, adding unknown names.
  void registerNames(FieldNameTable& names);
  // Drops rows whose block limit is at least 1 and below blockNumber, but
  // row keep (-1: none). The index row keep then has, or -1.
  int32_t dropRowsBeyond(uint32_t blockNumber, int32_t keep = -1);
  // True when the row's block limit lets it start fields in blockNumber.
  static bool isInBlock(const TextFieldRow& row, uint32_t blockNumber) {
    return row.blockLimit < 1 || row.blockLimit >= blockNumber;
  }

  // Parses one FIELDS.DAT line into row. false for a line that holds no row.
  static bool parseLine(const char* line, TextFieldRow& row);

 private:
  ArrayV<TextFieldRow> rows_{32, 1};  // in file order
};

// One field occurrence in the current text block. Offsets are character
// offsets in the block (at most 8192 characters).
struct FieldHit {
  static constexpr int32_t kOpen = 8192;  // end of a field still open

  int32_t fieldId = 0;
  int32_t start = 0;
  int32_t end = kOpen;
  int32_t row = -1;  // row of the text field table that found it; -1 from an importer
};

class FieldTracker {
 public:
  // names and table are not owned and must outlive the tracker. storedFields
  // is a double-NUL list of name patterns of fields to store (null: none);
  // the table's rows flagged stored are added to it.
  FieldTracker(FieldNameTable& names, TextFieldTable& table, const char* storedFields);
  FieldTracker(const FieldTracker&) = delete;
  FieldTracker& operator=(const FieldTracker&) = delete;

  // At the start of every text block: an open field of the block before is
  // carried into this one from offset 0; rows beyond the block drop out,
  // but the carried field's own row stays with it until it ends.
  void newBlock(uint32_t blockNumber) {
    // Most documents have neither rows nor fields: nothing to carry or drop.
    if (hits_.getCount() == 0 && table_.count() == 0) {
      current_ = -1;
      blockNumber_ = blockNumber;
      return;
    }
    carryIntoBlock(blockNumber);
  }
  // For plain text after newBlock: the fields that the table's markers find
  // in text[0..length).
  void scanBlock(const char* text, int32_t length) {
    if (hits_.getCount() > 0 || table_.count() > 0) scanRows(text, length);
  }
  // An importer's field: an open hit at offset, which becomes current.
  void beginField(const char* name, int32_t offset);
  // The current hit, when there is one, ends at offset.
  void endField(int32_t offset);

  // After the block's words are in words (a WordBuf: count() and
  // setFieldId(i, id)): word i, which starts at wordOffsets[i] of
  // text[0..length), gets the id of the field whose span holds it, and
  // stored fields collect their text. An open field ends one character
  // before the next field's start, or at the block's end.
  template <class Words>
  void applyToWords(const char* text, int32_t length, const int32_t* wordOffsets, Words& words) {
    if (!text || length < 0) return;
    collectStoredTexts(text, length);
    const int32_t wordCount = wordOffsets ? static_cast<int32_t>(words.count()) : 0;
    int32_t w = 0;
    for (int32_t i = 0; i < hits_.getCount(); ++i) {
      const int32_t end = hitEnd(i, length);
      while (w < wordCount && wordOffsets[w] < hits_[i].start) ++w;
      for (; w < wordCount && wordOffsets[w] <= end; ++w) words.setFieldId(w, hits_[i].fieldId);
    }
  }

  int32_t hitCount() const { return hits_.getCount(); }
  const FieldHit& hit(int32_t i) const { return hits_[i]; }
  int32_t currentHit() const { return current_; }

 private:
  void carryIntoBlock(uint32_t blockNumber);        // newBlock with hits or rows
  void scanRows(const char* text, int32_t length);  // scanBlock with hits or rows
  // Inserts in order of start offset (appended when it starts after the
  // last); its index.
  int32_t insertHit(const FieldHit& hit);
  // Where hit i ends in a block of length characters.
  int32_t hitEnd(int32_t i, int32_t length) const;
  // The stored fields of the block take their texts from it.
  void collectStoredTexts(const char* text, int32_t length);

  FieldNameTable& names_;         // the index's field names (not owned)
  TextFieldTable& table_;         // the document's table (not owned)
  ArrayV<FieldHit> hits_{32, 1};  // hits of the current block by start offset
  int32_t current_ = -1;          // index of the current hit, -1 none
  uint32_t blockNumber_ = 0;      // of the current block
};
