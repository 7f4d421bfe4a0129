// ImportText: the importer of formats read byte by byte and laid out by a
// TextFormat. A filter derives from it and provides readNextBlock (and
// checkHeader or nextByte where needed).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IMPORT/import_base.h"
#include "IMPORT/text_format.h"
#include "OBJECTS/xstring.h"

class InputBuffer;

class ImportText : public ImportBase {
 public:
  static constexpr int kMaxWordLength = 255;
  static constexpr uint32_t kWordMapStep = 1000;  // words between map entries

  // Takes over input. typeName (40 characters) and typeId describe the
  // format; pushBackSize is the room of the push-back stack.
  ImportText(InputBuffer* input, const char* typeName, uint16_t typeId, int pushBackSize);
  ~ImportText() override;

  int32_t getProgress() override;
  int getBookmark(WordMapEntry* entry) override;
  void gotoBookmark(WordMapEntry* entry) override;
  void markHits(CiteTable* hits) override;
  int32_t getBlock(TextLine* line) override;
  void rewind() override;
  void close() override;
  int checkHeader() override { return 0; }
  void setAlphabet(Alphabet* alphabet) override;
  void setTextMetrics(TextMetrics* metrics) override;
  int32_t getWords(WordBuf* words, FieldTracker* fields) override { return nextWords(words, fields, nullptr); }
  int32_t getLineWords(WordBuf* words, FieldTracker* fields, LineWords* line) override {
    return nextWords(words, fields, line);
  }
  int32_t query(int32_t code, intptr_t a, int32_t b) override;
  void getTitle(XString* out) override;
  WordMap* getWordMap() override;
  // The next byte: the push-back stack first, then the input; -1 at the end.
  virtual int nextByte();

  // Offers a block-start position to the word map: without force, one at
  // word 0 or within kWordMapStep words of the last entry is dropped.
  void addWordMapEntry(const WordMapEntry& entry, bool force);
  // At a block's start: its bookmark as a word-map entry, when one is due
  // (the bookmark is not taken when addWordMapEntry would drop it).
  void offerWordMapEntry();
  void pushBack(int c) { pushed_.push_back(static_cast<char>(c)); }
  void pushText(const char* text);  // read next, in order
  bool hasPushedBack() const { return !pushed_.empty(); }

  TextFormat& format() { return format_; }
  InputBuffer* input() { return input_; }

 private:
  // getWords, and getLineWords when line is given.
  int32_t nextWords(WordBuf* words, FieldTracker* fields, LineWords* line);

 protected:
  InputBuffer* input_;        // owned; null after close
  std::vector<char> pushed_;  // push-back stack, top last
  TextFormat format_;         // the layout and its current line
  XString title_;             // collected from the first blocks
  bool titleComplete_ = false;
  std::unique_ptr<WordMap> wordMap_;  // made on the first entry
  uint32_t lastMapWord_ = 0;          // word number of the last map entry
  std::vector<int32_t> wordOffsets_;  // nextWords' table for the fields, kept
};
