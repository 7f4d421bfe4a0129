// ImportCF: a compound document read as one. Each listed stream of the
// compound file goes to the viewer table as an input source of its own,
// which picks its importer by content (a workbook, a presentation, a
// property set, plain or binary text); the streams' words are numbered on
// from one stream to the next. The document is typed after the streams it
// holds and what their importers found; damage inside the compound file
// becomes an ImportFileException.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "API/viewer_info.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/compound_file.h"
#include "IMPORT/import_base.h"
#include "IMPORT/input_from_cf.h"
#include "IMPORT/text_format.h"
#include "OBJECTS/xstring.h"

class InputBuffer;
struct lxhErrorHandler;

class ImportCF : public ImportBase {
 public:
  // Takes over input. Reads the compound file and opens its first listed
  // stream; throws CompoundFileError when the file is damaged.
  ImportCF(InputBuffer* input, const Alphabet* alphabet, lxhErrorHandler* errors);
  ~ImportCF() override;

  int32_t getProgress() override;                 // over all listed streams
  int getBookmark(WordMapEntry* entry) override;  // the current position; -1
  void gotoBookmark(WordMapEntry* entry) override;
  int readNextBlock() override;
  void markHits(CiteTable* hits) override;
  int32_t getBlock(TextLine* line) override;
  void rewind() override;
  void close() override;
  int checkHeader() override;  // 0 for a valid compound file
  void setAlphabet(Alphabet* alphabet) override;
  void setTextMetrics(TextMetrics* metrics) override;
  int32_t getWords(WordBuf* words, FieldTracker* fields) override;
  int32_t query(int32_t code, intptr_t a, int32_t b) override;
  void getTypeAlias(XString& out) override;
  void getTitle(XString* out) override;

  bool failed() const { return failed_; }
  int32_t currentStream() const { return stream_; }
  ImportBase* streamImporter() { return importer_.get(); }

 private:
  int openStream(int32_t k);
  int nextStream();  // -1 when no stream follows
  // The type from the stream names, or what an importer found.
  void applyType();
  void setCfType(uint16_t id, const char* name);
  void updateTitle();
  [[noreturn]] void damaged(const char* tag, const CompoundFileError& e);

  bool failed_ = false;
  Alphabet alphabet_;
  WordMapEntry current_;  // words so far, offset of this stream in all of them
  WordMapEntry start_;    // where rewind goes back to
  lxhErrorHandler* errors_;
  std::unique_ptr<CompoundFile> file_;
  int32_t stream_ = -1;                   // listed stream being read
  std::unique_ptr<ImportBase> importer_;  // of that stream; made over source_
  std::unique_ptr<CfStreamSource> source_;
  TextMetrics metrics_;
  bool hasMetrics_ = false;
  int64_t totalSize_ = 0;  // of all listed streams
  uint16_t foundId_ = 0;   // the type an importer found, 0 none yet
  XString title_;
  bool titleComplete_ = false;
  std::string name_;  // the document's
};

// The format's importer: an ImportCF over the document's source. Throws
// ImportFileException ("[e3] ...") for a damaged compound file.
ImportBase* makeCompoundImport(MakeViewerParams* params);
