/*
 * Turns a BIFF stream, record by record, into plain text laid out with tabs and line ends. The
 * constructor does the parsing: scanSharedStrings loads the shared string table first, because
 * scanCells, which then reads the stream again from its start, resolves string cells against it.
 * BiffRecord::read takes one record and decode makes its text, sometimes reading on into the
 * records that follow. scanCells keeps small cells that point into sst_ or texts_, and readBlock
 * later fills the caller's buffers from them, with cursor_ marking where the next call goes on.
 */
#include "IMPORT/excel_parser.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "IMPORT/lxh_input_source_reader.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/text_utils.h"
#include "platform/char_maps.h"

namespace {

// Record types as they stand in the stream. The BOF types other than kBof are known to kindOf
// alone; scanCells takes just kBof as the start of a sheet.
enum : uint16_t {
  kBof2 = 9,
  kBof3 = 521,
  kBof4 = 1033,
  kBof = 2057,
  kEof = 10,
  kHeader = 20,
  kFooter = 21,
  kNote = 28,
  kFilepass = 47,
  kContinue = 60,
  kObj = 93,
  kMulRk = 189,
  kSst = 252,
  kLabelSst = 253,
  kTxo = 438,
  kNumber = 515,
  kLabel = 516,
  kString = 519,
  kRk = 638,
  kFormula = 1030,
  kFormula5 = 6,
};

constexpr const char* kEncryptedCell = "[Spreadsheet is encrypted]";
constexpr const char* kEncryptedNotice = "[spreadsheet is encrypted]";

// The names for Header and Footer reach the reader, since decode puts them into the text in
// brackets; changing them changes the output.
const char* kindOf(uint16_t type) {
  switch (type) {
    case kBof2:
    case kBof3:
    case kBof4:
    case kBof: return "BOF";
    case kEof: return "EOF";
    case kHeader: return "Header";
    case kFooter: return "Footer";
    case kNote: return "Note";
    case kMulRk: return "MultipleRK";
    case kLabelSst: return "LabelSST";
    case kTxo: return "TXO";
    case kNumber: return "Number";
    case kLabel: return "Label";
    case kRk: return "RKNumber";
    case kFormula:
    case kFormula5: return "Formula";
    default: return "";
  }
}

// Joins two little-endian halves, low one first. Bytes outside the record would read as zero, so
// callers check fits(at, 8) beforehand.
double doubleAt(const BiffRecord& r, size_t at) {
  const uint64_t bits = static_cast<uint64_t>(r.u32(at)) | (static_cast<uint64_t>(r.u32(at + 4)) << 32);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// The search goes on behind the inserted text, so a replacement that contains the searched string
// cannot loop.
void replaceAll(std::string& s, const char* what, const char* with) {
  for (size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += std::strlen(with))
    s.replace(at, std::strlen(what), with);
}

// The BIFF version of a stream from its first record: 8 when the BOF's
// version word is 0x0600.
int versionOf(lxhInputSource* source) {
  // Type and length fill bytes 0 to 3, so the version word is at 4. A null source or a stream
  // shorter than six bytes counts as version 5.
  if (!source) return 5;
  lxhInputSourceReader reader(*source);
  uint8_t head[6] = {};
  reader.seek(0);
  if (reader.read(head, 6) != 6) return 5;
  return lx::getU16(head + 4) == 0x0600 ? 8 : 5;
}

}  // namespace

// ---- numbers

double rkValue(uint32_t rk) {
  double v;
  // Bit 1 chooses between a signed 30-bit integer and the top 30 bits of a double whose other bits
  // are zero; bit 0 divides by 100. So 4939 is 1234 * 4 + 3 and gives 12.34, while 0x3FF00000
  // gives 1.0. The shift is done on the signed value to keep negative integers negative.
  if (rk & 2) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & ~3u) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

std::string formatBiffNumber(double value) {
  // The largest double has 309 digits before the point; with sign, point and two decimals that
  // fits easily.
  char text[400];
  if (std::isfinite(value)) {
    // As "%.2f" prints it.
    const auto end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 2).ptr;
    *end = 0;
  } else {
    std::snprintf(text, sizeof text, "%.2f", value);
  }
  std::string s = text;
  // Whole numbers lose their decimals after rounding: 3 and 2.999 both give "3", but 3.5 stays
  // "3.50".
  const size_t cut = s.find(".00");
  if (cut != std::string::npos) s.erase(cut);
  return s;
}

// ---- BiffRecord

uint16_t BiffRecord::u16(size_t at) const { return fits(at, 2) ? lx::getU16(&data[at]) : 0; }
// Like u16, this gives 0 for a field not wholly inside the data. Where a stored 0 must be told
// from missing bytes, call fits first.
uint32_t BiffRecord::u32(size_t at) const { return fits(at, 4) ? lx::getU32(&data[at]) : 0; }

