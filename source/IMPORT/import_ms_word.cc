/*
 * Reads the text of Word for DOS, Write and Works documents as lines. checkHeader has to succeed
 * before reading: it chooses the character table and narrows the input to the text range, and
 * rewind runs it again. readNextBlock then sends bytes through table_ into format_, while
 * readField takes fields out of the stream and pushes back the result of a form text field. The
 * Works class replaces the header check alone and shares the rest.
 */
#include "IMPORT/import_ms_word.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "API/viewer_records.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "IO/io_file.h"
#include "OBJECTS/le_coding.h"
#include "platform/char_maps.h"

namespace {

constexpr char kFormText[] = " FORMTEXTO ";

// The u16 at 96 of a document with the Word for DOS and Write signature,
// or -1 when the header is short.
int32_t textKind(lxhInputSource* source) {
  if (!source) return -1;
  lxhInputSourceReader reader(*source);
  uint8_t header[ImportMSWord::kHeaderSize];
  if (reader.seek(0) < 0 || reader.read(header, sizeof header) != static_cast<int32_t>(sizeof header)) return -1;
  return lx::getU16(header + 96);
}

}  // namespace

// The length is taken before checkHeader narrows the input, so later header checks still measure
// against the whole file.
ImportMSWord::ImportMSWord(InputBuffer* input)
    : ImportText(input, kTypeName, kTypeId, kPushBackSize), fileLength_(input ? input->getLength() : 0) {}

ImportMSWord::~ImportMSWord() = default;

void ImportMSWord::buildTable(bool windows) {
  windows_ = windows;
  for (int c = 0; c < 256; ++c) table_[c] = static_cast<uint8_t>(c);
  if (!windows) {
    char text[256];
    for (int c = 0; c < 256; ++c) text[c] = static_cast<char>(c);
    lx::oemToCharBuff(text, text, sizeof text);
    std::memcpy(table_, text, sizeof table_);
  }
  // Set after the OEM conversion so that these entries hold for both kinds of text; byte 15, for
  // example, comes out as a hyphen.
  table_[7] = table_[255] = ' ';
  table_[11] = table_[13] = table_[14] = '\n';
  table_[15] = table_[31] = table_[196] = '-';
  table_[146] = '\'';
}

int ImportMSWord::checkHeader() {
  format_.reset();
  if (!input_) return -1;
  uint8_t header[kHeaderSize] = {};
  input_->seek(0);
  if (input_->read(header, kHeaderSize) != kHeaderSize) return -1;
  // Capped because a value such as 0xFFFFFFFF would turn negative in the signed end_.
  end_ = static_cast<int32_t>(std::min<uint32_t>(lx::getU32(header + 14), INT32_MAX));
  start_ = kTextStart;
  buildTable(lx::getU16(header + 96) != 0);
  if (lx::getU16(header + 2) != 0 || lx::getU16(header + 4) != 0xAB00 || end_ <= kTextStart || end_ > fileLength_)
    return -1;
  format_.reset();
  // From here on the input ends where the text ends, not where the file does.
  input_->setLength(std::min(end_, fileLength_));
  input_->seek(start_);
  return 0;
}

void ImportMSWord::rewind() {
  ImportText::rewind();
  checkHeader();
}

// The caller has consumed the opening code 19, so level starts at 1; nested fields raise it and
// code 21 lowers it. A field that does not begin with kFormText vanishes from the text.
void ImportMSWord::readField() {
  std::string collected;
  int level = 1;
  while (level > 0 && !input_->isAtEnd()) {
    const int c = input_->getc();
    if (input_->isAtEnd()) break;
    if (c == 19) ++level;
    if (c == 21) --level;
    collected.push_back(static_cast<char>(table_[c]));
  }
  if (collected.compare(0, sizeof kFormText - 1, kFormText) != 0) return;
  const size_t separator = collected.find('\x14');
  const size_t close = collected.find('\x15');
  if (separator == std::string::npos || close == std::string::npos || close < separator) return;
  const size_t n = std::min<size_t>(close - separator - 1, kPushBackSize - pushed_.size());
  // Pushed in reverse so that they are read forwards. With " FORMTEXTO " and the result "Bob", the
  // separator is at 11 and the close at 15, so n is 3 and b, o, B are pushed.
  for (size_t i = n; i-- > 0;) pushBack(static_cast<uint8_t>(collected[separator + 1 + i]));
}

int ImportMSWord::readNextBlock() {
  if (!input_) return -1;
  format_.startLine();
  if (format_.isLineEnded()) return format_.isTextEnded() ? -1 : 0;
  while (!format_.isLineEnded()) {
    // readField has already mapped these bytes, so they skip table_ here.
    if (hasPushedBack()) {
      format_.putChar(nextByte());
      continue;
    }
    const int c = input_->getc();
    if (c >= 27) {
      format_.putChar(table_[c]);
    } else if (c == 13) {
      // Code 13 ends the line and code 10 is dropped, so a CR LF pair gives one line end.
      format_.putChar(10);
    } else if (c == 10) {
    } else if (c == 9 || c == 12) {
      format_.putChar(c);
    } else if (c == 0 && input_->isAtEnd()) {
      // The input's end is turned into code 26 for the layout; a 0 inside the text goes on to the
      // table instead.
      format_.putChar(26);
    } else if (c == 19) {
      readField();
    } else if (table_[c] < 27) {
      format_.putEscaped(table_[c]);
    } else {
      format_.putChar(table_[c]);
    }
  }
  return format_.isTextEnded() ? -1 : 0;
}

ImportMSWorks::ImportMSWorks(InputBuffer* input) : ImportMSWord(input) {}

// The text range comes from offsets 34 and 38. The comparison with the file length is unsigned and
// comes before the casts, so both values fit the signed fields.
int ImportMSWorks::checkHeader() {
  if (!input_) return -1;
  uint8_t header[42] = {};
  input_->seek(0);
  const bool complete = input_->read(header, sizeof header) == static_cast<int32_t>(sizeof header);
  buildTable(header[0] == 6);
  format_.reset();
  const uint32_t start = lx::getU32(header + 34), end = lx::getU32(header + 38);
  if (!complete || end < start || end > static_cast<uint32_t>(fileLength_) || start < kTextStart) return -1;
  start_ = static_cast<int32_t>(start);
  end_ = static_cast<int32_t>(end);
  input_->setLength(end_);
  input_->seek(start_);
  return 0;
}

// A value of 0 at offset 96 is claimed here and a positive one by recognizeMSWrite; a short header
// gives -1, which neither claims.
uint16_t recognizeMSWordForDos(lxhInputSource* source) { return textKind(source) == 0 ? 100 : 0; }

uint16_t recognizeMSWrite(lxhInputSource* source) { return textKind(source) > 0 ? 100 : 0; }

// The header is not examined here, so a returned importer still needs its checkHeader call.
ImportBase* makeMSWordImport(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  return new (std::nothrow) ImportMSWord(new InputFromISource(params->source));
}

ImportBase* makeMSWorksImport(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  return new (std::nothrow) ImportMSWorks(new InputFromISource(params->source));
}
