/*
 * Turns a document of linked 512-byte blocks into lines of text. readNextBlock takes bytes from
 * nextByte, which hides the block and page structure by following link_ and, when a chain ends,
 * the page table. CharTable then sorts each byte into text, a code for readCode or the start of a
 * format line for readFormatLine. The constructor must learn the link width and the page table
 * before it calls rewind, whose checkHeader places the input in page 1.
 */
#include "IMPORT/import_multimate.h"

#include <cstring>

#include "IMPORT/input_from_isource.h"
#include "IO/io_file.h"
#include "OBJECTS/text_utils.h"

namespace {

// Bytes keep their own value unless CharTable changes it, so 0x01 counts as kCode too, where
// readCode gives nothing for it, and 0xB3 starts a format line as 0xA3 does.
constexpr int kCode = 1;
constexpr int kFormatLine = 0xB3;

// The value of each text byte: itself, kCode, 2, a blank or kFormatLine.
struct CharTable {
  int value[256];
  CharTable() {
    for (int c = 0; c < 256; ++c) value[c] = c;
    for (int c : {0x09, 0x1A, 0x1D, 0x9E, 0xAE, 0xAF, 0xC1, 0xE0, 0xFF}) value[c] = kCode;
    value[0x00] = value[0x0D] = 2;
    for (int c = 0x80; c <= 0x8F; ++c) value[c] = ' ';
    value[0xB2] = ' ';
    value[0xA3] = kFormatLine;
  }
};
const CharTable kChars;

// Line-drawing characters of the bytes below 128, by c & 63.
const uint8_t kLineDrawing[64] = {0x20, 0x20, 0x20, 0xB3, 0x20, 0xC0, 0xDA, 0xC3, 0x20, 0xD9, 0xBF, 0xB4, 0xC4,
                                  0xC1, 0xC2, 0xC5, 0x20, 0x20, 0x20, 0xBA, 0x20, 0xD3, 0xD6, 0xC7, 0x20, 0xBD,
                                  0xB7, 0xB6, 0xC4, 0xD0, 0xD2, 0xD7, 0x20, 0x20, 0x20, 0xB3, 0x20, 0xD4, 0xD5,
                                  0xC6, 0x20, 0xBE, 0xB8, 0xB5, 0xCD, 0xCF, 0xD1, 0xD8, 0x20, 0x20, 0x20, 0xBA,
                                  0x20, 0xC8, 0xC9, 0xCC, 0x20, 0xBC, 0xBB, 0xB9, 0xCD, 0xCA, 0xCB, 0xCE};
constexpr int kHighLineDrawing = 0xDB;

constexpr int kMaxFormatLine = 256;
constexpr int kFormatColumns = 75;

// The text of at most 8 bytes at offset in block 0 matches the id pattern.
bool idMatches(const uint8_t* header, int offset) {
  char text[9] = {};
  std::memcpy(text, header + offset, 8);
  return wildcardMatch(text, ImportMultimate::kIdPattern);
}

}  // namespace

ImportMultimate::ImportMultimate(InputBuffer* input) : ImportText(input, kTypeName, kTypeId, 0) {
  if (!input_) return;
  uint8_t header[kBlockSize] = {};
  input_->seek(0);
  input_->read(header, kBlockSize);
  wordLinks_ = header[511] == 4;
  input_->seek(kBlockSize);
  for (int i = 0; i < kPageEntries; ++i)
    pageTable_[i] = wordLinks_ ? static_cast<uint16_t>(input_->readShort()) : static_cast<uint16_t>(input_->getc());
  while (pageCount_ < kPageEntries && pageTable_[pageCount_] != 0) ++pageCount_;
  const int32_t length = input_->getLength();
  // A partial last block counts: 1025 bytes give (1025 + 511) / 512 = 3 blocks.
  blockCount_ = length > 0 ? (length + kBlockSize - 1) / kBlockSize : 0;
  inPage_.assign(static_cast<size_t>(blockCount_), 0);
  rewind();
}

ImportMultimate::~ImportMultimate() = default;

int ImportMultimate::getBookmark(WordMapEntry* entry) {
  if (entry) entry->clear();
  return -1;
}

// Besides checking block 0, this puts the reader at the start of page 1, which rewind relies on.
int ImportMultimate::checkHeader() {
  if (!input_) return -1;
  uint8_t header[kBlockSize] = {};
  input_->seek(0);
  input_->read(header, kBlockSize);
  if (header[510] != 1 || !idMatches(header, 404) || !idMatches(header, 412)) return -1;
  format_.reset();
  lineDrawing_ = false;
  page_ = 1;
  enterPage(1);
  return 0;
}