int BiffRecord::read() {
  if (reader_.atEnd()) return -1;
  position = reader_.getPosition();
  uint8_t head[4];
  if (reader_.read(head, 4) != 4) return -1;
  type = lx::getU16(head);
  length = lx::getU16(head + 2);
  data.clear();
  if (length > kMaxData) {
    // An oversized record is stepped over (4 bytes of head plus its length) and still counts as
    // read, with empty data, so the scan goes on behind it.
    reader_.seek(position + 4 + length);
  } else {
    data.resize(length);
    // Data shrinks to what was really read, while length keeps the stated value. In a cut file the
    // two differ, so decoding has to test against data.
    data.resize(static_cast<size_t>(length > 0 ? reader_.read(data.data(), length) : 0));
  }
  text.clear();
  // Row -1 and column 65535 mark a record without a place; they stay unless decode sets them.
  // version and sst are left alone, so the caller sets them once for a whole scan.
  row = -1;
  column = 65535;
  kind = kindOf(type);
  return 0;
}

std::string BiffRecord::bytesAt(size_t at, size_t count) const {
  if (at >= data.size()) return "";
  if (count > data.size() - at) count = data.size() - at;
  return std::string(reinterpret_cast<const char*>(&data[at]), count);
}

std::string BiffRecord::stringAt(size_t at, size_t count) const {
  if (!fits(at, 1)) return "";
  // The option byte tells what precedes the characters: 0x08 a two-byte count of formatting runs,
  // 0x04 a four-byte extension size. Both are stepped over. With 0x01 the characters are 16 bits
  // wide, so count means characters and not bytes.
  const uint8_t options = data[at];
  size_t p = at + 1;
  if (options & 0x08) p += 2;
  if (options & 0x04) p += 4;
  if (p >= data.size()) return "";
  if (!(options & 0x01)) return bytesAt(p, count);
  size_t n = (data.size() - p) / 2;
  if (count < n) n = count;
  std::string out(n, '\0');
  out.resize(lx::utf16leToWindows1252(&data[p], n, out.data()));
  return out;
}

// Leaves text empty where a record has nothing to show, which is how scanCells knows to drop it.
// It may move the shared reader past following records that belong to this one, so it has to run
// right after read.
void BiffRecord::decode() {
  switch (type) {
    case kHeader:
    case kFooter: {
      std::string s;
      if (version == 8) {
        s = stringAt(2, u16(0));
        replaceAll(s, "&R", " ");
        replaceAll(s, "&L", " ");
        replaceAll(s, "&C", " ");
      } else if (fits(0, 1)) {
        s = bytesAt(1, data[0]);
      }
      if (!isBlank(s.c_str())) text = std::string("\n[") + kind + ": " + s + "]\n";
      break;
    }
    case kNote:
      if (version == 5 && fits(0, 6)) {
        text = bytesAt(6, u16(4));
        setPlace();
      }
      break;
    case kObj: {
      const bool textBox = u16(4) == 6;
      kind = textBox ? "Text Object" : "Graphic Object";
      if (!textBox || !fits(44, 2)) break;
      // The text starts behind a part of variable size, whose length is at 26. The longer of the
      // stated length and the run up to the first zero is taken; bytesAt then cuts it to the data.
      const size_t at = 70 + static_cast<size_t>(u16(26));
      size_t n = u16(44);
      if (at < data.size()) {
        const void* end = std::memchr(&data[at], 0, data.size() - at);
        const size_t terminated =
            end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - &data[at]) : data.size() - at;
        if (terminated > n) n = terminated;
      }
      if (n < static_cast<size_t>(kMaxData)) text = bytesAt(at, n);
      break;
    }
    case kMulRk:
      // Row, first column, then 6 bytes a value and the last column.
      if (length >= 4 + 6 + 2) {
        // The division drops the two bytes of the last column: a length of 18 gives (18 - 4) / 6 =
        // 2 values, at 6 and 12. The fits test ends the loop early when the data is shorter than
        // length says.
        const size_t count = (length - 4u) / 6;
        for (size_t i = 0; i < count && fits(6 + 6 * i, 4); ++i)
          text += formatBiffNumber(rkValue(u32(6 + 6 * i))) + "\t";
        row = u16(0);
      }
      break;
    case kLabelSst:
      if (fits(6, 4)) {
        const uint32_t index = u32(6);
        if (sst && index < sst->size())
          text = (*sst)[index];
        else
          text = "{" + std::to_string(index) + "}";
        setPlace();
      }
      break;
    case kTxo: {
      // The characters follow in a CONTINUE, their formatting runs in
      // another one; a record of another type is left to be read.
      const int64_t back = reader_.getPosition();
      BiffRecord next(reader_);
      if (next.read() != 0) break;
      if (next.type != kContinue) {
        reader_.seek(back);
        break;
      }
      // One byte of the data is the option byte; of the rest, wide characters take two bytes each,
      // so the character count is half of it.
      const bool wide = next.fits(0, 1) && (next.data[0] & 0x01);
      const size_t bytes = next.data.empty() ? 0 : next.data.size() - 1;
      text = "[" + next.stringAt(0, wide ? bytes / 2 : bytes) + "]";
      const int64_t runs = reader_.getPosition();
      if (next.read() == 0 && next.type != kContinue) reader_.seek(runs);
      break;
    }
    case kNumber:
      if (fits(6, 8)) {
        text = formatBiffNumber(doubleAt(*this, 6));
        setPlace();
      }
      break;
    case kLabel:
      if (fits(6, 2)) {
        text = version == 8 ? stringAt(8, u16(6)) : bytesAt(8, u16(6));
        setPlace();
      }
      break;
    case kRk:
      if (fits(6, 4)) {
        text = formatBiffNumber(rkValue(u32(6)));
        setPlace();
      }
      break;
    case kFormula:
    case kFormula5:  // the same layout; BIFF5 and BIFF8 write only this one
      if (!fits(6, 8)) break;
      setPlace();
      // 0xFFFF in the result's top two bytes marks a result that is not a number; byte 6 then
      // gives its kind and byte 8 the truth value. Otherwise the same eight bytes are a double.
      if (data[12] == 0xFF && data[13] == 0xFF) {
        switch (data[6]) {
          case 1: text = data[8] ? "T" : "F"; break;
          case 2: text = "ERR"; break;
          case 0: {
            // A text result: the STRING record that follows holds it.
            const int64_t back = reader_.getPosition();
            BiffRecord next(reader_);
            if (next.read() != 0) break;
            if (next.type != kString) {
              reader_.seek(back);
              break;
            }
            text = version == 8 ? next.stringAt(2, next.u16(0)) : next.bytesAt(2, next.u16(0));
            break;
          }
          default: break;
        }
      } else {
        text = formatBiffNumber(doubleAt(*this, 6));
      }
      break;
    default: break;
  }
}

