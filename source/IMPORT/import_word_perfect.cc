#include "IMPORT/import_word_perfect.h"

#include <cstdio>
#include <cstring>

#include "API/viewer_records.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/text_link.h"
#include "IMPORT/wp_char_map.h"
#include "IMPORT/wp_prefix.h"
#include "IO/io_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/option_globals.h"
#include "OBJECTS/xstring.h"

namespace {

// What a byte of the document area stands for: a character (above 0) or
// one of these.
constexpr int16_t kDrop = 0, kEnd = -1, kFixed = -2, kVariable = -3;

struct ByteTable {
  int16_t value[256];
  ByteTable() {
    for (int b = 0; b < 256; ++b) value[b] = kDrop;
    value[0x00] = kEnd;
    value[0x09] = 9;
    value[0x0A] = 10;
    value[0x0B] = value[0x0C] = 32;
    value[0x0D] = 13;
    value[0x1A] = 9;
    for (int b = 0x20; b <= 0x7E; ++b) value[b] = static_cast<int16_t>(b);
    value[0x8C] = 10;
    for (int b = 0x90; b <= 0x94; ++b) value[b] = 10;
    value[0x95] = value[0x99] = 13;
    value[0x98] = '#';
    value[0xA0] = value[0xB0] = 32;
    value[0xA9] = value[0xAA] = value[0xAB] = value[0xAE] = '-';
    for (int b = 0xC0; b <= 0xCF; ++b) value[b] = kFixed;
    for (int b = 0xD0; b <= 0xFF; ++b) value[b] = kVariable;
  }
};
const ByteTable kBytes;

// Bytes that follow the fixed-length function codes 0xC0-0xC7.
constexpr int kFixedLengths[8] = {3, 8, 10, 2, 2, 4, 5, 6};

// Document summary fields: size and the label put before each.
struct SummaryField {
  int size;
  const char* label;
};
constexpr SummaryField kSummaryFields[] = {
    {26, "Creation date: "},      {68, "\nDescription:   "},  {21, "\nType:          "},
    {161, "\nSubject:       "},   {65, "\nAuthor:        "},  {65, "\nTypist:        "},
    {781, "\nComments:      \n"}, {161, "\nAccount:       "}, {161, "\nKeywords:      "},
};
constexpr size_t kSummarySize = 2000;

int16_t i16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

// Attribute numbers of the on and off functions, and the layout codes.
int attributeCode(int attribute, bool on) {
  switch (attribute) {
    case 8: return on ? 14 : 16;  // italic
    case 12: return on ? 7 : 15;  // bold
    case 14: return on ? 8 : 17;  // underline
    default: return 0;
  }
}

const char* objectType(int content) {
  switch (content) {
    case 0x80: return "WPG-5";
    case 0x82: return "TIF";
    case 0x83: return "PCX";
    case 0x84: return "MSP";
    case 0x85: return "CGM";
    case 0x86: return "DXF";
    case 0x8E: return "IMG";
    default: return nullptr;
  }
}

}  // namespace

ImportWordPerfect::ImportWordPerfect(InputBuffer* input, bool ignoreSummaries)
    : ImportText(input, kTypeName, kTypeId, kPushBackSize), ignoreSummaries_(ignoreSummaries) {
  resetState();
}

ImportWordPerfect::~ImportWordPerfect() = default;

void ImportWordPerfect::resetState() {
  openFunctions_.clear();
  noteFlags_.clear();
  summaryDone_ = false;
  damaged_ = false;
  format_.reset();
  format_.setLeftMargin(10);
  format_.setRightMargin(80);
}

int ImportWordPerfect::checkHeader() {
  if (!input_) return -1;
  input_->seek(0);
  if (input_->read(prefix_, sizeof prefix_) != static_cast<int32_t>(sizeof prefix_)) return -1;
  const WPPrefix prefix(prefix_);
  if (!prefix.isWordPerfect() || prefix.major != 0) return -1;
  if (prefix.documentArea >= static_cast<uint32_t>(input_->getLength())) return -1;
  encrypted_ = prefix.isEncrypted();
  rewind();
  return 0;
}