void ImportMultimate::rewind() {
  ImportText::rewind();
  checkHeader();
}

void ImportMultimate::enterBlock(int32_t block) {
  if (block >= 0 && block < blockCount_) inPage_[static_cast<size_t>(block)] = 1;
  input_->seek(block * kBlockSize);
  if (wordLinks_) {
    link_ = static_cast<uint16_t>(input_->readShort());
  } else {
    // The byte is signed, so 0xFF becomes -1, which nextBlock takes as the end of the chain. The
    // second byte is taken too, so that the text starts at offset 2 in both forms.
    link_ = static_cast<int8_t>(input_->getc());
    linkByte2_ = input_->getc();
  }
}

void ImportMultimate::enterPage(int page) {
  // The record of visited blocks starts afresh, so two pages may share a block while a chain
  // within one page cannot loop.
  std::fill(inPage_.begin(), inPage_.end(), 0);
  enterBlock(pageTable_[page - 1]);
}

void ImportMultimate::nextBlock() {
  // A chain goes on only to a block of the file not yet met in this page.
  if (link_ > 1 && link_ < blockCount_ && inPage_[static_cast<size_t>(link_)] == 0) {
    enterBlock(link_);
    return;
  }
  if (page_ >= pageCount_) {
    format_.putChar(26);
    return;
  }
  ++page_;
  format_.putChar(12);
  enterPage(page_);
}

int ImportMultimate::nextByte() {
  if (!input_) return -1;
  const int32_t p = input_->position();
  // A position on a block boundary means the current block is used up. Without the move, the link
  // bytes of the block that follows in the file would be read as text: block 2 ends at 1536, where
  // block 3 begins with its link.
  if (p > 0 && p % kBlockSize == 0) nextBlock();
  int c = input_->getc();
  if (c == 0) {
    nextBlock();
    c = input_->getc();
  }
  return c;
}

void ImportMultimate::readFormatLine() {
  int bytes[kMaxFormatLine];
  int n = 0;
  while (n < kMaxFormatLine) {
    const int b = nextByte();
    if (b < 0) break;
    bytes[n++] = b;
    if (b == 0xAE) break;
  }
  format_.resetDef();
  // Every byte read is examined, the closing 0xAE too.
  for (int p = 1; p <= n && p < kFormatColumns; p += 2) {
    // p counts columns from 1 and visits the odd ones, so bytes[0], bytes[2] and so on are
    // examined: '[' in bytes[4] sets the left margin to 5.
    const int b = bytes[p - 1];
    if (b == '[') {
      format_.setLeftMargin(p);
    } else if (b == 0xAF) {
      format_.addTabStop(p);
    } else if (b == 0xAE) {
      format_.setRightMargin(p + 1);
      break;
    }
  }
}

void ImportMultimate::readCode(int c) {
  switch (c) {
    case 0x09:
    case 0xAF: format_.putChar(9); break;
    case 0x1A: format_.indentToNextTab(); break;
    case 0x1D: format_.centreNext(); break;
    case 0x9E: nextByte(); break;
    case 0xAE:
      format_.clearIndents();
      format_.putChar(10);
      break;
    case 0xE0: format_.putChar(' '); break;
    case 0xFF: {
      const int x = nextByte();
      if (x == 3)
        lineDrawing_ = false;
      else if (x == '!' || x == '#')
        lineDrawing_ = true;
      break;
    }
    default: break;
  }
}

int ImportMultimate::readNextBlock() {
  if (!input_ || format_.isTextEnded()) return -1;
  format_.startLine();
  if (pageCount_ == 0) format_.putChar(26);  // no pages: the header is no text
  while (!format_.isLineEnded()) {
    int c = nextByte();
    // The end of input becomes 0, since a negative value would index outside CharTable.
    if (c < 0) c = 0;
    if (lineDrawing_) {
      if (c == 0xFF)
        readCode(c);
      else
        format_.putChar(c < 128 ? kLineDrawing[c & 63] : kHighLineDrawing);
      continue;
    }
    const int m = kChars.value[c];
    if (m == kFormatLine) {
      // The open line is ended first, so that the new margins and tab stops apply from the next
      // line on.
      format_.putChar(10);
      readFormatLine();
    } else if (m == kCode) {
      readCode(c);
    } else if (c == 0) {
      format_.putChar(26);
    } else if (m < 27) {
      format_.putEscaped(m);
    } else {
      format_.putChar(m);
    }
  }
  return format_.isTextEnded() ? -1 : 0;
}

ImportBase* makeMultimateImport(MakeViewerParams* params) { return makeImportOverSource<ImportMultimate>(params); }
