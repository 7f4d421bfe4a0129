// The user thesaurus: synonym sets written by the engine's users, kept in
// the text file "THESAUR.DAT":
//
//   Lexhound User Thesaurus            header (trailing blanks ignored)
//   car automobile "motor car"         one set per line, words split by
//   house home                         blanks; a word with a blank quoted
//   <empty line>                       ends the sets
//   0 1                                word table: set number, position,
//   0 0                                one line per entry in table order
//   ...
//   <empty line>                       ends the word table (a second empty
//                                      line when the table is empty)
//
// Lines end in CR LF when written; CR LF or LF when read. The word table is
// sorted by byte order of the words (equal words newest first) and checked
// after reading; a missing, unsorted or partial one is made again from the
// sets.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "OBJECTS/array_v.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/thesaurus_interface.h"

struct ThesaurusWordEntry {
  const char* word = nullptr;  // inside its set's StringList
  int32_t position = 0;        // index of the word in its set
  int32_t set = 0;             // set number
};

class UserThesaurus : public ThesaurusInterface {
 public:
  static constexpr const char* kHeader = "Lexhound User Thesaurus";

  UserThesaurus() = default;
  ~UserThesaurus() override;
  UserThesaurus(const UserThesaurus&) = delete;
  UserThesaurus& operator=(const UserThesaurus&) = delete;

  void clear();
  int32_t getEntryCount() const { return entries_.getCount(); }
  int32_t getSetCount() const { return sets_.getCount(); }
  const char* wordAt(int32_t i) const;                 // null outside the table
  const ThesaurusWordEntry* entryAt(int32_t i) const;  // null outside the table
  const StringList* setOfEntry(int32_t i) const;       // null outside the table
  const StringList* setAt(int32_t set) const;          // null outside the set table
  // The entry whose word equals text exactly, else -1.
  int32_t findWord(const char* text) const;
  // A set of the non-blank words of words; nothing when none is left.
  void addSet(const StringList& words);
  // Removes the set holding entry wordNum; later sets move down by one.
  void deleteSetOf(int32_t wordNum);
  void copyFrom(const UserThesaurus& other);

  // 0, or -1 when the first line is not the header (then empty).
  int read(std::istream& in);
  // -1 when the file cannot be opened (nothing changes), else read's answer.
  int readFile(const char* path);
  void write(std::ostream& out) const;
  void writeFile(const char* path) const;  // CR LF line ends
  // As writeFile; nothing when the file cannot be made.
  void writeFileIfOpen(const char* path) const;
  // 0, or -1 with the first fault in message.
  int verify(XString& message) const;
  void dump(std::ostream& out) const;

  void findRelated(const char* word, ExpansionWordSet& list, AbortChecker* checker, int related) override;

 private:
  int32_t lowerBound(const char* word) const;  // -1 for an empty table
  void insertEntry(const char* word, int32_t position, int32_t set);
  void rebuildEntries();
  int32_t appendSet(const StringList& words);  // the copy's set number

  ArrayV<StringList*> sets_{32};            // owned, in the order added
  ArrayV<ThesaurusWordEntry> entries_{32};  // sorted by word
};

// The interactive console test: commands read from in, answers to out.
// A thesaurus that fails its check is written for inspection to a new file
// in dumpFolder (made exclusively, never over an existing file), whose path
// is reported.
void userThesaurusTest(std::istream& in, std::ostream& out, const char* dumpFolder);
