/*
 * Turns the bytes of a WordPerfect 4.2 document into text, one line per call of readNextBlock. A
 * byte outside 0x20-0x7F is looked up in a table whose value says whether it yields a character,
 * is dropped or opens a function to consume. Brackets for notes are pushed back and read ahead of
 * the input, and the code of an open note is kept between calls because a note can span lines.
 */
#include "IMPORT/import_wp42.h"

#include <cstring>

#include "API/viewer_records.h"
#include "IMPORT/input_from_isource.h"
#include "IO/io_file.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr int kPaired = -1;

// Value of each byte below 0x20 and from 0x80: a layout code or character
// (above 0), 0 for nothing, kPaired, or minus a fixed function's length.
struct ByteTable {
  int value[256];
  ByteTable() {
    for (int b = 0; b < 256; ++b) value[b] = 0;
    // Identity values go in first and the lines below overwrite some of them, so 0x0D ends up as
    // 10, a line end like 0x0A.
    for (int b = 0; b < 0x20; ++b) value[b] = b;
    value[0x0B] = value[0x0C] = 12;
    value[0x0D] = 10;
    value[0x8C] = 10;
    value[0xA0] = 32;
    for (int b = 0xA9; b <= 0xAE; ++b) value[b] = '-';
    value[0xFF] = '!';
    struct Fixed {
      int code, length;
    };
    // No length may be 1, which would be stored as -1 and taken for kPaired, nor exceed 161: the
    // code plus the 160-byte buffer in readNextBlock.
    const Fixed fixed[] = {
        {0xC0, 6},  {0xC1, 4},  {0xC2, 3},   {0xC3, 5},   {0xC4, 5},   {0xC5, 6},  {0xC6, 4}, {0xC7, 6},  {0xC8, 8},
        {0xC9, 42}, {0xCA, 3},  {0xCB, 6},   {0xCC, 4},   {0xCD, 3},   {0xCE, 4},  {0xCF, 3}, {0xD0, 6},  {0xD3, 4},
        {0xD4, 4},  {0xD5, 4},  {0xD6, 6},   {0xD8, 4},   {0xD9, 4},   {0xDA, 4},  {0xDB, 4}, {0xDD, 24}, {0xDE, 4},
        {0xE0, 4},  {0xE1, 3},  {0xE3, 150}, {0xE4, 6},   {0xE5, 23},  {0xE6, 11}, {0xE8, 3}, {0xEB, 32}, {0xEC, 4},
        {0xEE, 44}, {0xEF, 18}, {0xF0, 6},   {0xF1, 106}, {0xF3, 100}, {0xF4, 4},  {0xF6, 5}};
    for (const Fixed& f : fixed) value[f.code] = -f.length;
    for (int b : {0xD1, 0xD2, 0xD7, 0xDC, 0xDF, 0xE2, 0xE7, 0xE9, 0xEA, 0xED, 0xF2, 0xF5, 0xF7, 0xF8})
      value[b] = kPaired;
  }
};
const ByteTable kBytes;

}  // namespace

ImportWP42::ImportWP42(InputBuffer* input) : ImportText(input, kTypeName, kTypeId, kPushBackSize) {}

ImportWP42::~ImportWP42() = default;

void ImportWP42::rewind() {
  ImportText::rewind();
  note_ = 0;
}

void ImportWP42::skipPast(int b) {
  while (!input_->isAtEnd()) {
    const int c = input_->getc();
    if (c == b && !input_->isAtEnd()) return;
  }
}

int ImportWP42::readNextBlock() {
  // Pushed-back text must still come out once the input is used up, such as the bracket closing a
  // note that ends the document.
  if (!input_ || (input_->isAtEnd() && !hasPushedBack())) return -1;
  format_.startLine();
  while (!format_.isLineEnded()) {
    const bool pushed = hasPushedBack();
    int b = nextByte();
    if (b < 0) b = 0;
    if (b >= 0x20 && b <= 0x7F) {
      format_.putChar(b);
      continue;
    }
    if (b == 0 && !pushed && input_->isAtEnd()) {
      format_.putChar(0);
      continue;
    }
    const int m = kBytes.value[b];
    if (m >= 27) {
      format_.putChar(m);
    } else if (m == 9 || m == 10 || m == 12 || m == 13) {
      format_.putChar(m);
    } else if (m >= 2) {
      format_.putEscaped(m);
    } else if (m == 1 || m == kPaired) {
      // A note closes with the same code that opens it, so the open note is tested first;
      // otherwise its end would start another note.
      if (note_ != 0 && b == note_) {
        pushText("]\n");
        note_ = 0;
      } else if (b == 0xE2) {
        skipPast(0xFF);
        input_->skip(2);
        pushText("\n[Footnote: ");
        note_ = 0xE2;
      } else if (b == 0xF2) {
        input_->skip(4);
        pushText("\n[Comment: ");
        note_ = 0xF2;
      } else {
        skipPast(b);
      }
    } else if (m <= -2) {
      uint8_t data[160];
      // The code byte is already read: 0xC3 is stored as -5, so 4 bytes remain. Zeroing the buffer
      // keeps data[0] defined when the read falls short.
      const int n = -m - 1;
      std::memset(data, 0, sizeof data);
      input_->read(data, n);
      if (b == 0xC3 || b == 0xC4 || b == 0xCC || b == 0xE0) {
        format_.putChar(9);
      } else if (b == 0xE1) {
        if (data[0] < 27)
          format_.putEscaped(data[0]);
        else
          format_.putChar(static_cast<uint8_t>(oemToAnsiChar(static_cast<char>(data[0]))));
      }
    }
  }
  return format_.isTextEnded() ? -1 : 0;
}

ImportBase* makeWP42Import(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  return new ImportWP42(new InputFromISource(params->source));
}
