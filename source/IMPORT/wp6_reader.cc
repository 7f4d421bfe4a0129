/*
 * Turns a WordPerfect document into a stream of single values, each a character or a function id,
 * drawn through nextValue(). restart() checks the prefix, loads the character table and finds the
 * summary; after that, values come first from pushed-back text, then from the summary, then from
 * the document area. Sub-documents such as footnotes are read in place: the input's position and
 * length are saved on a stack, and the input is pointed at the sub-document until a zero byte ends
 * it. Functions that carry margins, tabs or justification also update the reader's fields as they
 * pass. Structural damage ends the reading with an ImportFileException.
 */
#include "IMPORT/wp6_reader.h"

#include <cstdio>
#include <cstring>

#include "IMPORT/import_file_exception.h"
#include "IMPORT/wp_char_map.h"
#include "IMPORT/wp_prefix.h"
#include "IO/io_file.h"
#include "OBJECTS/country.h"
#include "OBJECTS/debug_log.h"

namespace {

// What a single byte 0x21-0xCF of the document area stands for: a
// character, or kDrop.
constexpr int16_t kDrop = -1;

// Everything starts as kDrop, so a byte not named here yields nothing. Codes 0x01-0x20 never reach
// this table, because nextValue() sends them through table_; the ordinary space is therefore 0x80
// and not 0x20.
struct ByteTable {
  int16_t value[256];
  ByteTable() {
    for (int b = 0; b < 256; ++b) value[b] = kDrop;
    for (int b = 0x21; b <= 0x7E; ++b) value[b] = static_cast<int16_t>(b);
    for (int b : {0x80, 0x81, 0x85, 0x86, 0xB0, 0xB1, 0xB2, 0xB3, 0xBE, 0xCD, 0xCE, 0xCF}) value[b] = 32;
    value[0x84] = '-';
    value[0x8D] = '[';
    value[0x8E] = ']';
    for (int b : {0x87, 0xB9, 0xC5, 0xC6, 0xC9, 0xCC}) value[b] = 10;
    for (int b : {0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xBD, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC7, 0xC8, 0xCA, 0xCB})
      value[b] = 12;
  }
};
const ByteTable kBytes;

// The character of group 0xD0 by its sub-code; 0: none.
int groupD0(int sub) {
  // Sub-codes in the gaps, such as 17 to 19, give 0, and nextValue() then goes on to the next
  // byte.
  if (sub >= 1 && sub <= 3) return 32;
  if (sub >= 4 && sub <= 6) return 10;
  if (sub >= 7 && sub <= 9) return 12;
  if (sub == 10) return 32;
  if (sub >= 11 && sub <= 16) return 10;
  if (sub >= 20 && sub <= 22) return 32;
  if (sub >= 23 && sub <= 25) return 10;
  if (sub >= 26 && sub <= 28) return 12;
  return 0;
}

// Total length of the fixed-length functions 0xF0-0xFE.
constexpr int kFixedLengths[15] = {4, 5, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 8, 8};

// The initial character table of codes 0x01-0x20, all in set 1.
constexpr uint8_t kInitialTable[32] = {35, 34, 37, 36, 31, 30, 27, 33, 29, 77, 76, 39, 38, 45, 41, 40,
                                       47, 43, 49, 57, 56, 81, 80, 83, 82, 63, 62, 71, 70, 67, 73, 23};

// Indexed by the summary entry's tag. Slot 0 is null and must not be used; summaryEntry() looks up
// only tags 1 to 50.
const char* const kTagNames[51] = {
    nullptr,          "Abstract",        "Account",          "Address",          "Attachments",
    "Author",         "Authorization",   "Bill To",          "Blind Copy",       "Carbon Copy",
    "Category",       "Checked By",      "Client",           "Comments",         "Creation Date",
    "Date Completed", "Department",      "Descriptive Name", "Descriptive Type", "Destination",
    "Disposition",    "Division",        "Document number",  "Editor",           "Forward To",
    "Group",          "Keywords",        "Language",         "Mail Stop",        "Matter",
    "Office",         "Owner",           "Project",          "Publisher",        "Purpose",
    "Received From",  "Recorded By",     "Recorded Date",    "Reference",        "Revision Date",
    "Revision Notes", "Revision Number", "Section",          "Security",         "Source",
    "Status",         "Subject",         "Telephone number", "Typist",           "Version Date",
    "Version Notes"};

// Also serves as the test for whether a function opens a sub-document: null means an ordinary
// function, so 0xD701 is passed on although 0xD700 and 0xD702 open one.
const char* subDocumentKind(int id) {
  switch (id) {
    case 0xD41D: return "Comment";
    case 0xD600: return "Header A";
    case 0xD601: return "Header B";
    case 0xD602: return "Footer A";
    case 0xD603: return "Footer B";
    case 0xD604: return "Watermark A";
    case 0xD605: return "Watermark B";
    case 0xD700: return "Footnote";
    case 0xD702: return "Endnote";
    default: return nullptr;
  }
}

// Low byte first; the cast to 16 bits extends the sign, so FF FF gives -1 here and 65535 from
// u16().
int i16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int u16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is shifted as unsigned, since 0x80 or more shifted by 24 does not fit a signed int.
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// The full length is remembered because an open sub-document shortens the input's own length;
// restart() and seekTo() put it back from here. With a null input the reader stays at its end.
void WP6Reader::attach(InputBuffer* input) {
  input_ = input;
  fullLength_ = input ? input->getLength() : 0;
  restart();
}

// Two statements, because the operands of | have no fixed order of evaluation and the low byte
// must be read first.
int WP6Reader::readShort() {
  const int lo = input_->getc();
  return lo | (input_->getc() << 8);
}

uint32_t WP6Reader::readLong() {
  uint8_t b[4] = {};
  input_->read(b, 4);
  return u32(b);
}

// Does not return: callers go on without a check of their own, relying on the exception.
void WP6Reader::damaged(const char* what) {
  const char* name = input_ ? input_->getName() : "";
  debugLogStrings(what, " ", name);
  throw ImportFileException(name, what);
}

// Leaves the input where it is. With summaryMode_ set, the next nextValue() resumes at
// summaryEntry_ or, if that is 0, seeks to the document area.
void WP6Reader::softReset() {
  stack_.clear();
  pushed_.clear();
  atEnd_ = false;
  skipping_ = false;
  summaryMode_ = true;
}

// Entries are 14 bytes each, so with the index at 16, entry 3 starts at 58. Entry 0 is readable
// whatever packetCount_ holds, because restart() takes the count from it. The input's position is
// moved, so a caller in mid-document must save it first.
bool WP6Reader::readEntry(int number, Entry& entry) {
  if (number < 0 || (number > 0 && number >= packetCount_)) return false;
  uint8_t e[14];
  input_->seek(indexStart_ + 14 * number);
  if (input_->read(e, 14) != 14) return false;
  entry.flags = e[0];
  entry.type = e[1];
  entry.used = u16(e + 2);
  // A stored value of 2^31 or more turns negative here, and usable() then refuses the entry.
  entry.length = static_cast<int32_t>(u32(e + 6));
  entry.offset = static_cast<int32_t>(u32(e + 10));
  return true;
}

bool WP6Reader::usable(const Entry& entry) const {
  return entry.length >= 0 && entry.offset >= 0 && entry.offset + entry.length <= fullLength_;
}

// The first usable packet of the type wins; the search starts at 1 because entry 0 holds the
// count. On failure, entry may still have been overwritten.
bool WP6Reader::findPacket(int type, Entry& entry) {
  for (int i = 1; i < packetCount_; ++i) {
    if (readEntry(i, entry) && entry.type == type && usable(entry)) return true;
  }
  return false;
}

// atEnd_ is set first and cleared only in the last line, so each early return leaves a document
// that reads as empty.
void WP6Reader::restart() {
  stack_.clear();
  pushed_.clear();
  progress_ = 0;
  summaryMode_ = true;
  atEnd_ = true;
  version_ = 0;
  summaryEntry_ = 0;
  if (!input_) return;
  input_->setLength(fullLength_);
  input_->seek(0);
  uint8_t bytes[WPPrefix::kSize];
  if (input_->read(bytes, sizeof bytes) != static_cast<int32_t>(sizeof bytes)) return;
  const WPPrefix prefix(bytes);
  if (!prefix.isWordPerfect() || prefix.isEncrypted()) return;
  if (prefix.major != 0 && prefix.major != 2) return;
  documentArea_ = static_cast<int32_t>(prefix.documentArea);
  indexStart_ = prefix.indexOffset > 16 ? prefix.indexOffset : 16;
  packetCount_ = 1;
  Entry first;
  if (!readEntry(0, first) || first.flags != 2 || first.type != 0) return;
  packetCount_ = first.used;
  // Major 0 with minor 1 gives 51, which is recorded but not read further; major 2 with minor 1
  // gives 61. The minor number is taken as signed, so 255 counts as -1.
  version_ = (prefix.major == 0 ? 50 : 60) + static_cast<int8_t>(prefix.minor);
  if (version_ < 60) return;

  readCharacterTable();
  Entry summary;
  // The summary must lie wholly before the document area; otherwise summaryEntry_ stays 0 and
  // reading starts with the text.
  if (findPacket(18, summary) && summary.offset >= 1 && summary.offset < documentArea_ &&
      summary.offset + summary.length >= 1 && summary.offset + summary.length <= documentArea_) {
    summaryStart_ = static_cast<int32_t>(summary.offset);
    summaryEnd_ = static_cast<int32_t>(summary.offset + summary.length);
    summaryEntry_ = summaryStart_;
  }
  if (summaryEntry_ == 0) {
    summaryMode_ = false;
    input_->seek(documentArea_);
  }
  atEnd_ = false;
}

// The initial table is filled in first, so codes the packet does not cover, or all of them if the
// packet is missing or cut short, keep their defaults.
void WP6Reader::readCharacterTable() {
  for (int c = 1; c <= 32; ++c) {
    table_[c][0] = 1;
    table_[c][1] = kInitialTable[c - 1];
  }
  Entry packet;
  if (!findPacket(6, packet)) return;
  // Read whole first: every field is then taken inside the packet's bytes.
  std::vector<uint8_t> data(static_cast<size_t>(packet.length < 4096 ? packet.length : 4096));
  input_->seek(static_cast<int32_t>(packet.offset));
  const int32_t got = input_->read(data.data(), static_cast<int32_t>(data.size()));
  if (got <= 0) return;
  const size_t n = static_cast<size_t>(got);
  // Skips a list of 16-bit words up to its zero word. If no zero word is found, the position runs
  // past the data and the next check returns.
  size_t at = 4;
  while (at + 2 <= n && u16(&data[at]) != 0) at += 2;
  at += 2;
  if (at + 4 > n) return;
  const int first = i16(&data[at]);
  const int last = i16(&data[at + 2]);
  at += 4;
  if (first < 1 || first > 127 || last < 1 || last > 127) return;
  at += 2;
  if (at + 2 > n) return;
  int count = i16(&data[at]);
  at += 2;
  if (count > 512) count = 512;
  // Despite its name this counts bytes, limited to what was really read; a negative count gives 0.
  // Each code takes two, the set and then the character: with first 1, last 3 and 4 bytes, codes 1
  // and 2 are replaced and code 3 keeps its default.
  const size_t pairs =
      at + static_cast<size_t>(count > 0 ? count : 0) <= n ? static_cast<size_t>(count > 0 ? count : 0) : n - at;
  for (int code = first; code <= last; ++code) {
    if (code < 1 || code > 32) continue;
    const size_t p = 2 * static_cast<size_t>(code - first);
    if (p + 2 > pairs) break;
    table_[code][0] = data[at + p];
    table_[code][1] = data[at + p + 1];
  }
}

// In thousandths of the whole file: position 2500 of 10000 gives 250. Inside a sub-document the
// position lies elsewhere in the file, so the last value is repeated. The product is taken in 64
// bits because it would overflow 32 in a file of a few megabytes.
int32_t WP6Reader::progress() {
  if (!stack_.empty()) return progress_;
  if (atEnd_) return 1000;
  if (!input_ || fullLength_ <= 0) return progress_;
  progress_ = static_cast<int32_t>(static_cast<int64_t>(input_->position()) * 1000 / fullLength_);
  return progress_;
}

// Offset 0 means the very start, summary included. Another offset skips the summary and must be
// the start of a value in the document area, which is not checked here.
void WP6Reader::seekTo(int32_t offset) {
  if (offset == 0 || !input_) return restart();
  input_->setLength(fullLength_);
  stack_.clear();
  pushed_.clear();
  atEnd_ = false;
  summaryMode_ = false;
  input_->seek(offset);
}

// Stored back to front because nextValue() takes from the end: pushing "ab" while "x" waits gives
// a, b, x. Once kPushBackSize is reached, the text's leading characters are the ones left out.
void WP6Reader::pushText(const std::string& text) {
  for (size_t i = text.size(); i-- > 0 && pushed_.size() < kPushBackSize;) pushed_ += text[i];
}

// Returns a character, or a function id with isFunction_ set. A 0 is not by itself the end, since
// a skipped stretch also gives 0; atEnd_ tells the two apart. The loop goes round whenever an item
// yields no value of its own or only pushes text.
int WP6Reader::nextValue() {
  isFunction_ = false;
  fromPushBack_ = false;
  for (;;) {
    if (!pushed_.empty()) {
      fromPushBack_ = true;
      const int c = static_cast<uint8_t>(pushed_.back());
      pushed_.pop_back();
      return c;
    }
    if (atEnd_ || !input_) {
      atEnd_ = true;
      return 0;
    }
    if (summaryMode_) {
      // An entry arrives as pushed text, which the next round hands out before another entry is
      // read.
      if (summaryEntry()) continue;
      summaryMode_ = false;
      input_->seek(documentArea_);
    }
    const int b = input_->getc();
    // A one-byte form of an extended character: it sets the same fields as decode() does for
    // kExtended, so the caller need not tell them apart.
    if (b >= 0x01 && b <= 0x20) {
      characterSet_ = table_[b][0];
      character_ = table_[b][1];
      functionId_ = kExtended;
      isFunction_ = true;
      return functionId_;
    }
    // Zero ends the current text: at the top level the document, in a sub-document only that. The
    // saved offset may lie beyond the shortened length, so the length is restored before the seek.
    // The pushed bracket closes the label from openSubDocument().
    if (b == 0) {
      if (stack_.empty()) {
        atEnd_ = true;
        return 0;
      }
      const Saved saved = stack_.back();
      stack_.pop_back();
      input_->setLength(saved.length);
      input_->seek(saved.offset);
      pushText("]\n");
      continue;
    }
    if (b < 0xD0) {
      if (kBytes.value[b] == kDrop) continue;
      return kBytes.value[b];
    }
    if (b == 0xFF) continue;
    const int id = readFunction(b);
    // If the sub-document cannot be opened, its function is handed to the caller like an ordinary
    // one.
    if (subDocumentKind(id)) {
      if (openSubDocument()) continue;
      isFunction_ = true;
      return id;
    }
    if (b == 0xD0) {
      if (const int c = groupD0(id & 0xFF)) return c;
      continue;
    }
    // skipping_ makes the nested calls return 0xF100 and 0xF101 as plain functions, so an inner
    // opening mark starts no further skip and the closing mark can be seen here. isFunction_ must
    // be tested too, as functionId_ keeps its value while characters pass. Functions inside the
    // stretch are still decoded.
    if (id == 0xF100 && !skipping_) {
      // Dropped up to the closing 0xF101.
      skipping_ = true;
      while (!atEnd_) {
        nextValue();
        if (isFunction_ && functionId_ == 0xF101) break;
      }
      skipping_ = false;
      isFunction_ = false;
      fromPushBack_ = false;
      return 0;
    }
    if (id == 0xF101 && !skipping_) return 0;
    isFunction_ = true;
    return id;
  }
}

// The first byte has already been read, so the function starts one before the current position. On
// return the input stands just after the function, even if only part of it was kept.
int WP6Reader::readFunction(int b) {
  const int32_t start = input_->position() - 1;
  buf_[0] = static_cast<uint8_t>(b);
  idCount_ = 0;
  if (b >= 0xF0) {
    // The table's lengths include the code byte, hence one less to read.
    const int length = kFixedLengths[b - 0xF0];
    input_->read(buf_ + 1, length - 1);
    functionLength_ = length;
    const int sub = (b >= 0xF1 && b <= 0xF3) ? buf_[1] : 0;
    functionId_ = b * 256 + sub;
  } else {
    input_->read(buf_ + 1, 3);
    const int length = u16(buf_ + 2);
    // Code, sub-code, length, flags and the trailer: no shorter one is whole.
    if (length < 8) damaged("WordPerfect file is damaged (RV)");
    // A function longer than the buffer keeps only its beginning; its trailer is then not checked,
    // and the seek below passes over the rest.
    const int kept = length < kMaxFunctionBytes ? length : kMaxFunctionBytes;
    if (input_->read(buf_ + 4, kept - 4) != kept - 4) damaged("WordPerfect file is damaged (RV)");
    functionLength_ = kept;
    if (length <= kMaxFunctionBytes) {
      // The last three bytes repeat the length and the code byte, which shows that the length led
      // to the function's true end.
      if (u16(buf_ + length - 3) != length || buf_[length - 1] != b) damaged("WordPerfect file is damaged (RV)");
    } else {
      input_->seek(start + length);
    }
    // Byte 5 counts the packet ids, which stand four bytes apart from byte 6 with the number in
    // the first two: the third is at bytes 14 and 15. Ids beyond the kept bytes are left out.
    if (buf_[4] & 0x80) {
      const int n = buf_[5];
      for (int i = 0; i < n && idCount_ < kMaxPrefixIds && 6 + 4 * i + 2 <= kept; ++i)
        ids_[idCount_++] = u16(buf_ + 6 + 4 * i);
    }
    // All tabs share one id; decode() takes their kind from the sub-code in buf_[1].
    functionId_ = b == kTabGroup ? kTabGroup : b * 256 + buf_[1];
  }
  decode();
  return functionId_;
}

void WP6Reader::decode() {
  const int kept = functionLength_;
  switch (functionId_) {
    case kTabGroup: {
      // The low three bits do not matter to the kind: 0x13 counts as 0x10. A sub-code matching no
      // case leaves tabKind_ as it was.
      const int sub = buf_[1] & ~7;
      if (sub == 0x10)
        tabKind_ = 0;
      else if (sub == 0x30)
        tabKind_ = 1;
      else if (sub == 0x38)
        tabKind_ = 2;
      else if (sub >= 0x40 && sub <= 0x50)
        tabKind_ = 3;
      else if (sub == 0x80)
        tabKind_ = 4;
      break;
    }
    case kLeftMargin:
      if (kept >= 9) leftMargin_ = u16(buf_ + 7);
      break;
    case kJustification:
      if (kept >= 8) justification_ = buf_[7];
      break;
    // Each tab set replaces the whole list. The buffer is zeroed, and its 154 bytes hold the
    // 4-byte head and 50 entries of 3, so the 49 entries allowed always fit.
    case kTabSet: {
      tabStops_.clear();
      uint8_t t[154] = {};
      if (kept > 7) std::memcpy(t, buf_ + 7, static_cast<size_t>(kept - 7 < 154 ? kept - 7 : 154));
      const int relative = t[0];
      const int adjustment = i16(t + 1);
      int count = t[3];
      if (count >= 50) count = 49;
      int base = adjustment;
      if (relative == 0 && (adjustment < 121 || adjustment > 5999)) base = 0;
      for (int i = 0; i < count && static_cast<int>(tabStops_.size()) < kMaxTabStops; ++i) {
        const uint8_t* e = t + 4 + 3 * i;
        if (e + 3 > t + sizeof t) break;
        const int position = i16(e + 1);
        // Below 128 the entry is a position of its own; otherwise the low seven bits are a repeat
        // count, each step measured from the stop before. With base 0, 1200 followed by 0x83 with
        // 600 gives 1200, 1800, 2400 and 3000.
        if (e[0] < 128) {
          tabStops_.push_back(position + base);
          continue;
        }
        int repeat = e[0] & 127;
        if (repeat < 1) repeat = 1;
        for (int r = 0; r < repeat && static_cast<int>(tabStops_.size()) < kMaxTabStops; ++r)
          tabStops_.push_back((tabStops_.empty() ? base : tabStops_.back()) + position);
      }
      break;
    }
    case kExtended:
      character_ = buf_[1];
      characterSet_ = buf_[2];
      break;
    default: break;
  }
}

// Tries the function's packet ids in order until one leads to a text packet, directly or through a
// list of children. The lookups move the input, so position and length are saved first and
// restored before the outcome is decided. False means the caller gets the function itself.
bool WP6Reader::openSubDocument() {
  const int id = functionId_;
  const int32_t resume = input_->position();
  const int32_t length = input_->getLength();
  Entry text;
  bool found = false;
  for (int i = 0; i < idCount_ && !found; ++i) {
    Entry entry;
    if (!readEntry(ids_[i], entry) || !usable(entry) || entry.used == 0 || entry.offset < 1 ||
        entry.offset >= documentArea_)
      continue;
    if (entry.flags & 1) {
      input_->seek(static_cast<int32_t>(entry.offset));
      const int children = readShort();
      // A list of more than 50 children ends the whole search, not just this id.
      if (children > 50) break;
      std::vector<int> numbers;
      for (int c = 0; c < children; ++c) numbers.push_back(readShort());
      for (int number : numbers) {
        Entry child;
        if (readEntry(number, child) && child.type == 8 && usable(child)) {
          text = child;
          found = true;
          break;
        }
      }
    }
    if (!found && entry.type == 8) {
      text = entry;
      found = true;
    }
  }
  int32_t from = 0, size = 0;
  if (found) {
    // After a 16-bit word come the text's offset, counted from the packet's start, and its size: a
    // packet at 1000 with offset 10 and size 200 gives bytes 1010 to 1209. The sums are taken in
    // 64 bits so that large values cannot wrap past the check.
    input_->seek(static_cast<int32_t>(text.offset));
    readShort();
    const int64_t start = text.offset + static_cast<int64_t>(readLong());
    const int64_t count = readLong();
    // A range outside the packet's file is left out.
    if (start < 0 || start + count > fullLength_) found = false;
    from = static_cast<int32_t>(start);
    size = static_cast<int32_t>(count);
  }
  input_->setLength(length);
  input_->seek(resume);
  if (!found) return false;
  // Nested too deeply: a space stands in for the sub-document, and true tells the caller that the
  // function is dealt with.
  if (static_cast<int>(stack_.size()) >= kMaxSubDocuments) {
    pushText(" ");
    return true;
  }
  stack_.push_back({resume, length});
  input_->setLength(from + size);
  input_->seek(from);
  char label[32];
  std::snprintf(label, sizeof label, "\n[%s:  ", subDocumentKind(id));
  // Pushed text is handed out before the input is read, so the label comes ahead of the contents.
  pushText(label);
  return true;
}

// Reads a character byte and its set byte. 0 ends a string, and also stands for too little room
// before end or a set above 13; a character without a mapping therefore becomes '?' rather than 0.
int WP6Reader::summaryChar(int32_t end) {
  if (input_->position() + 2 > end) return 0;
  const int c = input_->getc();
  const int set = input_->getc();
  if (set == 0 && c == 0) return 0;
  if (set == 0 && c == ' ') return ' ';
  if (set > 13) return 0;
  const int mapped = wpCharMap().lookup(set, c);
  return mapped ? mapped : '?';
}

// Turns one summary entry into a line of pushed text and moves summaryEntry_ to the next, or to 0
// after the last; false means none is left.
bool WP6Reader::summaryEntry() {
  if (summaryEntry_ == 0) return false;
  const int32_t current = summaryEntry_;
  if (current >= fullLength_) damaged("WordPerfect file is damaged (WP6S::NI 1)");
  input_->seek(current);
  uint8_t head[6] = {};
  input_->read(head, 6);
  const int size = u16(head);
  // A size of 0 would lead back to the same entry for ever.
  if (size == 0) damaged("WordPerfect file is damaged (WP6S::NI 2)");
  const int tag = u16(head + 2);
  const int flags = head[4];
  const int32_t next = current + size;
  summaryEntry_ = (next >= 1 && next < documentArea_ && next < summaryEnd_) ? next : 0;
  const int32_t end = next < fullLength_ ? next : fullLength_;

  std::string text;
  if (tag >= 1 && tag <= 50) text = std::string(kTagNames[tag]) + ": ";
  std::string name;
  for (int c; (c = summaryChar(end)) != 0;) name += static_cast<char>(c);
  if (!name.empty()) text += name + ": ";
  // Pads the label so that values line up: "Author: " has 8 characters and gets 12 spaces. Longer
  // labels are left whole.
  if (text.size() < 20) text.resize(20, ' ');
  if (flags & 0x10) {
    uint8_t d[10] = {};
    if (input_->position() + 10 <= end) input_->read(d, 10);
    char date[Country::kTextSize], time[Country::kTextSize];
    theCountry().formatDate(date, d[2], d[3], u16(d));
    theCountry().formatTime(time, d[4], d[5], d[6]);
    text += std::string(date) + " " + time;
  } else {
    const size_t most = (flags & 0x02) ? 255 : 1023;
    size_t n = 0;
    for (int c; n < most && (c = summaryChar(end)) != 0; ++n) text += static_cast<char>(c);
  }
  text += '\n';
  pushText(text);
  return true;
}