// ---- ExcelParser

ExcelParser::ExcelParser(lxhInputSource* source)
    : GenericViewer(source, versionOf(source) == 8 ? "Microsoft Excel 97" : "Microsoft Excel",
                    versionOf(source) == 8 ? 229 : 225),
      reader_(source, 2048),
      version_(versionOf(source)) {
  debugLog("ExcelParser 1");
  scanSharedStrings();
  debugLog("ExcelParser 2");
  scanCells();
  debugLog("ExcelParser 3");
  cursor_ = 0;
  debugLog("ExcelParser 4");
}

void ExcelParser::scanSharedStrings() {
  reader_.seek(0);
  BiffRecord record(reader_);
  record.version = version_;
  if (record.read() != 0 || record.type != kBof || record.u16(0) < 6) return;
  while (record.read() == 0) {
    if (record.type == kSst) {
      loadSst(record);
      return;
    }
    if (record.type == kFilepass) {
      encrypted_ = true;
      return;
    }
  }
}

void ExcelParser::loadSst(BiffRecord& record) {
  const uint32_t count = record.u32(4);
  size_t at = 8;
  // Takes the next CONTINUE's data; false when another record follows.
  auto nextPart = [&]() {
    const int64_t back = reader_.getPosition();
    if (record.read() != 0) return false;
    if (record.type != kContinue) {
      reader_.seek(back);
      return false;
    }
    at = 0;
    return true;
  };
  // Skips n bytes, across parts.
  auto skip = [&](size_t n) {
    while (n > 0) {
      if (at >= record.data.size() && !nextPart()) return false;
      const size_t step = std::min(n, record.data.size() - at);
      at += step;
      n -= step;
    }
    return true;
  };
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    if (at >= record.data.size() && !nextPart()) return;
    // The count and option byte of a string must lie together in one part. If they don't, loading
    // stops with the strings so far, and cells that name a later index show it in braces.
    if (!record.fits(at, 3)) return;
    size_t chars = record.u16(at);
    uint8_t options = record.data[at + 2];
    at += 3;
    size_t runs = 0, extension = 0;
    if (options & 0x08) {
      runs = record.u16(at);
      at += 2;
    }
    if (options & 0x04) {
      extension = record.u32(at);
      at += 4;
    }
    text.clear();
    while (chars > 0) {
      if (at >= record.data.size()) {
        // Cut by the record's end: the characters go on after a new option byte.
        if (!nextPart() || !record.fits(0, 1)) return;
        // A string may change its character width at the cut, so the width bit alone is taken from
        // the new part; the run and extension bits still describe the string's start.
        options = static_cast<uint8_t>((options & ~0x01) | (record.data[0] & 0x01));
        at = 1;
      }
      const size_t width = (options & 0x01) ? 2 : 1;
      const size_t n = std::min(chars, (record.data.size() - at) / width);
      if (n == 0) return;
      if (width == 2) {
        const size_t from = text.size();
        text.resize(from + n);
        text.resize(from + lx::utf16leToWindows1252(&record.data[at], n, text.data() + from));
      } else {
        text.append(reinterpret_cast<const char*>(&record.data[at]), n);
      }
      at += n * width;
      chars -= n;
    }
    // Empty strings are added too, because cells refer to strings by their number in the table.
    sst_.add(text);
    if (!skip(runs * 4 + extension)) return;
  }
}

