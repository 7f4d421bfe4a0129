// ExcelParser: the text of an Excel workbook stream (BIFF5 or BIFF8),
// every cell value it understands written row by row, cells after tabs,
// rows on lines of their own.
//
//   record: u16 type, u16 length, length bytes of data
//   BOF 2057 (data: u16 version 0x0500 BIFF5 / 0x0600 BIFF8), EOF 10
//   SST 252: u32 total, u32 count, then count strings; a string that does
//     not fit goes on in the CONTINUE (60) records that follow
//   BIFF8 string: u16 characters, u8 options (0x01 two-byte characters,
//     0x04 extension, 0x08 rich text), [u16 runs], [u32 extension size],
//     the characters, 4 bytes a run, the extension
//   cells (row u16 at 0, column u16 at 2): NUMBER 515 (double at 6),
//     RK 638 (RK value at 6), MULRK 189 (RK values every 6 bytes from 6),
//     LABEL 516, LABELSST 253 (u32 string index at 6), FORMULA 1030
//     (8-byte result at 6); also HEADER 20, FOOTER 21, NOTE 28, OBJ 93,
//     TXO 438 with its text in the next CONTINUE; FILEPASS 47: encrypted
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "API/text_block.h"
#include "API/viewer_info.h"
#include "IMPORT/buffered_isource.h"
#include "IMPORT/generic_viewer.h"

// Texts kept end to end in one pool, as the shared-string table and the
// cells have many of them.
class TextPool {
 public:
  size_t size() const { return ends_.size(); }
  std::string_view operator[](size_t i) const {
    const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(pool_).substr(begin, ends_[i] - begin);
  }
  void add(std::string_view text) {
    pool_.append(text);
    ends_.push_back(static_cast<uint32_t>(pool_.size()));
  }

 private:
  std::string pool_;
  std::vector<uint32_t> ends_;  // of each text in pool_
};

// The record being read.
class BiffRecord {
 public:
  static constexpr int32_t kMaxData = 8228;

  explicit BiffRecord(BufferedISource& reader) : reader_(reader) {}

  // Reads the next record; -1 at the end of the stream. Data longer than
  // kMaxData is passed over and reads as empty.
  int read();
  // The record's text and place, from its data; CONTINUE records that
  // carry it are read too. Empty text for records without one.
  void decode();

  uint16_t type = 0;
  uint16_t length = 0;
  int64_t position = 0;
  std::vector<uint8_t> data;  // length bytes (none when too long)
  std::string text;
  int32_t row = -1;
  uint16_t column = 65535;
  const char* kind = "";
  const TextPool* sst = nullptr;
  int version = 8;

  // Little-endian fields, 0 past the record's data.
  uint16_t u16(size_t at) const;
  uint32_t u32(size_t at) const;
  bool fits(size_t at, size_t n) const { return at + n <= data.size(); }

 private:
  void setPlace() {
    row = u16(0);
    column = u16(2);
  }
  // A BIFF8 string body of count characters at data offset at (option
  // byte first), cut to the data present.
  std::string stringAt(size_t at, size_t count) const;
  std::string bytesAt(size_t at, size_t count) const;

  BufferedISource& reader_;
};

// Writes an RK value or a double as the reader writes numbers: "%.2f", a
// trailing ".00" cut off.
std::string formatBiffNumber(double value);
double rkValue(uint32_t rk);

class ExcelParser : public GenericViewer {
 public:
  explicit ExcelParser(lxhInputSource* source);

  void readBlock(TextBlock* block) override;
  void restart(TextPosition* position) override;

  bool encrypted() const { return encrypted_; }
  int biffVersion() const { return version_; }

 private:
  struct Cell {
    uint16_t row;
    uint16_t column;
    bool newSheet;  // the first cell of a worksheet after another one
    bool shared;    // its text is entry `text` of the shared strings, else of texts_
    uint32_t text;
  };

  void scanSharedStrings();
  void loadSst(BiffRecord& record);
  void scanCells();

  BufferedISource reader_;
  TextPool sst_;
  std::vector<Cell> cells_;
  TextPool texts_;  // of the cells that are not labels of a shared string
  size_t cursor_ = 0;
  bool done_ = false;
  bool encrypted_ = false;
  int version_ = 5;
};
