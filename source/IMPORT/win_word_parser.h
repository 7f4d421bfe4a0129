// WinWordParser: the text of Word for Windows documents, versions 1.x, 2.x,
// 6.x and 97 (a 97 document is the "WordDocument" stream of a compound
// file). WinWordFile reads the file.
//
//   file information (little-endian, from 0):
//     0 u16 identifier: A59B 1.x, A5DB 2.x, A5EC 97, other 6.x
//     10 u16 flags: 0001 template, 0004 complex, 0100 encrypted,
//        0200 piece table in "1Table" (else "0Table"; 97 only)
//     24 u32 first text byte, 28 u32 end of the text bytes (simple files)
//     52 u32 text characters (1.x-6.x), 76 u32 text characters (97)
//     piece-table area: 1.x u32 at 274, i16 at 278; 2.x u32 at 286, i16
//       at 290; 6.x u32 at 352, u32 at 356; 97 u32 at 418, u32 at 422
//   piece-table area: blocks of 01, u16 size, size bytes (properties),
//     then 02, the table's size (i16 in 1.x and 2.x, else u32), n + 1 u32
//     character positions, n pieces of 8 bytes: u16, u32 stored offset,
//     u16 (n = (size - 4) / 12)
//   stored offset: bits 70000000 are flags; in 97, 40000000 set means
//     8-bit text at half the offset, clear 16-bit (UTF-16LE) text
//
// Text characters: 7 cell end, 11 13 14 line ends, 19 20 21 field start,
// separator and end, 30 non-breaking hyphen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "API/lxh_input_source.h"
#include "API/text_block.h"
#include "IMPORT/buffered_isource.h"
#include "IMPORT/generic_viewer.h"

struct WordPiece {
  uint32_t position = 0;  // first character
  uint32_t offset = 0;    // of its text in the stream
  uint32_t length = 0;    // characters
  bool wide = false;      // UTF-16LE text
};

class WinWordFile {
 public:
  enum Version { kWord1, kWord2, kWord6, kWord97 };
  // status() bits
  static constexpr uint32_t kBadPieceTable = 1, kTemplate = 2, kBadHeader = 4, kEncrypted = 8;
  static constexpr uint32_t kMaxPieces = 20000;
  static constexpr int32_t kChunk = 512;

  explicit WinWordFile(const lxhInputSource* source);

  uint32_t status() const { return status_; }
  Version version() const { return version_; }
  bool isComplex() const { return complex_; }
  const std::vector<WordPiece>& pieces() const { return pieces_; }
  uint32_t textLength() const { return textLength_; }
  // The next character of the text; 0 with atEnd() once nothing is left.
  int next() {
    if (cursor_ < count_) return static_cast<uint8_t>(chunk_[cursor_++]);
    return nextChunk();
  }
  bool atEnd() const { return atEnd_; }
  void restart();
  // Text position per mille of the stored text length, at most 1000.
  uint32_t progress() const;

 private:
  int nextChunk();
  // Up to n characters from position into out; *used the positions they
  // take. The bytes written.
  int32_t readText(uint32_t position, int32_t n, char* out, uint32_t* used);
  int32_t findPiece(uint32_t position);
  int readPieceTable(BufferedISource& in, uint32_t offset, uint32_t length);

  BufferedISource input_;
  std::string name_;
  uint8_t header_[512] = {};
  Version version_ = kWord6;
  uint32_t status_ = 0;
  bool complex_ = false;
  bool valid_ = false;             // the piece table has a piece
  std::vector<WordPiece> pieces_;  // with the end position in a last entry
  size_t searchFrom_ = 0;
  uint32_t first_ = 0, end_ = 0;  // text bytes of a simple file
  uint32_t textLength_ = 0;
  uint32_t storedLength_ = 0;  // the header's character count, for progress
  uint32_t position_ = 0;      // characters read into chunks so far
  bool atEnd_ = false;
  char chunk_[kChunk];
  int32_t cursor_ = 0, count_ = 0;
  std::vector<uint8_t> wide_;  // raw 16-bit text of a chunk
};

class WinWordParser : public GenericViewer {
 public:
  static constexpr const char* kTypeName = "Microsoft Word";
  static constexpr uint16_t kTypeId = 216;
  static constexpr int32_t kMaxField = 256;

  explicit WinWordParser(lxhInputSource* source);

  void readBlock(TextBlock* block) override;
  void restart(TextPosition* position) override;
  const WinWordFile& file() const { return file_; }

 private:
  // After a field start: its result and a blank, into out.
  void putField(std::string& out);

  WinWordFile file_;
};

// makeViewer of the Word formats: throws ImportFileException for a damaged
// or encrypted file; null for a template, which this viewer refuses.
void* makeWinWordViewer(lxhInputSource* source);