void ExcelParser::scanCells() {
  reader_.seek(0);
  BiffRecord record(reader_);
  record.version = version_;
  record.sst = &sst_;
  bool sheetStarts = false;
  while (record.read() == 0) {
    if (record.type == kFilepass) {
      cells_.push_back({0, 0, false, false, static_cast<uint32_t>(texts_.size())});
      texts_.add(kEncryptedCell);
      return;
    }
    if (record.type == kBof) {
      // A new line is wanted between sheets but not before the first text. The flag stays up until
      // a cell takes it, so empty sheets in between add no further lines.
      sheetStarts = !cells_.empty();
      continue;
    }
    record.decode();
    if (isBlank(record.text.c_str())) continue;
    // A label of a shared string keeps to the table's copy.
    const bool shared = record.type == kLabelSst && record.fits(6, 4) && record.u32(6) < sst_.size();
    // The index is taken before the text is added below, so it is the number the new text will
    // get.
    const auto text = static_cast<uint32_t>(shared ? record.u32(6) : texts_.size());
    cells_.push_back({static_cast<uint16_t>(record.row), record.column, sheetStarts, shared, text});
    if (!shared) texts_.add(record.text);
    sheetStarts = false;
  }
}

void ExcelParser::readBlock(TextBlock* block) {
  block->length = 0;
  block->position.clear();
  if (done_) {
    block->progress = 1000;
    return;
  }
  if (encrypted_) {
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::strlen(kEncryptedNotice)),
                                          block->bufferSize > 0 ? block->bufferSize - 1 : 0);
    std::memcpy(block->buffer, kEncryptedNotice, n);
    block->length = n;
    block->progress = 1000;
    done_ = true;
    return;
  }
  std::string out;
  uint32_t prevRow = 0, prevColumn = 0;
  const size_t room = block->bufferSize;
  while (cursor_ < cells_.size()) {
    const Cell& c = cells_[cursor_];
    const std::string_view text = c.shared ? sst_[c.text] : texts_[c.text];
    // The spare 18 bytes cover the most a cell can add to its text, a line end and 11 tabs, so the
    // copy below never exceeds the buffer.
    if (room <= out.size() || room - out.size() <= text.size() + 2 + 16) break;
    // A row further down, or a later sheet's first cell, starts a line.
    if (c.row > prevRow || c.newSheet) {
      out += '\n';
      prevColumn = 0;
    }
    int64_t gap = static_cast<int64_t>(c.column) - prevColumn;
    // Gaps above 10 columns shrink to 1: from column 1 to 3 gives three tabs, from 1 to 30 just
    // two. A cell without a place has column 65535, so it gets two tabs, and the next cell on its
    // line gets none because the gap is negative.
    if (gap > 10) gap = 1;
    if (gap >= 0) out.append(static_cast<size_t>(gap + 1), '\t');
    out += text;
    prevRow = c.row;
    prevColumn = c.column;
    ++cursor_;
  }
  // The block with the last cells does not yet mean the end; the next call finds none left, gives
  // length 0 and sets done_.
  if (out.empty()) done_ = true;
  std::memcpy(block->buffer, out.data(), out.size());
  block->length = static_cast<uint32_t>(out.size());
  const int32_t count = static_cast<int32_t>(cells_.size());
  const int32_t progress = count > 0 ? scaledRatio(static_cast<int32_t>(cursor_), count, 1000) : 1000;
  block->progress = static_cast<uint32_t>(progress > 1000 ? 1000 : progress);
}

// The cells and texts made by the constructor stay, so reading again replays them without parsing
// the stream a second time.
void ExcelParser::restart(TextPosition*) {
  cursor_ = 0;
  done_ = false;
  encrypted_ = false;
}
