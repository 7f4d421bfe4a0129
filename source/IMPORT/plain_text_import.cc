/*
 * Lays text out line by line: each readNextBlock call feeds characters to the inherited format_
 * until that reports a line end. The three importers differ in where a character comes from:
 * nextByte with an OEM mapping, a decoder with its own store of decoded text, or a binary filter.
 * The decoder and the filter hold state beside the input's position, so bookmarks, jumps and
 * rewinds have to save or clear that state too. A 0 passed on at the end of the input is what ends
 * the text.
 */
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
    // The end is judged on the raw value, before the mapping; isAtEnd tells a NUL inside the text
    // from the end of it.
    const bool end = c <= 0 && input_->isAtEnd();
    // Byte 0x82 maps to 0xE9. Without the cast back to uint8_t it would be negative where char is
    // signed, and putTextChar would escape it as a code below 28.
    c = static_cast<uint8_t>(oemToAnsiChar(static_cast<char>(c)));
    if (translate_) c = translateChar(c);
    putTextChar(format_, c, end, false);
  }
  // -1 comes with the block that reached the end, not one call later, so the caller fetches this
  // block too before it stops.
  return format_.isTextEnded() ? -1 : 0;
}

void ImportAscii::rewind() { ImportText::rewind(); }

ImportAnsi::ImportAnsi(InputBuffer* input) : ImportAscii(input) {}
ImportAnsi::~ImportAnsi() = default;

int ImportAnsi::getBookmark(WordMapEntry* entry) {
  const int r = ImportText::getBookmark(entry);
  // The input is already past the whole decoded run, so its own position would skip text. With 50
  // one-byte characters decoded from 100 and 10 of them laid out, the input stands at 150 and the
  // bookmark has to say 110.
  if (next_ < text_.size())
    entry->inputOffset = static_cast<uint32_t>(at_[next_]);
  else
    entry->inputOffset -= static_cast<uint32_t>(decoder_.heldBytes());
  entry->reserved[4] = decoder_.mode();  // where the "Ansi" viewer's positions keep it too
  return r;
}

void ImportAnsi::gotoBookmark(WordMapEntry* entry) {
  ImportText::gotoBookmark(entry);
  text_.clear();
  next_ = 0;
  decoder_.restart(entry->inputOffset);
  // A mode that the decoder still has after the restart is kept; the bookmark's fills in only for
  // an undecided one.
  if (decoder_.mode() == AnsiTextDecoder::kUndecided) decoder_.setMode(entry->reserved[4]);
}

void ImportAnsi::rewind() {
  ImportAscii::rewind();
  // at_ may keep its old entries: it is read only while next_ is below text_.size(), and
  // decodeMore fills both together.
  text_.clear();
  next_ = 0;
  decoder_.restart(0);
}

bool ImportAnsi::decodeMore() {
  text_.clear();
  at_.clear();
  next_ = 0;
  // One round can yield no character, when the decoder holds back all it was given as the start of
  // a longer sequence.
  while (text_.empty()) {
    // Taken before getc below can move the position, so that it is the position of the first byte
    // decoded in either case.
    const int32_t start = input_->position();
    uint8_t first;
    const uint8_t* bytes = input_->peek();
    int32_t n = input_->remaining();
    if (n == 0) {
      // getc fills the buffer; that byte goes first, on its own.
      first = static_cast<uint8_t>(input_->getc());
      if (input_->isAtEnd()) return false;
      bytes = &first;
      n = 1;
    }
    // Bytes held from the round before may come out now as well: 1 new byte with 2 held needs room
    // for 3.
    const size_t room = static_cast<size_t>(n + decoder_.heldBytes());
    text_.resize(room);
    at_.resize(room);
    const int32_t got = decoder_.decode(bytes, n, text_.data(), at_.data());
    text_.resize(static_cast<size_t>(got));
    at_.resize(static_cast<size_t>(got));
    // decode counts from the first byte of this round; bookmarks need positions in the input.
    for (int32_t& at : at_) at += start;
    // The byte from getc is already consumed, a peeked run is not.
    if (bytes != &first) input_->advance(n);
  }
  return true;
}

int ImportAnsi::readNextBlock() {
  if (!input_ || format_.isTextEnded()) return -1;
  offerWordMapEntry();
  format_.startLine();
  while (!format_.isLineEnded()) {
    // putPlain takes characters past pushed_ and translateChar, so runs are used only when neither
    // has work to do.
    if (pushed_.empty() && !translate_) {
      // A run of plain text at once: decoded, or straight from the input's
      // buffer when bytes pass as they are.
      int taken = 0;
      if (next_ < text_.size()) {
        taken = format_.putPlain(text_.data() + next_, static_cast<int>(text_.size() - next_));
        next_ += static_cast<size_t>(taken);
      } else if (decoder_.passesBytes() && input_->remaining() > 0) {
        taken = format_.putPlain(input_->peek(), input_->remaining());
        input_->advance(taken);
      }
      // Back to the loop test, as the run may have filled the line. When nothing was taken, the
      // next character is handled singly below.
      if (taken > 0) continue;
    }
    bool more;
    int c;
    if (pushed_.empty() && (next_ < text_.size() || (!decoder_.passesBytes() && decodeMore()))) {
      more = true;
      c = text_[next_++];
    } else {
      // Asked before nextByte moves on: a NUL as the very last byte still finds the position below
      // the length and becomes a blank, and only the read after it ends the text.
      more = input_->position() < input_->getLength();
      c = nextByte();
    }
    if (translate_) c = translateChar(c);
    if (c == 0) {
      format_.putChar(more ? ' ' : 0);
    } else if (c == 9 || c == 10 || c == 12 || c == 13) {
      format_.putChar(c);
    } else if (c < 27) {
      // Escape, 27, goes to putChar as it is, while putTextChar escapes it.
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
  // Replaces the offset stored by the base class with the filter's own position, which
  // gotoBookmark seeks to after resetting the filter.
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
  // A null result means that there is nothing to import. Otherwise the importer takes over the
  // input made for it.
  if (!params || !params->source) return nullptr;
  return new ImportAnsi(new InputFromISource(params->source));
}

ImportBase* makeBinaryFilteredImport(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  return new ImportFiltered(new InputFromISource(params->source));
}
