// WordReader: a document as numbered, alphabet-mapped words, block by
// block, with hyphenation variants and field-encoded words as the options
// ask.
#pragma once

#include <cstdint>

#include "IMPORT/alphabet.h"
#include "SEARCH/word_buf.h"

class FieldTracker;
class ImportFile;

class WordReader {
 public:
  // file and fields are not owned; alphabet is copied and applied to file.
  WordReader(ImportFile* file, FieldTracker* fields, const Alphabet* alphabet);
  virtual ~WordReader();
  WordReader(const WordReader&) = delete;
  WordReader& operator=(const WordReader&) = delete;

  void setAlphabet(const Alphabet* alphabet);
  // The words of the next block, valid until the next call; null at the end.
  WordBuf* readWords();
  // Back to the start, unwrapped lines at least 129 characters wide.
  virtual void rewind();
  uint32_t totalWords() const { return total_; }

 private:
  FieldTracker* fields_;   // not owned
  ImportFile* file_;       // not owned
  Alphabet alphabet_;
  uint32_t total_ = 0;     // raw words of all blocks
  WordBuf raw_;
  WordBuf mapped_;
  HyphenWordBuf variants_;
  WordBuf fieldWords_;
};
