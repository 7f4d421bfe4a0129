/*
 * Converts a tagged text document to RTF and hands it out in blocks. Construction reads the
 * sections once: records go to sections_, cell texts to texts_ and the places of tables to
 * tables_, and the position after them is kept in textStart_. From there readBlock lets scanText
 * fill out_, delivers what fits the caller's buffer and keeps the rest for the next call. Section
 * texts pass through the same scanText and out_, so out_ has to be empty before the document text
 * begins.
 */
#include "IMPORT/ami_reader.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "IMPORT/rtf_reader.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dstring.h"

namespace {

bool isAsciiLetter(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int32_t c) { return c >= '0' && c <= '9'; }

struct TagKind {
  const char* tag;
  int32_t kind;
};
// The numbers are those of AmiReader::Kind, which is private and cannot be named here; the two
// must be changed together.
const TagKind kTagKinds[] = {{"[frm]", 5},  {"[tbl]", 6}, {"[etbl]", 7}, {"[data]", 8},
                             {"[edoc]", 9}, {"[e]", 10},  {"[txt]", 11}};

// Ami Pro counts indents in units of which kIndentUnit make a column; the
// RTF reader takes twips, as many to a column.
int32_t twipsOfColumns(int32_t columns) { return columns * RtfReader::kTwipsPerColumn; }

}  // namespace

// size_ is taken from input_, which works because input_ is declared first in the class and so is
// initialised first.
AmiReader::AmiReader(lxhInputSource* source)
    : GenericViewer(source, kTypeName, kTypeId), input_(source, kInputSize), size_(input_.size()) {
  scanSections();
}

AmiReader::~AmiReader() = default;

// getc gives 0 for a zero byte as well as at the end, so atEnd() decides: at the end there is
// nothing to put back.
int32_t AmiReader::peek() {
  const int32_t c = input_.getc();
  if (c != 0 || !input_.atEnd()) input_.unget();
  return c;
}

// c is the character already read. A CR LF or LF CR pair counts as one line end, while two equal
// characters are two, so an empty line is not swallowed.
void AmiReader::skipLine(int32_t c) {
  while (c != '\r' && c != '\n' && c != 0) c = input_.getc();
  if (c == 0) return;
  const int32_t next = peek();
  if ((next == '\r' || next == '\n') && next != c) input_.getc();
}

// Tells records apart by their first significant character and the tabs before it on the line:
// "\t2\t3" gives kNumbers with 2 and 3, but "2" at the line's start begins a text block. The kind
// starts as kFileEnd, so the returns at the end of input need not set it.
AmiReader::Section AmiReader::readSection() {
  Section s;
  s.kind = kFileEnd;
  if (input_.atEnd()) return s;
  int32_t tabs = 0;
  for (;;) {
    const int32_t c = input_.getc();
    if (c == 0) {
      if (input_.atEnd()) return s;
      continue;
    }
    if (c == ' ' || c == '>') continue;
    if (c == '\t') {
      ++tabs;
      continue;
    }
    if (c == '\r' || c == '\n') {
      tabs = 0;
      continue;
    }
    s.tabs = tabs;
    if (c == '[') {
      input_.unget();
      DString tag(64);
      input_.readLine(tag);
      s.kind = kOtherTag;
      // The whole line must equal the tag; with anything after the bracket it stays kOtherTag.
      for (const TagKind& k : kTagKinds)
        if (std::strcmp(tag.text(), k.tag) == 0) s.kind = k.kind;
      debugLogString("Tag = ", tag.text());
      if (s.kind == kData) debugLog("tkData");
      return s;
    }
    if (isDigit(c) && tabs > 0) {
      input_.unget();
      DString line(64);
      input_.readLine(line);
      DStringList parts;
      parts.splitAny(line.text(), "\t \r\n", false);
      for (int i = 0; i < 5 && i < parts.count(); ++i) s.numbers[i] = std::atoi(parts.at(i));
      s.kind = kNumbers;
      debugLogNumbers("   NumData: ", s.numbers[0], s.numbers[1]);
      return s;
    }
    if (tabs == 0 && (isAsciiLetter(c) || isDigit(c) || c == '<' || c == '@')) {
      input_.unget();
      scanText(false, 0);
      texts_.add(out_.text(), out_.length());
      s.value = texts_.count() - 1;
      s.kind = kTextBlock;
      debugLogNumber("TextBlock: ", out_.length());  // the document's words stay out of the log
      // readBlock scans only when out_ is empty, so a cell text left here would come out as the
      // first block of the document.
      out_.clear();
      return s;
    }
    skipLine(c);
    tabs = 0;
  }
}

