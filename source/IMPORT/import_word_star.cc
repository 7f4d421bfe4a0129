#include "IMPORT/import_word_star.h"

#include <cctype>
#include <cstdlib>

#include "IMPORT/input_from_isource.h"
#include "IO/io_file.h"
#include "OBJECTS/name_value_table.h"
#include "OBJECTS/xstring.h"

namespace {

enum DotCommand { kLeftMargin = 1, kRightMargin = 2, kRuler = 3, kTabs = 4, kCentre = 5, kPage = 6 };

const NameValuePair kDotPairs[] = {{"LM", kLeftMargin}, {"RM", kRightMargin}, {"RR", kRuler}, {"TB", kTabs},
                                   {"OC", kCentre},     {"PA", kPage},        {"", 0}};

const NameValueTable& dotCommands() {
  static const NameValueTable table(kDotPairs);
  return table;
}

// The integer at the first digit, or at a '-' before one; 0 without any.
int32_t numberIn(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    const bool minus =
        text[i] == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0;
    if (digit || minus) return static_cast<int32_t>(std::strtol(text.c_str() + i, nullptr, 10));
  }
  return 0;
}

// A byte of the OEM code page as the engine's text.
void putOem(TextFormat& format, int c) {
  const int a = static_cast<uint8_t>(oemToAnsiChar(static_cast<char>(c)));
  if (isLayoutCode(a))
    format.putEscaped(a);
  else
    format.putChar(a);
}

constexpr int kFunction = 0x1D;
constexpr int kNoteBytes = 5;  // before and after a note's text

}  // namespace

// ---- ImportWordStar

ImportWordStar::ImportWordStar(InputBuffer* input) : ImportText(input, kTypeName, kTypeId, kPushBackSize) {}

ImportWordStar::~ImportWordStar() = default;

int ImportWordStar::checkHeader() {
  if (!input_) return 0;
  input_->seek(0);
  uint8_t head[4] = {};
  input_->read(head, 4);
  oldFormat_ = !(head[0] == kFunction && head[1] == 0x7D && head[2] == 0 && head[3] == 0);
  input_->seek(0);
  return 0;
}

void ImportWordStar::rewind() {
  ImportText::rewind();
  noteEnd_ = 0;
  columnMoved_ = false;
  checkHeader();
}

void ImportWordStar::skipBytes(int32_t n) {
  if (n > 0) input_->skip(n);
}

void ImportWordStar::putBlanks(int n) {
  for (int i = 0; i < n && !format_.isLineEnded(); ++i) format_.putChar(' ');
}

void ImportWordStar::readFunction() {
  const int low = nextByte(), high = nextByte();
  const int32_t length = static_cast<int16_t>((low & 0xFF) | ((high & 0xFF) << 8));
  const int type = nextByte();
  if (type == 0) {
    skipBytes(124);
  } else if ((type == 3 || type == 4) && noteEnd_ == 0) {
    pushText(type == 3 ? "\n[Footnote: \n" : "\n[Endnote: \n");
    noteEnd_ = input_->position() + length - kNoteBytes;
    skipBytes(kNoteBytes);
  } else if (type == 9) {
    uint8_t data[10] = {};
    for (uint8_t& b : data) b = static_cast<uint8_t>(nextByte());
    if (data[4] == 160) {
      format_.putChar(' ');
    } else if (!columnMoved_ && format_.line().length == 0) {
      format_.moveToColumn(data[5]);
    } else {
      putBlanks(data[5]);
    }
    if (data[4] != 160) columnMoved_ = true;
  } else {
    skipBytes(length - 1);
  }
}

void ImportWordStar::readDotCommand() {
  std::string line;
  while (static_cast<int>(line.size()) < kMaxDotLine) {
    const int c = nextByte();
    if (c < 0) break;
    if ((c & 0x7F) == 10) break;
    if (c == kFunction || c == 0) {
      pushBack(c);  // read again: a function, or the end of the text
      break;
    }
    line += static_cast<char>(c & 0x7F);
  }
  while (!line.empty() && line.back() == '\r') line.pop_back();
  if (oldFormat_ || line.size() < 2) return;
  const std::string rest = line.substr(2);
  switch (dotCommands().lookup(line.substr(0, 2).c_str())) {
    case kLeftMargin: format_.setLeftMargin(numberIn(line)); break;
    case kRightMargin: format_.setRightMargin(numberIn(line) + 1); break;
    case kRuler:
      format_.clearTabStops();
      for (size_t k = 0; k < rest.size(); ++k) {
        const int32_t i = static_cast<int32_t>(k) + 1;  // columns count from 1
        if (rest[k] == '!')
          format_.addTabStop(i - 1);
        else if (rest[k] == 'L')
          format_.setLeftMargin(i - 1);
        else if (rest[k] == 'R')
          format_.setRightMargin(i + 1);
      }
      break;
    case kTabs: {
      format_.clearTabStops();
      size_t k = 0;
      while (k < rest.size()) {
        while (k < rest.size() && rest[k] == ' ') ++k;
        const size_t start = k;
        while (k < rest.size() && rest[k] != ' ') ++k;
        if (k > start) format_.addTabStop(std::atoi(rest.substr(start, k - start).c_str()));
      }
      break;
    }
    case kCentre:
      format_.setAlignment(format_.getAlignment() != TextFormatDef::kCentre ? TextFormatDef::kCentre
                                                                            : TextFormatDef::kLeft);
      break;
    case kPage: format_.putChar(12); break;
    default: break;
  }
}

