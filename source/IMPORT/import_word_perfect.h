// ImportWordPerfect: the importer of WordPerfect 5.0 and 5.1 documents
// ("WordPerfect 5.x", 219). Besides the running text it gives the document
// summary (5.1), footnotes, endnotes and comments as bracketed text, and a
// graphics box (5.1) as a link line whose composite link names the object's
// bytes inside the file.
//
// File layout (little-endian):
//
//   0    16 bytes  prefix (wp_prefix.h); major version 0
//   16   ...       prefix packet index (minor version not 0): a chain of
//                  blocks, each a 10-byte head (u16 -, u16 entry count n,
//                  u16 -, u32 next block or 0) and n - 1 entries of 10
//                  bytes (u16 packet type, u32 length, u32 offset)
//   packet 1       document summary: nine fixed-size text fields
//   packet 8       graphics: i16 count c, c x u32 lengths, the objects' data
//   area offset    document area: characters and functions
//
// Functions: 0xC0-0xCF a code and a fixed number of bytes; 0xD0-0xFF code,
// sub-code, u16 L and L bytes that end with the trailer u16 L, sub-code,
// code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IMPORT/import_text.h"

struct MakeViewerParams;
struct lxhInputSource;

class ImportWordPerfect : public ImportText {
 public:
  static constexpr uint16_t kTypeId = 219;
  static constexpr const char* kTypeName = "WordPerfect 5.x";
  static constexpr int kPushBackSize = 2000;
  static constexpr int kMaxOpenFunctions = 20;
  static constexpr int kMaxObjects = 1000;
  // Damage codes, in the debug log and the exception's text.
  enum Damage { kPastEnd = 638, kTooShort = 642, kTrailerMismatch = 662 };

  // Takes over input. With ignoreSummaries the document summary is left out.
  ImportWordPerfect(InputBuffer* input, bool ignoreSummaries);
  ~ImportWordPerfect() override;

  // -1 inside a function and while pushed-back text is pending.
  int getBookmark(WordMapEntry* entry) override;
  void gotoBookmark(WordMapEntry* entry) override;
  // Damage and an encrypted file throw ImportFileException.
  int readNextBlock() override;
  void rewind() override;  // the summary is read again
  int checkHeader() override;
  int64_t reach() const override { return INT32_MAX; }

 private:
  struct Packet {
    int32_t offset = 0, length = 0;
  };

  void resetState();
  int byteLoop(int32_t endOffset);  // endOffset -1: none
  void fixedFunction(int code);
  void variableFunction(int code);
  void skipFunction();   // to its trailer, then closed
  void closeFunction();  // past the trailer; "]\n" after a note
  void damage(int code);
  void pushText(const std::string& text);  // read next, in order
  void noteLabel(const char* kind, int flags, int number);
  void graphicsBox();
  void loadGraphics();
  bool findPacket(int type, Packet& packet);
  void pushSummary();
  int readShort();

  uint8_t prefix_[16] = {};
  bool ignoreSummaries_;
  bool encrypted_ = false;
  bool graphicsLoaded_ = false;
  int16_t graphicsCount_ = 0;
  std::vector<uint32_t> objectOffsets_, objectLengths_;
  bool damaged_ = false;
  bool summaryDone_ = false;
  bool inSummary_ = false;              // damage there ends the field only
  std::vector<int32_t> openFunctions_;  // trailer offsets
  std::vector<char> noteFlags_;         // 1: "]\n" at the function's end
};

// The "WordPerfect 5.x" registration's entries.
uint16_t recognizeWordPerfect(lxhInputSource* source);
ImportBase* makeWordPerfectImport(MakeViewerParams* params);