void AmiReader::scanSections() {
  for (;;) {
    const Section s = readSection();
    if (s.kind == kFileEnd || s.kind == kDocument) break;
    if (s.kind == kOtherTag || s.kind == kTextTag) continue;
    // Taken before push_back, so it is the index the "[tbl]" record itself is about to get.
    if (s.kind == kTable) tables_.push_back(static_cast<int32_t>(sections_.size()));
    sections_.push_back(s);
  }
  textStart_ = input_.getPosition();
  scanned_ = true;
}

void AmiReader::restart(TextPosition*) {
  if (!scanned_) scanSections();
  input_.seek(textStart_);
  done_ = false;
  // A restart gives the same text as the first reading.
  out_.clear();
  // If reading stopped inside a note, a leftover depth of 1 would make the '>' that ends the
  // document close a label instead.
  labelDepth_ = 0;
}

void AmiReader::skipPastTagEnd() {
  for (int32_t c = input_.getc(); c != '>'; c = input_.getc())
    if (c == 0 && input_.atEnd()) return;
}

void AmiReader::setAttribute(int32_t x, bool on) {
  switch (x) {
    case ' ':
      out_.setBold(false);
      out_.setItalic(false);
      out_.setUnderline(false);
      break;
    case '!': out_.setBold(on); break;
    case '"': out_.setItalic(on); break;
    case '#':
    case '$':
    case ')': out_.setUnderline(on); break;
    case '@':
      if (on) out_.alignLeft();
      break;
    case 'A':
      if (on)
        out_.alignRight();
      else
        out_.alignLeft();
      break;
    case 'B':
      if (on)
        out_.alignCenter();
      else
        out_.alignLeft();
      break;
    default: break;
  }
}

void AmiReader::readTagValues() {
  std::string text;
  for (;;) {
    const int32_t c = input_.getc();
    if (c == '>') break;
    if (c == 0 && input_.atEnd()) return;  // no end: the values stay
    // Longer text is read on to the '>' but not kept, so the position after the tag is right
    // whatever its length.
    if (static_cast<int32_t>(text.size()) < kMaxTagValueText) text += static_cast<char>(c);
  }
  DStringList parts;
  parts.splitAny(text.c_str(), ", ", false);
  for (int i = 0; i < kTagValues; ++i) values_[i] = i < parts.count() ? std::atoi(parts.at(i)) : 0;
}

// Division drops fractions toward zero, and the first line is relative to the left indent. For
// "0,720,1440,0" the left value is 0, so the third gives 1440 / 144 = 10 columns, and the first
// line gets 720 / 144 - 10 = -5.
void AmiReader::setIndents() {
  int32_t left = values_[0] / kIndentUnit;
  if (left == 0) left = values_[2] / kIndentUnit;
  out_.setLeftIndent(twipsOfColumns(left));
  const int32_t right = values_[3] / kIndentUnit;
  if (right != 0) out_.setRightIndent(twipsOfColumns(right));
  const int32_t first = values_[1] / kIndentUnit - left;
  if (first != 0) out_.setFirstIndent(twipsOfColumns(first));
}

// Starts at the "[tbl]" record, takes the column count from the first line of numbers and writes
// the texts that follow "[data]". With 2 columns, cell 1 is followed by a tab and cell 2 by a
// paragraph; with a count of 0 or less each cell gets a tab. A number without a table inserts
// nothing.
void AmiReader::insertTable(int32_t n) {
  debugLogNumber("Inserting table ", n);
  if (n < 0 || n >= tableCount()) return;
  int32_t columns = 0;
  bool started = false, sized = false;
  int32_t cells = 0;
  for (size_t i = static_cast<size_t>(tables_[static_cast<size_t>(n)]); i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (s.kind == kNumbers && !sized) {
      sized = true;
      columns = s.numbers[1];
      debugLogNumber(" rows: ", s.numbers[0]);
      debugLogNumber(" cols: ", columns);
    } else if (s.kind == kData) {
      started = true;
    } else if (started && s.kind == kTextBlock) {
      out_.appendText(texts_.at(s.value));
      ++cells;
      if (columns > 0 && cells % columns == 0)
        out_.newLine();
      else
        out_.tab();
    } else if (started && (s.kind == kTableEnd || s.kind == kEnd)) {
      break;
    }
  }
}

