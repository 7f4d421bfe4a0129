#include "IMPORT/import_word_perfect6.h"

#include "API/viewer_records.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "IMPORT/wp_char_map.h"
#include "IMPORT/wp_prefix.h"
#include "IO/io_file.h"

ImportWordPerfect6::ImportWordPerfect6(InputBuffer* input) : ImportText(input, kTypeName, kTypeId, 0) {
  if (input_) {
    uint8_t bytes[WPPrefix::kSize] = {};
    input_->seek(0);
    if (input_->read(bytes, sizeof bytes) == static_cast<int32_t>(sizeof bytes)) {
      const WPPrefix prefix(bytes);
      encrypted_ = prefix.isWordPerfect() && prefix.major == 2 && prefix.isEncrypted();
    }
  }
  reader_.attach(input_);
  reset();
}

ImportWordPerfect6::~ImportWordPerfect6() = default;

void ImportWordPerfect6::reset() {
  reader_.softReset();
  pushed_.clear();
  format_.reset();
  format_.setLeftMargin(10);
  format_.setRightMargin(80);
}

int ImportWordPerfect6::checkHeader() {
  if (encrypted_) return 0;  // reported by the first read
  return input_ && reader_.version() / 10 == 6 ? 0 : -1;
}

void ImportWordPerfect6::rewind() {
  ImportText::rewind();
  reset();
  reader_.restart();
}

int32_t ImportWordPerfect6::getProgress() { return input_ ? reader_.progress() : 1; }

int ImportWordPerfect6::getBookmark(WordMapEntry* entry) {
  const int r = ImportText::getBookmark(entry);
  if (reader_.inSubDocument() || reader_.inSummary() || reader_.hasPushedBack()) return -1;
  return r;
}

void ImportWordPerfect6::gotoBookmark(WordMapEntry* entry) {
  ImportText::gotoBookmark(entry);
  reader_.seekTo(static_cast<int32_t>(entry->inputOffset));
}

int ImportWordPerfect6::readNextBlock() {
  if (encrypted_) throw ImportFileException(input_ ? input_->getName() : "", kWPEncryptedMessage);
  format_.startLine();
  if (reader_.isAtEnd()) {
    format_.putChar(26);
    return -1;
  }
  WordMapEntry mark;
  if (getBookmark(&mark) == 0) addWordMapEntry(mark, false);
  int last = 0;
  while (!format_.isLineEnded() && !reader_.isAtEnd()) {
    last = reader_.nextValue();
    if (reader_.isFunction()) {
      function(last);
    } else if (last != 0) {
      format_.putChar(last);
    }
  }
  if (reader_.isAtEnd()) format_.putChar(26);
  if (last == 10 && !reader_.isFunction()) format_.clearIndents();
  return format_.isTextEnded() ? -1 : 0;
}

void ImportWordPerfect6::function(int id) {
  switch (id) {
    case WP6Reader::kExtended: {
      const int c = wpCharMap().lookup(reader_.characterSet(), reader_.character());
      if (c == 0)
        format_.putChar('?');
      else if (c < 27)
        format_.putEscaped(c);
      else
        format_.putChar(c);
      break;
    }
    case 0xF208: format_.putChar(14); break;
    case 0xF20C: format_.putChar(7); break;
    case 0xF20E: format_.putChar(8); break;
    case 0xF308: format_.putChar(16); break;
    case 0xF30C: format_.putChar(15); break;
    case 0xF30E: format_.putChar(17); break;
    case WP6Reader::kLeftMargin: format_.setLeftMargin(reader_.leftMargin() / 120); break;
    case WP6Reader::kTabSet:
      format_.clearTabStops();
      for (size_t i = 0; i < reader_.tabStops().size() && i < TextFormatDef::kMaxTabStops; ++i)
        format_.addTabStop(reader_.tabStops()[i] / 120);
      break;
    case WP6Reader::kJustification: {
      const int j = reader_.justification();
      format_.setAlignment(j == 2 ? TextFormatDef::kCentre : j == 3 ? TextFormatDef::kRight : TextFormatDef::kLeft);
      break;
    }
    case WP6Reader::kTabGroup:
      switch (reader_.tabKind()) {
        case 0: format_.putChar(9); break;
        case 1: format_.indentToNextTab(); break;
        case 2:
          format_.indentToNextTab();
          format_.rightIndentToPrevTab();
          break;
        case 3:
          format_.putChar(13);
          format_.centreNext();
          break;
        case 4:
          format_.putChar(13);
          format_.rightAlignNext();
          break;
        default: format_.putChar(13); break;
      }
      break;
    case 0xDA0E:
    case 0xDA10:
      while (!reader_.isAtEnd()) {
        const int v = reader_.nextValue();
        if (reader_.isFunction() ? v == id + 1 : v == 10) break;
      }
      break;
    default: break;
  }
}

uint16_t recognizeWordPerfect6(lxhInputSource* source) { return recognizeWPPrefix(source, 0, 2); }
uint16_t recognizeEmbeddedWordPerfect6(lxhInputSource* source) { return recognizeWPPrefix(source, 4, 2); }

ImportBase* makeWordPerfect6Import(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  return new ImportWordPerfect6(new InputFromISource(params->source));
}

ImportBase* makeEmbeddedWordPerfect6Import(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  lxhInputSourceReader reader(*params->source);
  uint8_t head[4] = {};
  reader.seek(0);
  if (reader.read(head, 4) != 4) return nullptr;
  const int64_t length =
      static_cast<int64_t>(head[0] | (head[1] << 8) | (head[2] << 16)) | (static_cast<int64_t>(head[3]) << 24);
  // A stated length beyond the stream is damage, not a shorter document.
  if (length < WPPrefix::kSize || length > reader.reach() - 4) return nullptr;
  return new ImportWordPerfect6(new InputFromISourceSegment(params->source, 4, static_cast<int32_t>(length)));
}