int ImportWordStar::readNextBlock() {
  if (!input_ || format_.isTextEnded()) return -1;
  format_.startLine();
  columnMoved_ = false;
  while (!format_.isLineEnded()) {
    // Pushed-back text is read before the input moves on.
    if (noteEnd_ != 0 && !hasPushedBack() && input_->position() == noteEnd_) {
      noteEnd_ = 0;
      format_.putChar(']');
      format_.putChar(10);
      skipBytes(kNoteBytes);
      continue;
    }
    const int c = nextByte();
    const int v = c < 0 ? 0 : c & 0x7F;
    const bool soft = c >= 0 && (c & 0x80) != 0;
    if (v > 31) {
      if (v == '.' && format_.line().length == 0)
        readDotCommand();
      else
        format_.putChar(v);
      continue;
    }
    switch (v) {
      case 0:
      case 26: format_.putChar(26); break;
      case 9: format_.putChar(9); break;
      case 10: format_.putChar(soft ? 12 : 10); break;
      case 12: format_.putChar(12); break;
      case 13:
        if (soft) {
          nextByte();
          format_.putChar(' ');
        }
        break;
      case 27: {
        const int x = nextByte();
        if (x >= 32) {
          putOem(format_, x);
        } else {
          format_.putEscaped(x < 0 ? 0 : x);
          nextByte();
        }
        break;
      }
      case kFunction: readFunction(); break;
      default: break;
    }
  }
  return format_.isTextEnded() ? -1 : 0;
}

// ---- ImportWS2000

ImportWS2000::ImportWS2000(InputBuffer* input) : ImportText(input, kTypeName, kTypeId, kPushBackSize) {
  checkHeader();
  footnoteOpen_ = false;
}

ImportWS2000::~ImportWS2000() = default;

std::string ImportWS2000::readCodeData(int c) {
  std::string data;
  int previous = c;
  for (;;) {
    const int b = nextByte();
    if (b <= 0) break;
    if (b == 0x7F && previous == c) break;
    if (static_cast<int>(data.size()) < kMaxCodeData) data += static_cast<char>(b);
    previous = b;
  }
  return data;
}

int ImportWS2000::checkHeader() {
  if (!input_) return -1;
  input_->seek(0);
  if (input_->getc() != 0x7F || input_->getc() != 0x20) return -1;
  return readCodeData(0x20).compare(0, 7, "WS2000\xFF", 7) == 0 ? 0 : -1;
}

void ImportWS2000::rewind() {
  ImportText::rewind();
  footnoteOpen_ = false;
  checkHeader();
}

void ImportWS2000::readRuler() {
  uint8_t ruler[kRulerSize] = {};
  input_->read(ruler, kRulerSize);
  input_->skip(2);
  format_.resetDef();
  format_.setLeftMargin(ruler[64]);
  format_.setRightMargin(ruler[65] + 1);
  format_.clearTabStops();
  for (int i = 67; i < kRulerSize; i += 2)
    if (ruler[i] != 0) format_.addTabStop(ruler[i]);
}

void ImportWS2000::readCode() {
  const int c = input_->getc();
  if (c == '[') {
    readRuler();
    return;
  }
  readCodeData(c);
  switch (c) {
    case 1: format_.putChar(26); break;
    case 3: format_.putChar(13); break;
    case 19: format_.centreNext(); break;
    case 20: format_.indentToNextTab(); break;
    case 21:
      format_.indentToNextTab();
      format_.rightIndentToPrevTab();
      break;
    case 22: format_.firstIndentToPrevTab(); break;
    case 23: format_.rightIndentToPrevTab(); break;
    case 26:
      pushText(footnoteOpen_ ? "]\n" : "\n[Footnote: ");
      footnoteOpen_ = !footnoteOpen_;
      break;
    case 71:
    case 72: format_.putChar(12); break;
    default: break;
  }
}

int ImportWS2000::readNextBlock() {
  if (!input_ || format_.isTextEnded()) return -1;
  format_.startLine();
  while (!format_.isLineEnded()) {
    int b = nextByte();
    if (b < 0) b = 0;
    if (b >= 32 && b <= 126) {
      format_.putChar(b);
    } else if (b == 0) {
      format_.putChar(26);
    } else if (b == 9) {
      format_.putChar(9);
    } else if (b == 10 || b == 13) {
      format_.putChar(10);
    } else if (b == 0x7F) {
      readCode();
    } else if (b < 27) {
      format_.putEscaped(b);
    } else {
      putOem(format_, b);
    }
  }
  return format_.isTextEnded() ? -1 : 0;
}

// ---- registrations

ImportBase* makeWordStarImport(MakeViewerParams* params) { return makeImportOverSource<ImportWordStar>(params); }
ImportBase* makeWS2000Import(MakeViewerParams* params) { return makeImportOverSource<ImportWS2000>(params); }