void ImportWordPerfect::rewind() {
  ImportText::rewind();
  resetState();
  if (!input_ || encrypted_) return;
  if (prefix_[11] != 0) pushSummary();
  input_->seek(static_cast<int32_t>(WPPrefix(prefix_).documentArea));
}

int ImportWordPerfect::getBookmark(WordMapEntry* entry) {
  const int r = ImportText::getBookmark(entry);
  if (!openFunctions_.empty() || hasPushedBack()) return -1;
  return r;
}

void ImportWordPerfect::gotoBookmark(WordMapEntry* entry) {
  const bool done = summaryDone_;
  resetState();
  summaryDone_ = done;
  ImportText::gotoBookmark(entry);
}

int ImportWordPerfect::readNextBlock() {
  if (encrypted_) throw ImportFileException(input_ ? input_->getName() : "", kWPEncryptedMessage);
  return byteLoop(-1);
}

void ImportWordPerfect::pushText(const std::string& text) {
  for (size_t i = text.size(); i-- > 0;) pushBack(static_cast<uint8_t>(text[i]));
}

int ImportWordPerfect::readShort() {
  const int lo = input_->getc();
  const int hi = input_->getc();
  return static_cast<int16_t>(lo | (hi << 8));
}

int ImportWordPerfect::byteLoop(int32_t endOffset) {
  WordMapEntry mark;
  if (getBookmark(&mark) == 0) addWordMapEntry(mark, false);
  format_.startLine();
  if (damaged_ || !input_) {
    format_.putChar(25);
    return -1;
  }
  while (!format_.isLineEnded()) {
    if (!openFunctions_.empty() && input_->position() >= openFunctions_.back()) closeFunction();
    if (hasPushedBack()) {
      const int c = static_cast<uint8_t>(pushed_.back());
      pushed_.pop_back();
      if (c != 0) format_.putChar(c);
    } else {
      const int b = input_->getc();
      const int v = kBytes.value[b];
      if (v > 0) {
        format_.putChar(v);
      } else if (v == kEnd) {
        format_.putChar(26);
        break;
      } else if (v == kFixed) {
        fixedFunction(b);
      } else if (v == kVariable) {
        variableFunction(b);
      }
      if (damaged_) break;
    }
    if (endOffset >= 0 && input_->position() >= endOffset) break;
  }
  return format_.isTextEnded() ? -1 : 0;
}

void ImportWordPerfect::fixedFunction(int code) {
  const int index = code - 0xC0;
  if (index >= 8) return;
  uint8_t r[10] = {};
  input_->read(r, kFixedLengths[index]);
  const int leftMargin = format_.getLeftMargin();
  switch (code) {
    case 0xC0: {
      const int c = wpCharMap().lookup(r[1], r[0]);
      if (c == 0)
        format_.putChar('?');
      else if (c < 27)
        format_.putEscaped(c);
      else
        format_.putChar(c);
      break;
    }
    case 0xC1: {
      int column = i16(r + 1) / 120;
      if (i16(r + 1) < 120) column = i16(r + 3) / 120;
      if (column < 1) column = 1;
      if (column > 50) column = leftMargin;
      format_.putChar(13);
      format_.moveToColumn(column);
      break;
    }
    case 0xC2: {
      int column = i16(r + 5) / 120;
      if (column < 0) column = 0;
      if (column > 50) column = leftMargin;
      format_.setFirstIndent(column <= leftMargin ? 1 : column - leftMargin);
      if (column >= 1) {
        format_.putChar(13);
        format_.moveToColumn(column);
      }
      break;
    }
    case 0xC3:
    case 0xC4:
      if (const int a = attributeCode(r[0], code == 0xC3)) format_.putChar(a);
      break;
    case 0xC6: format_.clearIndents(); break;
    default: break;
  }
}