bool AmiReader::readSpecialTag(int32_t x) {
  switch (x) {
    case 'B': out_.putChar('*'); return true;
    case 'F':
    case 'x':
    case 'N':
    case 'H':
    case 'h':
      // The label's text is left in the input for scanText, which lowers the depth again at the
      // closing '>'.
      ++labelDepth_;
      out_.beginLabel(x == 'N' ? "Note" : x == 'H' ? "Header" : x == 'h' ? "Footer" : "Footnote");
      return false;
    case 'P': out_.pageBreak(); return true;
    case 'I':
      readTagValues();
      setIndents();
      return false;
    case 't':
      readTagValues();
      insertTable(values_[0]);
      return false;
    default: return true;
  }
}

void AmiReader::readTag() {
  const int32_t k = input_.getc();
  switch (k) {
    // The character is computed from the one after the mark: 'A' (65) gives 33, which is '!',
    // here, and 129 and 193 in the next two cases.
    case '*': out_.putChar(static_cast<char>(input_.getc() - 32)); break;
    case '/': out_.putChar(static_cast<char>(input_.getc() + 64)); break;
    case '\\': out_.putChar(static_cast<char>(input_.getc() + 128)); break;
    case ';': out_.putChar('>'); break;
    case '+': setAttribute(input_.getc(), true); break;
    case '-': setAttribute(input_.getc(), false); break;
    case ':':
      if (!readSpecialTag(input_.getc())) return;
      break;
    default: break;
  }
  skipPastTagEnd();
}

// Empties out_ first, so earlier output must have been taken. Labels may stay open between calls,
// since their depth is kept in the object.
void AmiReader::scanText(bool documentEnd, int32_t limit) {
  out_.clear();
  if (done_) return;
  for (;;) {
    const int32_t c = input_.getc();
    if (c == 0) {
      if (input_.atEnd()) return;
    } else if (c == '\n') {
      if (peek() == '\r') {
        input_.getc();
        out_.newLine();
      }
    } else if (c == '<') {
      readTag();
    } else if (c == '>') {
      if (peek() == '>') {
        out_.putChar('>');
      } else if (labelDepth_ > 0) {
        --labelDepth_;
        out_.endLabel();
      } else if (out_.length() > 0 || documentEnd) {
        // Without this the next readBlock would go on into whatever follows the document's end.
        if (documentEnd) done_ = true;
        return;
      }
    } else if (c == '@') {
      if (peek() == '@') {
        input_.getc();
        out_.putChar('@');
      } else {
        for (int32_t d = input_.getc(); d != '@'; d = input_.getc())
          if (d == 0 && input_.atEnd()) break;
      }
    } else {
      out_.putChar(static_cast<char>(c));
    }
    // Tested after a whole step, and a table is one step, so the text can pass the limit.
    // readBlock asks for 32000 - 512 = 31488, and input_ stays where the next call goes on.
    if (limit > 0 && out_.length() >= limit) return;
  }
}

void AmiReader::readBlock(TextBlock* block) {
  block->position.clear();
  block->length = 0;
  block->progress = 0;
  if (out_.length() == 0 && !done_) scanText(true, kTextRoom - kFillMargin);
  int32_t n = out_.length();
  if (n > static_cast<int32_t>(block->bufferSize)) n = static_cast<int32_t>(block->bufferSize);
  // Without a buffer the length is 0 and out_ keeps its text, so nothing is lost by such a call.
  if (n > 0 && block->buffer)
    std::memcpy(block->buffer, out_.text(), static_cast<size_t>(n));
  else
    n = 0;
  block->length = static_cast<uint32_t>(n);
  // In thousandths of the input read so far: position 512 of 2048 gives 250. Scanning runs ahead
  // of delivery, so 1000 can be reached while text still waits in out_.
  const int64_t progress = size_ > 0 ? input_.getPosition() * 1000 / size_ : 1000;
  block->progress = static_cast<uint32_t>(progress > 1000 ? 1000 : progress < 0 ? 0 : progress);
  if (n >= out_.length())
    out_.clear();
  else
    out_.remove(0, n);
}

void* makeAmiViewer(lxhInputSource* source) { return new (std::nothrow) AmiReader(source); }
