#include "IMPORT/plain_text_import.h"

#include "API/viewer_records.h"
#include "IMPORT/input_from_isource.h"
#include "IO/io_file.h"
#include "OBJECTS/xstring.h"

namespace {

// Hands one character to the layout: NUL is a blank until the text's end,
// tab, line feed, form feed and carriage return lay out, other codes below 28
// are escaped unless the viewer passes layout commands through.
void putTextChar(TextFormat& format, int c, bool atEnd, bool passCommands) {
  if (c == 0) {
    format.putChar(atEnd ? 0 : ' ');
  } else if (c < 28 && !passCommands && c != 9 && c != 10 && c != 12 && c != 13) {
    format.putEscaped(c);
  } else {
    format.putChar(c);
  }
}

}  // namespace

ImportAscii::ImportAscii(InputBuffer* input) : ImportText(input, "Ascii", 203, 0) {}
ImportAscii::~ImportAscii() = default;

bool ImportAscii::textEndedInBlock() { return format_.isTextEnded(); }

int ImportAscii::readNextBlock() {
  if (!input_ || format_.isTextEnded()) return -1;
  offerWordMapEntry();
  format_.startLine();
  while (!format_.isLineEnded()) {
    int c = nextByte();
    const bool end = c <= 0 && input_->isAtEnd();
    c = static_cast<uint8_t>(oemToAnsiChar(static_cast<char>(c)));
    if (translate_) c = translateChar(c);
    putTextChar(format_, c, end, false);
  }
  return format_.isTextEnded() ? -1 : 0;
}

void ImportAscii::rewind() {
  ImportText::rewind();
}

ImportAnsi::ImportAnsi(InputBuffer* input) : ImportAscii(input) {}
ImportAnsi::~ImportAnsi() = default;

int ImportAnsi::readNextBlock() {
  if (!input_ || format_.isTextEnded()) return -1;
  offerWordMapEntry();
  format_.startLine();
  while (!format_.isLineEnded()) {
    if (pushed_.empty() && !translate_ && input_->remaining() > 0) {
      // A run of plain text straight from the input's buffer.
      const int taken = format_.putPlain(input_->peek(), input_->remaining());
      input_->advance(taken);
      if (taken > 0) continue;
    }
    const bool more = input_->position() < input_->getLength();
    int c = nextByte();
    if (translate_) c = translateChar(c);
    if (c == 0) {
      format_.putChar(more ? ' ' : 0);
    } else if (c == 9 || c == 10 || c == 12 || c == 13) {
      format_.putChar(c);
    } else if (c < 27) {
      format_.putEscaped(c);
    } else {
      format_.putChar(c);
    }
  }
  return format_.isTextEnded() ? -1 : 0;
}

ImportFiltered::ImportFiltered(InputBuffer* input) : ImportAscii(input), filter_(input) {}
ImportFiltered::~ImportFiltered() = default;

int ImportFiltered::getBookmark(WordMapEntry* entry) {
  const int r = ImportText::getBookmark(entry);
  entry->inputOffset = static_cast<uint32_t>(filter_.position());
  return r;
}

void ImportFiltered::gotoBookmark(WordMapEntry* entry) {
  ImportText::gotoBookmark(entry);
  filter_.reset();
  if (input_) input_->seek(static_cast<int32_t>(entry->inputOffset));
}

int ImportFiltered::readNextBlock() {
  if (!input_ || format_.isTextEnded()) return -1;
  offerWordMapEntry();
  format_.startLine();
  const bool commands = info_.viewerFlagsMark != 0;
  while (!format_.isLineEnded()) {
    int c = filter_.next();
    if (translate_) c = translateChar(c);
    putTextChar(format_, c, filter_.isAtEnd(), commands);
  }
  return format_.isTextEnded() ? -1 : 0;
}

void ImportFiltered::rewind() {
  ImportText::rewind();
  filter_.reset();
  if (input_) input_->seek(0);
}

ImportBase* makeBinarySkippedImport(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  return new ImportAnsi(new InputFromISource(params->source));
}

ImportBase* makeBinaryFilteredImport(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  return new ImportFiltered(new InputFromISource(params->source));
}