void ImportWordPerfect::variableFunction(int code) {
  const int sub = input_->getc();
  const int length = static_cast<uint16_t>(readShort());
  const int32_t start = input_->position();
  const int64_t end = static_cast<int64_t>(start) + length;
  if (end > input_->getLength()) return damage(kPastEnd);
  // Shorter than its own trailer: the trailer would lie before the data.
  if (length < 4) return damage(kTooShort);
  const int32_t trailer = static_cast<int32_t>(end - 4);
  if (static_cast<int>(openFunctions_.size()) >= kMaxOpenFunctions) {
    // No room to track it: stepped over whole.
    input_->seek(static_cast<int32_t>(end));
    return;
  }
  noteFlags_.push_back(0);
  openFunctions_.push_back(trailer);
  input_->seek(trailer);
  const int trailerLength = static_cast<uint16_t>(readShort());
  const int trailerSub = input_->getc();
  const int trailerCode = input_->getc();
  if (trailerLength != length || trailerSub != sub || trailerCode != code) {
    openFunctions_.pop_back();
    noteFlags_.pop_back();
    return damage(kTrailerMismatch);
  }
  input_->seek(start);
  switch (code) {
    case 0xD0:
      if (sub != 1) break;
      input_->skip(4);
      if (const int margin = readShort() / 120; margin < 50) format_.setLeftMargin(margin);
      input_->skip(2);
      return skipFunction();
    case 0xD4:
      if (sub == 0) {
        skipFunction();
        return format_.putChar(12);
      }
      if (sub == 5) {
        if (length == 10) readShort();
        int column = readShort() / 120;
        if (column > 70) column = format_.getLeftMargin();
        skipFunction();
        return format_.moveToColumn(column);
      }
      break;
    case 0xD6: {
      if (sub > 1) break;
      uint8_t r[7] = {};
      input_->read(r, sub == 0 ? 4 : 7);
      if (sub == 0) input_->skip(2 * r[3] + 11);
      noteLabel(sub == 0 ? "Foot" : "End", r[0], i16(r + 1));
      noteFlags_.back() = 1;
      return;
    }
    case 0xD8:
      if (sub != 1) break;
      input_->skip(17);
      return;
    case 0xD9:
      if (sub != 2) break;
      input_->skip(3);
      pushText("\n[Comment: ");
      noteFlags_.back() = 1;
      return;
    case 0xDA:
      if (sub == 0) graphicsBox();
      break;
    case 0xDC:
    case 0xDD:
      if (sub < 3) format_.putChar(10);
      break;
    default: break;
  }
  skipFunction();
}

void ImportWordPerfect::noteLabel(const char* kind, int flags, int number) {
  char label[96];
  if (flags & 0xA8) {
    std::string letters(static_cast<size_t>(flags & 15), static_cast<char>(number + 64));
    std::snprintf(label, sizeof label, "\n[%snote %s: ", kind, letters.c_str());
  } else {
    std::snprintf(label, sizeof label, "\n[%snote %d: ", kind, number);
  }
  pushText(label);
}

void ImportWordPerfect::skipFunction() {
  if (openFunctions_.empty()) return;
  input_->seek(openFunctions_.back());
  closeFunction();
}

void ImportWordPerfect::closeFunction() {
  input_->seek(openFunctions_.back() + 4);
  openFunctions_.pop_back();
  const char note = noteFlags_.back();
  noteFlags_.pop_back();
  if (note) pushText("]\n");
}

void ImportWordPerfect::damage(int code) {
  XString text(1024);
  char number[16];
  std::snprintf(number, sizeof number, "%d", code);
  char at[16];
  std::snprintf(at, sizeof at, "%d", input_->position());
  text << "Damaged WordPerfect file detected (code = " << number << " file = " << input_->getName() << " at " << at;
  debugLog(text.text());
  format_.putChar(25);
  damaged_ = true;
  // A damaged summary field ends only that field.
  if (!inSummary_) throw ImportFileException(input_->getName(), text.text());
}

bool ImportWordPerfect::findPacket(int type, Packet& packet) {
  const int32_t fileLength = input_->getLength();
  int32_t block = 16;
  // Each block lies behind the one before: a chain that points back ends.
  while (block >= 16 && int64_t{block} + 10 <= fileLength) {
    uint8_t head[10];
    input_->seek(block);
    if (input_->read(head, 10) != 10) return false;
    const int entries = static_cast<uint16_t>(i16(head + 2));
    for (int i = 1; i < entries; ++i) {
      uint8_t e[10];
      if (input_->read(e, 10) != 10) return false;
      if (i16(e) != type) continue;
      const int64_t length = static_cast<int32_t>(u32(e + 2));
      const int64_t offset = static_cast<int32_t>(u32(e + 6));
      if (offset < 0 || length < 0 || offset + length > fileLength) return false;
      packet.offset = static_cast<int32_t>(offset);
      packet.length = static_cast<int32_t>(length);
      return true;
    }
    const int32_t next = static_cast<int32_t>(u32(head + 6));
    if (next <= block) return false;
    block = next;
  }
  return false;
}

