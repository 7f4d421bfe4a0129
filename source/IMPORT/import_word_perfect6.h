// ImportWordPerfect6: the importer of WordPerfect 6 documents ("WordPerfect
// 6.x", 220), also of one embedded in another stream behind a 4-byte length
// (registered as 235, reported as 220). Its WP6Reader parses the file; the
// importer turns the reader's characters and functions into layout.
#pragma once

#include <cstdint>

#include "IMPORT/import_text.h"
#include "IMPORT/wp6_reader.h"

struct MakeViewerParams;
struct lxhInputSource;

class ImportWordPerfect6 : public ImportText {
 public:
  static constexpr uint16_t kTypeId = 220;
  static constexpr uint16_t kEmbeddedTypeId = 235;
  static constexpr const char* kTypeName = "WordPerfect 6.x";
  static constexpr const char* kEmbeddedTypeName = "WordPerfect 6.x (embedded)";

  explicit ImportWordPerfect6(InputBuffer* input);  // takes over input
  ~ImportWordPerfect6() override;

  int32_t getProgress() override;
  // -1 in the summary, inside a sub-document and while pushed-back text is
  // pending.
  int getBookmark(WordMapEntry* entry) override;
  void gotoBookmark(WordMapEntry* entry) override;
  // Damage and an encrypted file throw ImportFileException.
  int readNextBlock() override;
  void rewind() override;
  int checkHeader() override;
  int64_t reach() const override { return INT32_MAX; }

 private:
  void reset();
  void function(int id);

  WP6Reader reader_;
  bool encrypted_ = false;
};

// The registrations' entries: the plain file, and one behind a length.
uint16_t recognizeWordPerfect6(lxhInputSource* source);
uint16_t recognizeEmbeddedWordPerfect6(lxhInputSource* source);
ImportBase* makeWordPerfect6Import(MakeViewerParams* params);
ImportBase* makeEmbeddedWordPerfect6Import(MakeViewerParams* params);
