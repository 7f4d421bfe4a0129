// The two ways from a word to its WordNet synsets: the sorted index text
// files of the database, or a key file "lxwdnet.ix" of the index store.
//
// Index text line (one per word and part of speech, lines in byte order):
//
//   lemma pos synset_cnt p_cnt [ptr_symbol]*p_cnt sense_cnt [tagsense_cnt]
//         synset_offset*sense_cnt
//
//   e.g. "car n 5 4 @ ~ #p %p 5 3 02958343 02959942 ..."; blanks in a lemma
//   are underscores. tagsense_cnt is there when one more token follows than
//   sense_cnt names. Lines that begin with two blanks (the licence) sort
//   first.
//
// "lxwdnet.ix": word keys (the lemma as above); each key's 12-byte info holds
// up to three u32 references, the first ones non-zero: bits 28-31 the part of
// speech (1 'n', 2 'v', 3 'r', 4 'a'; other codes a blank letter), bits 0-27
// the synset offset.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "IO/key_file.h"
#include "OBJECTS/array_v.h"
#include "OBJECTS/path_name.h"

class AbortChecker;

struct WordNetReference {
  char partOfSpeech = ' ';  // 'n', 'v', 'a', 'r'; blank for an unknown code
  uint32_t offset = 0;      // into the data file of that part of speech
};

// The base name of a part of speech letter: "noun", "verb", "adj", "adv",
// "Unknown".
const char* wordNetBaseName(char partOfSpeech);

// One file of the database read line by line at byte offsets.
class WordNetDataFile {
 public:
  // Opens folder/<base>.<extension>, else the database's own name
  // folder/<prefix>.<base> ("data.noun", "index.adj"). 0 or -1.
  int open(const char* folder, char partOfSpeech, const char* extension, const char* prefix);
  void close();
  bool isOpen() const { return stream_ != nullptr; }
  int64_t length() const { return length_; }
  // Reads the whole line that starts at offset. -1 for an offset outside
  // the file, one that is not the start of a line, or a failed read.
  int readLineAt(int64_t offset, std::string& line);
  // The first line that starts at or after offset (offset 0 is the first
  // line); its start, or -1 at the end of the file.
  int64_t readLineFrom(int64_t offset, std::string& line);
  // The line that begins with key (key and a blank), found by bisection over
  // the sorted lines; false when there is none.
  bool findLine(const std::string& key, std::string& line);

 private:
  std::unique_ptr<std::ifstream> stream_;
  int64_t length_ = 0;
};

class wnIndexBase {
 public:
  virtual ~wnIndexBase() = default;
  virtual int open(const char* folder) = 0;
  virtual void close() {}
  // Appends the word's references: 0 when one was appended, else -1.
  virtual int lookup(const char* word, ArrayV<WordNetReference>& references, AbortChecker* checker) = 0;
  bool isOpen() const { return open_ != 0; }

 protected:
  int32_t open_ = 0;
};

class wnTextIndex : public wnIndexBase {
 public:
  ~wnTextIndex() override { close(); }
  int open(const char* folder) override;
  void close() override;
  // Empties references first; the noun, verb, adjective and adverb files in
  // that order, each line's offsets in sense order.
  int lookup(const char* word, ArrayV<WordNetReference>& references, AbortChecker* checker) override;

 private:
  WordNetDataFile files_[4];
};

class wnTrieIndex : public wnIndexBase {
 public:
  ~wnTrieIndex() override { close(); }
  int open(const char* folder) override;
  void close() override;
  // The word may hold wildcards; every key it covers gives its references.
  int lookup(const char* word, ArrayV<WordNetReference>& references, AbortChecker* checker) override;

 private:
  KeyFile keys_;
};

// Parses an index text line into references of its part of speech;
// the number appended.
int32_t parseWordNetIndexLine(const std::string& line, ArrayV<WordNetReference>& references);