void ImportWordPerfect::pushSummary() {
  if (ignoreSummaries_ || summaryDone_) return;
  summaryDone_ = true;
  Packet packet;
  if (!findPacket(1, packet)) return;
  std::string text = "WordPerfect Document Summary:\n";
  int32_t remaining = packet.length;
  int32_t field = packet.offset;
  inSummary_ = true;
  for (const SummaryField& f : kSummaryFields) {
    remaining -= f.size;
    if (remaining < 0) break;
    text += f.label;
    resetState();
    summaryDone_ = true;
    input_->seek(field);
    const int32_t end = field + f.size;
    bool first = true;
    // A field ends at its zero byte or at its last byte, whichever comes first.
    while (input_->position() < end && byteLoop(end) != -1) {
      XString line(2048);
      format_.line().getText(line);
      const char* words = line.text() + format_.line().indent;
      if (line.length() > format_.line().indent && *words) {
        if (!first) text += ' ';
        text += words;
        first = false;
      }
    }
    field = end;
  }
  inSummary_ = false;
  resetState();
  summaryDone_ = true;
  text += "\nEnd Document Summary\n\n";
  if (text.size() > kSummarySize) text.resize(kSummarySize);
  pushed_.clear();
  pushText(text);
}

void ImportWordPerfect::loadGraphics() {
  graphicsLoaded_ = true;
  graphicsCount_ = 0;
  const int32_t saved = input_->position();
  Packet packet;
  if (findPacket(8, packet) && packet.length >= 2) {
    input_->seek(packet.offset);
    const int16_t listed = static_cast<int16_t>(readShort());
    if (listed < 0) {
      graphicsCount_ = -1;
    } else {
      const int kept = listed > kMaxObjects ? kMaxObjects : listed;
      // The data follow every listed length, also those not kept.
      int64_t data = static_cast<int64_t>(packet.offset) + 2 + 4 * static_cast<int64_t>(listed);
      const int64_t fileLength = input_->getLength();
      for (int i = 0; i < kept; ++i) {
        uint8_t b[4];
        if (input_->read(b, 4) != 4) break;
        const uint32_t length = u32(b);
        // An object past the file's end is left out, and so are those after it.
        if (data + length > fileLength) break;
        objectOffsets_.push_back(static_cast<uint32_t>(data));
        objectLengths_.push_back(length);
        data += length;
      }
      graphicsCount_ = static_cast<int16_t>(objectOffsets_.size());
    }
  }
  input_->seek(saved);
}

void ImportWordPerfect::graphicsBox() {
  if (prefix_[11] < 1) return;
  if (!graphicsLoaded_) loadGraphics();
  uint8_t box[120] = {};
  if (input_->read(box, sizeof box) != static_cast<int32_t>(sizeof box)) return;
  const int number = i16(box + 110);
  if (number < 0 || number >= graphicsCount_) return;
  char fileName[62] = {};
  std::memcpy(fileName, box + 49, sizeof fileName - 1);
  std::string type;
  if (const char* known = objectType(box[48])) {
    type = known;
  } else if (const char* dot = std::strchr(fileName, '.')) {
    type.assign(dot + 1, strnlen(dot + 1, 3));
  }
  LinkRecord record;
  record.name = input_->getName();
  record.offset = static_cast<int32_t>(objectOffsets_[static_cast<size_t>(number)]);
  record.length = static_cast<int32_t>(objectLengths_[static_cast<size_t>(number)]);
  record.typeName = type.c_str();
  TextLink link;
  link.makeLinkLine(record, format_);
}

uint16_t recognizeWordPerfect(lxhInputSource* source) { return recognizeWPPrefix(source, 0, 0); }

ImportBase* makeWordPerfectImport(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  return new ImportWordPerfect(new InputFromISource(params->source), lx::optionGlobals().ignoreSummaries);
}
