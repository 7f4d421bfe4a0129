// ImportBase: the interface through which indexing, reports, conversion and
// hit mapping read a document's text blocks (lines), words and fields.
// Every format filter is one; ImportFile (import_file.h) makes it through
// the viewer table when a document is opened.
//
// ImportFileInfo, the record of the document being imported:
//   fileInfo         FileInfo
//   viewer           the ViewerRecord that reads it
//   viewerFlagsMark  u8: the viewer's flags have 0x1, 0x2 or 0x2000
//   isContainer      u8: viewer flag 0x1
//   hasHits          u8: hits are being marked
//   isContainerItem  u8: taken out of a container
//   reserved         12 bytes
#pragma once

#include <cstdint>

#include "API/file_info.h"
#include "IO/word_map_entry.h"

class Alphabet;
class CiteTable;
class FieldTracker;
class TextLine;
struct TextMetrics;
class ViewerRecord;
class WordBuf;
class WordMap;
class XString;

struct ImportFileInfo {
  FileInfo fileInfo;
  const ViewerRecord* viewer = nullptr;
  uint8_t viewerFlagsMark = 0;
  uint8_t isContainer = 0;
  uint8_t hasHits = 0;
  uint8_t isContainerItem = 0;
  uint8_t reserved[12] = {};

  ImportFileInfo() = default;
  void copy(const ImportFileInfo& other);  // FileInfo, viewer and the 16 bytes after it
};

// A line's words where the line holds them, valid until the next read:
// word i is text + offsets[i], lengths[i] characters (at least one), and
// numbered firstNumber + i.
struct LineWords {
  const char* text = nullptr;
  const int16_t* offsets = nullptr;
  const int16_t* lengths = nullptr;
  int32_t count = 0;
  uint32_t firstNumber = 0;
};

class ImportBase {
 public:
  ImportBase();  // type id 0, type name "Unknown"
  virtual ~ImportBase();
  ImportBase(const ImportBase&) = delete;
  ImportBase& operator=(const ImportBase&) = delete;

  virtual int32_t getProgress() = 0;             // per mille read
  virtual int getBookmark(WordMapEntry* entry);  // 0 resumable, else -1
  virtual void gotoBookmark(WordMapEntry* entry);
  virtual void setFileInfo(ImportFileInfo* info);  // copies it
  virtual int readNextBlock() = 0;                 // -1 at the end
  virtual void markHits(CiteTable* hits) = 0;
  virtual int32_t getBlock(TextLine* line) = 0;  // the word count so far
  virtual void rewind() = 0;
  virtual void close() = 0;
  virtual int checkHeader() = 0;  // 0 accepts the document
  virtual uint16_t getTypeId();
  virtual void setAlphabet(Alphabet* alphabet);
  virtual void setTextMetrics(TextMetrics* metrics);
  // The words of the next block; 0 at the end.
  virtual int32_t getWords(WordBuf* words, FieldTracker* fields);
  // As getWords for a caller that reads words in place: the words of a
  // line without fields may come as *line (count above 0) instead, words
  // then left as they were.
  virtual int32_t getLineWords(WordBuf* words, FieldTracker* fields, LineWords* line);
  // a may carry the address of a result buffer, b its size.
  virtual int32_t query(int32_t code, intptr_t a, int32_t b);
  virtual void getTypeAlias(XString& out);
  virtual void getTitle(XString* out) = 0;
  virtual WordMap* getWordMap();
  // How many bytes of its document the importer can read.
  virtual int64_t reach() const { return INT64_MAX; }

  ImportFileInfo& importInfo() { return info_; }
  // Sets the type name (40 characters) and id of the document.
  void setType(const char* typeName, uint16_t typeId);
  // The job's title length: the text a title is read from (below 1: 79).
  void setTitleSize(int32_t n) { titleSize_ = n; }

 protected:
  ImportFileInfo info_;             // the document's record
  FieldTracker* fields_ = nullptr;  // in use during getWords
  int32_t titleSize_ = 0;           // the job's title length
};
