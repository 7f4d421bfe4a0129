// WordNet: synonyms and related words from a WordNet lexical database (one
// data file and one index per part of speech), read only.
//
// Data file line (a synset, at the byte offset it names):
//
//   synset_offset lex_filenum ss_type w_cnt(hex) [word lex_id(hex)]*w_cnt
//     p_cnt [ptr_symbol target_offset pos source/target]*p_cnt [frames]
//     | gloss
//
//   Words have underscores for blanks; adjectives may carry a marker in
//   parentheses ("galore(ip)").
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "OBJECTS/array_v.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/thesaurus_interface.h"
#include "SEARCH/word_net_index.h"

struct WordNetRelation {
  const char* symbol;
  const char* name;
  const char* phrase;  // "%s" the word, "___" the related word
};

// The row of symbol; the first row (" ") for an unknown or null symbol.
const WordNetRelation& wordNetRelation(const char* symbol);
// "noun", "verb", "adjective" ('a' and 's'), "adverb"; else the letter.
std::string wordNetPartOfSpeechName(char partOfSpeech);

struct WordNetPointer {
  const char* symbol = " ";  // the relation row's symbol
  uint32_t offset = 0;       // target synset
  char partOfSpeech = ' ';   // target part of speech
};

struct WordNetLookupEntry {
  const WordNetRelation* relation = nullptr;  // how the synset was reached
  uint32_t offset = 0;
  uint16_t lexFileNumber = 0;
  char partOfSpeech = ' ';
  std::string partOfSpeechName;
  StringList words{512};  // blanks for underscores
  std::vector<uint16_t> lexIds;
  std::vector<WordNetPointer> pointers;
  std::string description;
};

class WordNet : public ThesaurusInterface {
 public:
  WordNet() = default;
  ~WordNet() override { close(); }
  WordNet(const WordNet&) = delete;
  WordNet& operator=(const WordNet&) = delete;

  // Locates the database from folder and opens it: -1 when no folder holds
  // one or no data file opens, else 0; isOpen tells whether an index opened.
  int open(const char* folder);
  void close();
  bool isOpen() const { return open_; }
  const char* folder() const { return folder_.text(); }

  // Reads the synset at offset of the data file of partOfSpeech ('a' and 's'
  // the adjective file). -1 for another letter, an offset outside the file
  // or not at a line start, or a line that names another offset.
  int readSynset(char partOfSpeech, uint32_t offset, WordNetLookupEntry& entry);
  // The synsets of word (lower case, underscores for blanks), relation "sy".
  int lookupSynsets(const char* word, std::vector<WordNetLookupEntry>& entries, AbortChecker* checker);
  // Appends the synsets that entry's pointers lead to, one level deep.
  void addRelatedSynsets(const WordNetLookupEntry& entry, std::vector<WordNetLookupEntry>& entries);

  void findRelated(const char* word, ExpansionWordSet& list, AbortChecker* checker, int related) override;

 private:
  int locate(const char* folder);
  static int dataSlot(char partOfSpeech);  // 0..3, -1 for another letter

  PathName folder_;
  WordNetDataFile data_[4];  // noun, verb, adjective, adverb
  wnTextIndex textIndex_;
  wnTrieIndex trieIndex_;
  wnIndexBase* index_ = nullptr;
  bool open_ = false;
  std::recursive_mutex lock_;  // the streams are shared by parallel searches
};
