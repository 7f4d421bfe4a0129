// ImportFile: one opened document, named by a file name, a container item
// path or a data-source name. It has the viewer table choose and build the
// format importer, applies the index's alphabet, marks hits and forwards the
// reading operations. ContainerExtractor takes an item out of nested
// containers level by level; CI hands every item of a container to a
// callback.
#pragma once

#include <cstdint>
#include <memory>

#include "API/lxh_error_handler.h"
#include "API/text_block.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/import_base.h"
#include "IMPORT/import_settings.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "IO/cite_table.h"
#include "IO/file.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/xstring.h"

class AbortChecker;
class ContainerViewer;
class ExtractedFile;
class FieldTracker;
class InputSourceEx;
class TextLine;
class TextLink;
class ViewerRecord;
class WordBuf;
struct TextMetrics;

class ImportFile {
 public:
  // settings: the job's, for this document and what is opened from it.
  explicit ImportFile(const Alphabet* alphabet, const ImportSettings& settings = ImportSettings());
  virtual ~ImportFile();
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;

  virtual int getBookmark(WordMapEntry* entry);
  virtual int gotoBookmark(WordMapEntry* entry);
  // Opens the document a link names (its file name, else its second name),
  // after taking over the hits and the index alphabet of the link's found
  // document when it has them. A link read from a document's text opens a
  // file or container item only, whatever its name holds. 0, or -1 with
  // errorText() telling why.
  virtual int openLink(TextLink* link);
  virtual void close();
  virtual void rewind();
  // The next line; -1 at the end, with the line cleared to type 5.
  virtual int readBlock(TextLine* line);

  // 0, or -1 with errorText() telling why.
  int open(const char* name);
  int openInputSource(lxhInputSource* source);  // the caller keeps the source
  int openSource(InputSourceEx* input);         // takes over input
  // As openSource, read as the one format of record, without recognition.
  int openSourceAs(InputSourceEx* input, const ViewerRecord& record);
  int open2(uint8_t containerItemMark);

  void setHits(CiteTable* hits);
  // Reads the alphabet of an index folder (or an alphabet file) and applies it.
  void setAlphabet(const char* name);
  void applyAlphabet(const Alphabet* alphabet);
  int32_t getWords(WordBuf* words, FieldTracker* fields);
  int32_t getLineWords(WordBuf* words, FieldTracker* fields, LineWords* line);
  int32_t query(int32_t code, intptr_t a, int32_t b);
  void setTextMetrics(TextMetrics* metrics);

  bool isOpen() const { return (flags_ & kOpen) != 0; }
  int isBinaryType() const;
  uint16_t getTypeId() const { return isOpen() ? typeId_ : 0; }
  const char* getTypeName() const { return isOpen() ? info_.fileInfo.typeName : "Unknown"; }
  void getTitle(XString* out);
  const XString& errorText() const { return error_; }
  ImportBase* importer() { return importer_; }
  // The open document's whole size, and how much of it can be read (less
  // where a reader's positions or a caller's source stop short).
  int64_t documentSize() const { return reader_.size(); }
  int64_t reach() const;
  const ImportFileInfo& info() const { return info_; }
  const Alphabet& alphabet() const { return alphabet_; }
  const ImportSettings& settings() const { return settings_; }

 private:
  static constexpr uint32_t kOpen = 1, kAtEnd = 2, kHits = 4;

  // open; a name with "://" goes to a data-source provider only when
  // dataSources is set.
  int openName(const char* name, bool dataSources);
  // A composite link's target: the byte range of a file, opened as a
  // document of its own.
  int openRecord(const char* record);

  Alphabet alphabet_;                         // this document's alphabet
  ImportSettings settings_;                   // the job's
  ImportBase* importer_ = nullptr;            // owned
  InputSourceEx* input_ = nullptr;            // owned, unless it is fileInput_
  std::unique_ptr<InputSourceEx> fileInput_;  // the source of plain files, kept between them
  lxhInputSourceReader reader_;               // over the input's record
  CiteTable hits_;                            // word numbers to mark
  XString name_;                              // the document name
  File file_;                                 // closed on close when open
  lxhErrorHandler errors_{20, 4096};          // handed to viewers
  ImportFileInfo info_;
  uint16_t typeId_ = 0;
  const ViewerRecord* format_ = nullptr;  // set by openSourceAs while it opens
  XString error_;       // why an open failed
  uint32_t flags_ = 0;  // kOpen, kAtEnd, kHits
  XString stateText_;   // what the thread is opening
};

class ContainerExtractor {
 public:
  explicit ContainerExtractor(const Alphabet* alphabet, const ImportSettings& settings = ImportSettings());
  ~ContainerExtractor();
  ContainerExtractor(const ContainerExtractor&) = delete;
  ContainerExtractor& operator=(const ContainerExtractor&) = delete;

  // The item named by the container path, owned by the caller; null.
  ExtractedFile* extract(const char* path);
  // One level: the item of part level of path inside source.
  ExtractedFile* ExtractFromContainer(InputSourceEx* source, const ContainerPath& path, int level);
  void setErrorHandler(lxhErrorHandler* errors) { errorsInUse_ = errors ? errors : &errors_; }

 private:
  ContainerItemInfo item_;              // the item looked up
  InputSourceEx* outer_;                // the outer file, owned
  ImportBase* importer_ = nullptr;      // of the current level, owned
  ExtractedFile* extracted_ = nullptr;  // of the current level, owned until handed out
  lxhErrorHandler errors_{20, 4096};
  lxhErrorHandler* errorsInUse_;
  Alphabet alphabet_;
  ImportSettings settings_;  // the job's
};

class CI {
 public:
  // (data, the opened item or null for an encrypted one, the item)
  using Callback = int32_t (*)(void* data, ImportFile* file, ContainerItemInfo* item);

  CI(ImportFile* file, const char* path, const Alphabet* alphabet);
  ~CI();
  CI(const CI&) = delete;
  CI& operator=(const CI&) = delete;

  // Every item in turn; -1 at the normal end (the last getNext result).
  int32_t forEach(Callback callback, void* data, int recurse, AbortChecker* abort);
  bool isContainer() const { return isContainer_; }
  int32_t count() const { return count_; }

 private:
  bool isContainer_ = false;
  ContainerPath path_;
  ContainerViewer* viewer_ = nullptr;  // of the file's importer
  ImportFile* file_;                   // not owned
  Alphabet alphabet_;
  bool ownsFile_ = false;
  int32_t count_ = 0;
  ContainerItemInfo item_;
};
