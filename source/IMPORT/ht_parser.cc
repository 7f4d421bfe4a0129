/*
 * Turns a marked-up text document into a stream of RTF. readBlock calls step until more than half
 * a block of RTF waits in out_, then hands over what fits and leaves the rest for later. step
 * takes one character, or a whole command line, and keeps marks, code page and open spans in
 * members, so what a character yields depends on the text before it.
 */
#include "IMPORT/ht_parser.h"

#include <cstring>

#include "OBJECTS/text_utils.h"

namespace {

bool isLineEnd(int32_t c) { return c == '\r' || c == '\n'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A mark character: neither white space nor a letter or digit.
bool canMark(char c) {
  // Unsigned, since a byte above 127 can be negative as a plain char and would fail the test
  // against the blank.
  const auto u = static_cast<unsigned char>(c);
  return u > ' ' && !isAsciiLetter(c) && !(c >= '0' && c <= '9');
}

}  // namespace

HtParser::HtParser(lxhInputSource* source)
    : GenericViewer(source, kName, kViewerTypeId), reader_(source, 2048), size_(reader_.size()) {
  readTitle();
  restart(nullptr);
}

HtParser::~HtParser() = default;

void HtParser::readTitle() {
  XString line(kLineSize);
  while (!reader_.atEnd()) {
    reader_.readLine(line);
    if (findNoCase(line.text(), ".title") == line.text()) {
      // ".title" and one separator make 7 characters: ".title Tea" gives "Tea", while a bare
      // ".title" leaves the title empty.
      if (line.length() > 7) title_ = line.text() + 7;
      title_.trimRight();
      copyString(fileInfo_.displayName, title_.text(), sizeof fileInfo_.displayName);
      break;
    }
  }
  reader_.seek(0);
}

void HtParser::restart(TextPosition*) {
  reader_.seek(0);
  out_.beginDocument();
  out_.appendText("\\LexhoundHyper ");
  sent_ = 0;
  linkMark_ = '@';
  targetMark_ = '^';
  oem_ = false;
  linkOpen_ = targetOpen_ = false;
  lineStart_ = true;
}

void HtParser::skipLineEndPair(int32_t c) {
  if (reader_.atEnd()) return;
  const int32_t next = reader_.getc();
  // An equal character is a line end of its own: LF LF is two lines, CR LF one.
  if (!isLineEnd(next) || next == c) reader_.unget();
}

void HtParser::endLine() {
  out_.newLine();
  lineStart_ = true;
}

void HtParser::readCommand() {
  XString line(kLineSize);
  while (!reader_.atEnd()) {
    const int32_t c = reader_.getc();
    if (isLineEnd(c)) {
      skipLineEndPair(c);
      break;
    }
    line.appendChar(static_cast<char>(c));
  }
  line.trimRight();  // a CR before the end, blanks
  XString word(32);
  for (const char* p = line.text(); isAsciiLetter(*p) && word.roomLeft() > 0; ++p) word.appendChar(*p);
  // step has already taken the '.', so "LinkMark ~" gives '~'. A bare "LinkMark" gives 'k', which
  // canMark refuses, and the old mark stays.
  const char last = line.isEmpty() ? 0 : line.text()[line.length() - 1];
  if (word.compareNoCase("LinkMark") == 0) {
    if (canMark(last)) linkMark_ = last;
  } else if (word.compareNoCase("TargMark") == 0) {
    if (canMark(last)) targetMark_ = last;
  } else if (word.compareNoCase("Ascii") == 0) {
    oem_ = true;
  } else if (word.compareNoCase("Ansi") == 0) {
    oem_ = false;
  }
}

void HtParser::step() {
  int32_t c = reader_.getc();
  if (lineStart_) {
    if (c == kCommandMark) {
      // lineStart_ stays true here, so a command directly below this one is recognised too.
      readCommand();
      return;
    }
    lineStart_ = false;
  }
  if (isLineEnd(c)) {
    skipLineEndPair(c);
    endLine();
    return;
  }
  if (c == 0) return;
  char ch = static_cast<char>(c);
  if (oem_) ch = oemToAnsiChar(ch);
  // Tested first, so a character set as both marks toggles links.
  if (ch == linkMark_) {
    linkOpen_ = !linkOpen_;
    if (linkOpen_)
      out_.strikeOn();
    else
      out_.strikeOff();
  } else if (ch == targetMark_) {
    targetOpen_ = !targetOpen_;
    if (targetOpen_)
      out_.hiddenOn();
    else
      out_.hiddenOff();
  } else {
    out_.putEscapedChar(ch);
  }
}

void HtParser::readBlock(TextBlock* block) {
  block->position.clear();
  const int32_t half = static_cast<int32_t>(block->bufferSize / 2);
  while (out_.length() - sent_ <= half && !reader_.atEnd()) step();
  // endLine sets lineStart_, so later calls at the end add no further line.
  if (reader_.atEnd() && !lineStart_) endLine();  // the last line had no line end
  // What does not fit waits for the next block.
  int32_t n = out_.length() - sent_;
  if (n > static_cast<int32_t>(block->bufferSize)) n = static_cast<int32_t>(block->bufferSize);
  std::memcpy(block->buffer, out_.text() + sent_, static_cast<size_t>(n));
  block->length = static_cast<uint32_t>(n);
  sent_ += n;
  if (sent_ == out_.length()) {
    out_.clear();
    sent_ = 0;
  }
  const int64_t progress = size_ > 0 ? reader_.getPosition() * 1000 / size_ : 1000;
  block->progress = static_cast<uint32_t>(progress > 1000 ? 1000 : progress < 0 ? 0 : progress);
}
