/*
 * Reads RTF from the owner's input and feeds it to the owner's text formatter, one line for each
 * readNextBlock. Plain runs go over straight from the input's buffer; a backslash leads through
 * controlWord and the word table to act, and braces save and restore the layout. Characters put
 * back on the owner are read before the input goes on, which is also how labels such as
 * "[Footnote: " get into the text. readTypeAlias rewinds the input, so it must not be called in
 * the middle of reading.
 */
#include "IMPORT/rtf_reader.h"

#include <cstring>

#include "IMPORT/import_text.h"
#include "INDEX/text_field_table.h"
#include "IO/io_file.h"
#include "OBJECTS/name_value_table.h"
#include "OBJECTS/text_utils.h"

namespace {

const NameValuePair kWords[] = {
    {"PAR", kRtfPar},
    {"LINE", kRtfLine},
    {"PARD", kRtfPard},
    {"TQR", kRtfTqr},
    {"TQC", kRtfTqc},
    {"TX", kRtfTx},
    {"QR", kRtfQr},
    {"QL", kRtfQl},
    {"QC", kRtfQc},
    {"FI", kRtfFi},
    {"LI", kRtfLi},
    {"RI", kRtfRi},
    {"MARGL", kRtfMargl},
    {"MARGR", kRtfMargr},
    {"'", kRtfHex},
    {"~", kRtfTilde},
    {"TAB", kRtfTab},
    {"-", kRtfOptionalHyphen},
    {"_", kRtfUnderscore},
    {"PAPERW", kRtfPaperw},
    {"FOOTNOTE", kRtfFootnote},
    {"BULLET", kRtfBullet},
    {"FONTTBL", kRtfFonttbl},
    {"COLORTBL", kRtfColortbl},
    {"HEADER", kRtfHeader},
    {"HEADERL", kRtfHeader},
    {"HEADERR", kRtfHeader},
    {"HEADERF", kRtfHeader},
    {"FOOTER", kRtfFooter},
    {"FOOTERL", kRtfFooter},
    {"FOOTERR", kRtfFooter},
    {"FOOTERF", kRtfFooter},
    {"STYLESHEET", kRtfStylesheet},
    {"ANSI", kRtfAnsi},
    {"INFO", kRtfInfo},
    {"FIELD", kRtfField},
    {"*", kRtfStar},
    {"CELL", kRtfCell},
    {"I", kRtfItalic},
    {"UL", kRtfUnderline},
    {"B", kRtfBold},
    {"PLAIN", kRtfPlain},
    {"V", kRtfHidden},
    {"STRIKE", kRtfStrike},
    {"PICT", kRtfPict},
    {"HTMLPRE", kRtfHtmlPre},
    {"LEXHOUNDHYPER", kRtfHyperMode},
    {"LEXHOUNDTYPE", kRtfTypeAlias},
    {"LEXHOUNDFIELD", kRtfFieldMark},
    {"PAGE", kRtfPage},
    {nullptr, 0},
};

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything that is no hex digit, including the 0 that next() returns at the end.
int hexValue(int c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int columns(int32_t twips) { return twips / RtfReader::kTwipsPerColumn; }

// The characters a field name loses.
bool isDroppedFromFieldName(char c) { return c != 0 && std::strchr(" ';:.,{}[]()*&^%$#@!~`", c) != nullptr; }

// The two attributes that "\plain" leaves as they are.
constexpr uint32_t kHyperAttributes = TextFormatDef::kHidden | TextFormatDef::kLabelSpan;

}  // namespace

// ---- ControlWordTable

ControlWordTable::ControlWordTable() {
  // Looked up without case: ASCII letters folded. A name given twice keeps
  // its last code.
  for (const NameValuePair* p = kWords; !isBlank(p->name); ++p) {
    const size_t n = std::strlen(p->name);
    char name[sizeof Slot::name];
    if (n >= sizeof name) continue;  // longer than any word the reader knows
    for (size_t k = 0; k < n; ++k) name[k] = lowerAscii(p->name[k]);
    size_t i = slotOf(name, n);
    // Probes onward past slots taken by other names to the same name or a free slot. The mask
    // wraps the index, which needs kSlots to be a power of two, and at least one slot must stay
    // free or the search for an absent name would not end.
    while (slots_[i].length != 0 && (slots_[i].length != n || std::memcmp(slots_[i].name, name, n) != 0))
      i = (i + 1) & (kSlots - 1);
    std::memcpy(slots_[i].name, name, n);
    slots_[i].length = static_cast<uint8_t>(n);
    slots_[i].code = p->value < 0 ? kRtfUnknown : p->value;
  }
}

const ControlWordTable& ControlWordTable::instance() {
  static const ControlWordTable table;
  return table;
}

// Expects the name in lower case, as the table stores it. Slots are not emptied again, so the
// first free one proves that the name is absent.
int32_t ControlWordTable::codeOf(const char* name, size_t n) const {
  if (n == 0 || n >= sizeof Slot::name) return kRtfUnknown;
  for (size_t i = slotOf(name, n); slots_[i].length != 0; i = (i + 1) & (kSlots - 1))
    if (slots_[i].length == n && std::memcmp(slots_[i].name, name, n) == 0) return slots_[i].code;
  return kRtfUnknown;
}

// Splits a word into name and parameter at the first digit, or at a minus with a digit after it:
// "fi-360" gives "fi" and -360. A lone "-" stays a name. hasParameter tells "b0" from "b", whose
// parameters could otherwise not be told apart.
ControlWordTable::Entry ControlWordTable::lookup(const char* word) const {
  Entry e;
  if (!word) return e;
  char name[kMaxLookup + 1];
  int n = 0;
  while (n < kMaxLookup && word[n]) {
    name[n] = lowerAscii(word[n]);
    ++n;
  }
  int letters = n;
  for (int i = 0; i < n; ++i) {
    const bool negative = name[i] == '-' && i + 1 < n && isDigit(name[i + 1]);
    if (!isDigit(name[i]) && !negative) continue;
    // In 64 bits the value can pass INT32_MAX by one more digit without overflowing, after which
    // it stops growing and is clamped: 9999999999 gives 2147483647.
    int64_t v = 0;
    for (int j = negative ? i + 1 : i; j < n && isDigit(name[j]); ++j)
      if (v <= INT32_MAX) v = v * 10 + (name[j] - '0');
    if (v > INT32_MAX) v = INT32_MAX;
    e.parameter = static_cast<int32_t>(negative ? -v : v);
    e.hasParameter = true;
    letters = i;
    break;
  }
  e.code = codeOf(name, static_cast<size_t>(letters));
  return e;
}

// ---- RtfReader

RtfReader::RtfReader(ImportText& owner, const RtfDialect& dialect)
    : owner_(owner),
      format_(owner.format()),
      dialect_(dialect),
      words_(ControlWordTable::instance()),
      ansi_(dialect.ansiAtStart) {
  groups_.reserve(50);
}

void RtfReader::readTypeAlias() {
  InputBuffer* input = owner_.input();
  if (!input) return;
  input->rewind();
  char head[kAliasScan + 1] = {};
  const int32_t got = input->read(head, kAliasScan);
  head[got > 0 ? got : 0] = 0;
  input->rewind();
  const char* word = std::strstr(head, "LexhoundType");
  // 13 is the 12 letters of the word and the one delimiter after it; a word cut off by the end of
  // the scan is ignored.
  if (!word || word + 13 > head + (got > 0 ? got : 0)) return;
  const char* start = word + 13;
  const char* end = std::strchr(start, '}');
  // The closing brace must also lie within the bytes scanned, or the type stays as it was.
  if (!end) return;
  alias_.clear();
  for (const char* p = start; p < end && alias_.length() < 40; ++p) alias_.appendChar(*p);
  // Only the two names below change the id; any other alias changes just the name.
  uint16_t id = owner_.getTypeId();
  if (alias_.compare("Database Record") == 0) id = 232;
  if (alias_.compare("Eudora Message") == 0) id = 237;
  owner_.setType(alias_.text(), id);
}

// Resets the reader's own state only; the position of the input and the formatter's contents are
// left alone.
void RtfReader::restart() {
  groups_.clear();
  unsavedGroups_ = 0;
  paperWidth_ = kPaperWidth;
  tabsResetPending_ = true;
  previous_ = current_ = 0;
  ansi_ = dialect_.ansiAtStart;
  hyper_ = false;
}

// Returns 0 both at the end and for a NUL byte, so callers test atEnd() as well to tell the two
// apart.
int RtfReader::next() {
  const int c = owner_.nextByte();
  return c < 0 ? 0 : c;
}

// Characters put back still count as input, even when the input itself is used up.
bool RtfReader::atEnd() {
  const InputBuffer* input = owner_.input();
  return !input || (input->isAtEnd() && !owner_.hasPushedBack());
}

void RtfReader::putText(int c) { format_.putChar(c); }

void RtfReader::pushText(const char* text) {
  // What is put back last is read first, so the text goes in from its end to its start.
  for (size_t i = std::strlen(text); i > 0; --i) owner_.pushBack(static_cast<uint8_t>(text[i - 1]));
}

// Returns 0 after a line with more to come, and -1 once the text has ended, whether before this
// call or during it.
int RtfReader::readNextBlock(FieldTracker* fields) {
  if (format_.isTextEnded() || atEnd()) return -1;
  // Kept for this call only, for fieldMark to report to; it is cleared again before the normal
  // return.
  fields_ = fields;
  format_.startLine();
  while (!format_.isLineEnded()) {
    // The buffer may be used directly only while nothing is put back, because those characters
    // come first.
    if (InputBuffer* input = owner_.input(); input != nullptr && !owner_.hasPushedBack() && input->remaining() > 0) {
      // A run of plain text straight from the input's buffer.
      const uint8_t* text = input->peek();
      const int available = input->remaining();
      // Without ansi_, bytes from 0x80 need the OEM conversion further down, so the run stops
      // before them.
      const uint8_t top = ansi_ ? 0xFF : 0x7F;
      int run = 0;
      while (run < available && text[run] >= 28 && text[run] <= top && text[run] != '\\' && text[run] != '{' &&
             text[run] != '}')
        ++run;
      // The formatter may take less than the run, or nothing; in that case one character goes the
      // slow way below, so the loop still advances.
      const int taken = run > 0 ? format_.putPlain(text, run) : 0;
      if (taken > 0) {
        // Leaves both as if the characters had been read singly: after "abc" they are 'b' and 'c'.
        // controlWord relies on previous_ to see an opening brace.
        previous_ = taken > 1 ? text[taken - 2] : current_;
        current_ = text[taken - 1];
        input->advance(taken);
        continue;
      }
    }
    previous_ = current_;
    int c = next();
    if (!ansi_ && c >= 128) c = static_cast<uint8_t>(oemToAnsiChar(static_cast<char>(c)));
    current_ = c;
    if (c >= 28 && c != '\\' && c != '{' && c != '}') {
      putText(c);
      continue;
    }
    switch (c) {
      case 0:
      case 26:
        // A NUL or end-of-file byte inside the document is nothing.
        if (atEnd()) format_.putChar(26);
        break;
      case 1: format_.putChar(10); break;  // pushed back by named groups
      case 9: format_.putChar(9); break;
      case 10:
      // Raw line ends only lay out the RTF source; breaks in the text come from words such as
      // "\par".
      case 13: break;
      case 12:
        if (dialect_.formFeedBreaksPage)
          format_.putChar(12);
        else
          format_.putEscaped(12);
        break;
      case '\\': controlWord(); break;
      case '{': groupOpen(); break;
      case '}': groupClose(); break;
      default: format_.putEscaped(c); break;
    }
  }
  fields_ = nullptr;
  return format_.isTextEnded() ? -1 : 0;
}

void RtfReader::controlWord() {
  // previous_ is the character before the backslash, so this holds for "{\pict" but not for
  // "{a\pict".
  const bool opensGroup = previous_ == '{';
  const int c = next();
  if (c == '\'') {
    hexCharacter();
    return;
  }
  if (c == '\\' || c == '{' || c == '}' || c == '_') {
    putText(c);
    return;
  }
  if (c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
    // A backslash before white space or the end stands for nothing.
    if (c != 0) owner_.pushBack(c);
    return;
  }
  if (!isLetter(c)) {
    // A control symbol is the one character after the backslash.
    const char symbol[2] = {static_cast<char>(c), 0};
    act(words_.lookup(symbol), opensGroup);
    return;
  }
  act(readWord(c), opensGroup);
}

ControlWordTable::Entry RtfReader::readWord(int first) {
  // Room for kMaxWord letters, a minus, ten digits and the closing zero, which is kMaxWord + 12.
  char word[kMaxWord + 16];
  int n = 0;
  int c = first;
  while (isLetter(c) && n < kMaxWord) {
    word[n++] = static_cast<char>(c);
    // The letters after it straight from the input's buffer.
    if (InputBuffer* input = owner_.input(); input != nullptr && !owner_.hasPushedBack()) {
      const uint8_t* p = input->peek();
      const int available = input->remaining();
      int k = 0;
      while (k < available && n < kMaxWord && isLetter(p[k])) word[n++] = static_cast<char>(p[k++]);
      input->advance(k);
    }
    c = next();
  }
  if (isLetter(c)) {
    // Past the longest word: the rest of the letters are text.
    owner_.pushBack(c);
    word[n] = 0;
    // The parameter is not looked for here, since the letters left over come before it.
    return words_.lookup(word);
  }
  // A minus belongs to the number only before a digit. Otherwise the character after it is put
  // back here and the minus itself at the end, so both are read again in their order.
  if (c == '-') {
    const int d = next();
    if (isDigit(d)) {
      word[n++] = '-';
      c = d;
    } else if (d != 0 || !atEnd()) {
      owner_.pushBack(d);
    }
  }
  // The number is held to ten digits; the rest of it is passed over.
  for (int digits = 0; isDigit(c); c = next())
    if (digits++ < 10) word[n++] = static_cast<char>(c);
  word[n] = 0;
  // One blank ends the word and belongs to it; any other delimiter is read
  // again as what it is.
  if (c != ' ' && !(c == 0 && atEnd())) owner_.pushBack(c);
  return words_.lookup(word);
}

// Takes one or two hex digits: "\'e9" gives 14 * 16 + 9 = 233, while "\'4x" gives 4 and leaves the
// x to be read again. Without a digit nothing is put.
void RtfReader::hexCharacter() {
  int v = 0, digits = 0;
  while (digits < 2) {
    const int c = next();
    const int d = hexValue(c);
    if (d < 0) {
      if (c != 0 || !atEnd()) owner_.pushBack(c);
      break;
    }
    v = v * 16 + d;
    ++digits;
  }
  if (digits == 0) return;
  if (!ansi_) v = static_cast<uint8_t>(oemToAnsiChar(static_cast<char>(v)));
  if (v == 0)
    putText(' ');  // a NUL in the text would end the line's text
  else if (v < 32)
    format_.putEscaped(v);
  else
    putText(v);
}

void RtfReader::act(const ControlWordTable::Entry& word, bool opensGroup) {
  const int32_t p = word.parameter;
  // "\b" and "\b1" switch an attribute on, "\b0" off.
  const bool on = !(word.hasParameter && p == 0);
  switch (word.code) {
    case kRtfPar:
    case kRtfLine:
      format_.putChar(10);
      // The indents end with the line, so RTF for this reader repeats them after each break, as
      // putField does with "\par\li1152".
      format_.setIndentLevel(0);
      format_.setRightIndent(0);
      break;
    case kRtfPard: paragraphReset(); break;
    case kRtfTx:
      // The first "\tx" after a reset removes the old stops and later ones add to it, so "\tx2304
      // \tx4608" leaves exactly those two.
      if (tabsResetPending_) {
        format_.clearTabStops();
        tabsResetPending_ = false;
      }
      format_.addTabStop(format_.getLeftMargin() + columns(p));
      break;
    case kRtfQr:
      format_.setAlignment(TextFormatDef::kRight);
      format_.putChar(10);
      break;
    case kRtfQl:
      format_.setAlignment(TextFormatDef::kLeft);
      format_.putChar(10);
      break;
    case kRtfQc: format_.setAlignment(TextFormatDef::kCentre); break;
    case kRtfFi: format_.setFirstIndent(columns(p)); break;
    case kRtfLi:
      if (p >= 0) format_.setIndentLevel(columns(p));
      break;
    case kRtfRi:
      if (p >= 0) format_.setRightIndent(columns(p));
      break;
    case kRtfMargl: format_.setLeftMargin(columns(p)); break;
    // "\margr" is a distance from the right edge, while the formatter gets a column from the left.
    // A "\paperw" therefore counts only if it comes before.
    case kRtfMargr: format_.setRightMargin(paperWidth_ - columns(p)); break;
    case kRtfTilde:
    case kRtfUnderscore:
    case kRtfCell: putText(' '); break;
    case kRtfTab: format_.putChar(9); break;
    case kRtfPaperw: paperWidth_ = columns(p); break;
    case kRtfFootnote: namedGroup("Footnote"); break;
    case kRtfHeader: namedGroup("Header"); break;
    case kRtfFooter: namedGroup("Footer"); break;
    // 149 is the bullet in the Windows ANSI code page; without ANSI text a star stands in for it.
    case kRtfBullet: putText(ansi_ && dialect_.bulletFollowsAnsi ? 149 : '*'); break;
    case kRtfStar:
      if (opensGroup && !starredDestination()) skipGroup(nullptr);
      break;
    case kRtfFonttbl:
    case kRtfColortbl:
    case kRtfStylesheet:
    case kRtfInfo:
    case kRtfPict:
      // Skipping is right only when the word is first in its group; elsewhere it would swallow the
      // rest of the surrounding group.
      if (opensGroup) skipGroup(nullptr);
      break;
    case kRtfField:
      if (dialect_.fieldDropsGroup && opensGroup) skipGroup(nullptr);
      break;
    case kRtfAnsi: ansi_ = true; break;
    case kRtfItalic: setAttribute(TextFormatDef::kItalic, on); break;
    case kRtfUnderline: setAttribute(TextFormatDef::kUnderline, on); break;
    case kRtfBold: setAttribute(TextFormatDef::kBold, on); break;
    // Turns bold, italic and underline off; the flags passed on keep hidden text and label spans
    // in their present state.
    case kRtfPlain: switchAttributes(format_.flags & kHyperAttributes); break;
    case kRtfHidden:
      // Hidden text and "\strike" have an effect only after the word that sets hyper_.
      if (hyper_) setAttribute(TextFormatDef::kHidden, on);
      break;
    case kRtfStrike:
      if (hyper_) setAttribute(TextFormatDef::kLabelSpan, on);
      break;
    case kRtfHtmlPre: format_.setPreformatted(on); break;
    case kRtfHyperMode: hyper_ = true; break;
    case kRtfTypeAlias: skipGroup(nullptr); break;  // read when the document was opened
    case kRtfFieldMark: fieldMark(); break;
    case kRtfPage:
      if (dialect_.pageEndsLine) format_.putChar(10);
      format_.putChar(12);
      break;
    default: break;  // an unknown word, "\tqr", "\tqc", "\-": nothing
  }
}

void RtfReader::groupOpen() {
  // Groups nested deeper than the limit are just counted, so their closing braces are not matched
  // with saved layouts of outer groups.
  if (groups_.size() >= kMaxSavedGroups) {
    ++unsavedGroups_;
    return;
  }
  SavedGroup saved;
  saved.layout.assign(format_);
  groups_.push_back(saved);
}

void RtfReader::groupClose() {
  // The counted groups are the innermost ones and so close first; they restore nothing.
  if (unsavedGroups_ > 0) {
    --unsavedGroups_;
    return;
  }
  // A closing brace too many is ignored.
  if (groups_.empty()) return;
  SavedGroup saved = groups_.back();
  groups_.pop_back();
  // Must come before the assign: it compares the saved flags with the current ones to put the
  // switching codes into the text. After the assign they would be equal, and no code would be
  // written.
  switchAttributes(saved.layout.flags);
  format_.assign(saved.layout);
  if (saved.named) {
    // Read in the opposite order: the bracket that closes the label, then 1, which readNextBlock
    // turns into a line break.
    owner_.pushBack(1);
    owner_.pushBack(']');
  }
}

// Passes over the rest of the current group, nested groups included, then closes it, since its
// closing brace was consumed here. The depth starts at 1 because the opening brace has already
// been read. The collected text has neither braces nor backslashes that are syntax, but keeps the
// letters of control words.
void RtfReader::skipGroup(XString* collect) {
  int depth = 1;
  for (;;) {
    int c = next();
    if (c == 0 && atEnd()) break;
    if (c == '\\') {
      // The character after a backslash is taken as it is, so "\}" does not end the group.
      c = next();
      if (c == 0 && atEnd()) break;
    } else if (c == '{') {
      ++depth;
      continue;
    } else if (c == '}') {
      if (--depth == 0) break;
      continue;
    }
    if (collect && c != 0) collect->appendChar(static_cast<char>(c));
  }
  groupClose();
}

void RtfReader::namedGroup(const char* name) {
  // Without a saved group there is nowhere to note that a closing bracket is due, so no opening
  // one is written.
  if (groups_.empty() || unsavedGroups_ > 0) return;
  groups_.back().named = true;
  // Put back from last to first: what is read is 1, a line break, and then for example "[Footnote:
  // ".
  owner_.pushBack(' ');
  owner_.pushBack(':');
  pushText(name);
  owner_.pushBack('[');
  owner_.pushBack(1);
}

bool RtfReader::starredDestination() {
  // Only a footnote, header or footer is read; every other starred
  // destination is one the reader does not know.
  const int c = next();
  // On false the caller skips the group, so a brace met here is put back for skipGroup to count.
  if (c != '\\') {
    if (c != 0 || !atEnd()) owner_.pushBack(c);
    return false;
  }
  const int first = next();
  if (!isLetter(first)) {
    if (first != 0 || !atEnd()) owner_.pushBack(first);
    // The backslash goes back too, or skipGroup would take the brace of "\}" for the end of the
    // group.
    owner_.pushBack('\\');
    return false;
  }
  const ControlWordTable::Entry word = readWord(first);
  if (word.code != kRtfFootnote && word.code != kRtfHeader && word.code != kRtfFooter) return false;
  act(word, false);
  return true;
}

void RtfReader::paragraphReset() {
  // Comes before resetDef for the same reason as in groupClose: the codes that end bold and the
  // rest are written only while the old flags are still set.
  switchAttributes(0);
  format_.resetDef();
  tabsResetPending_ = true;
  format_.setLeftMargin(kResetLeftMargin);
  format_.setRightMargin(kResetRightMargin);
  paperWidth_ = kPaperWidth;
}

void RtfReader::fieldMark() {
  XString text(256);
  // The group must be consumed even when no tracker is present, or the name would show up in the
  // text.
  skipGroup(&text);
  XString name(256);
  // readWord has already taken the blank after the word, so the closing mark "{\LexhoundField }"
  // leaves this text empty and the name with it.
  if (!text.isEmpty()) {
    for (int32_t i = 0; i < text.length(); ++i)
      if (!isDroppedFromFieldName(text.text()[i])) name.appendChar(text.text()[i]);
    // A name made up entirely of dropped characters must not become empty, or it would be taken
    // for a closing mark.
    if (name.isEmpty()) name = "Field";
    name.trimLeft().trimRight();
  }
  if (!fields_) return;
  const int32_t offset = format_.line().length;
  // A field ends before the offset it is closed at: a word that starts
  // there follows it.
  if (name.isEmpty())
    fields_->endField(offset - 1);
  else
    fields_->beginField(name.text(), offset);
}

void RtfReader::setAttribute(uint32_t flag, bool on) {
  // Only a change writes a code. That matters most for hidden text and label spans, whose code is
  // the same for on and off: a repeated "\v" would put the code that also ends it.
  if (((format_.flags & flag) != 0) == on) return;
  switch (flag) {
    case TextFormatDef::kBold: format_.putChar(on ? 7 : 15); break;
    case TextFormatDef::kItalic: format_.putChar(on ? 14 : 16); break;
    case TextFormatDef::kUnderline: format_.putChar(on ? 8 : 17); break;
    case TextFormatDef::kHidden: format_.putChar(3); break;
    case TextFormatDef::kLabelSpan: format_.putChar(2); break;
    default: break;
  }
}

// Brings each attribute to its state in wanted and writes codes just for those that differ.
void RtfReader::switchAttributes(uint32_t wanted) {
  setAttribute(TextFormatDef::kBold, (wanted & TextFormatDef::kBold) != 0);
  setAttribute(TextFormatDef::kUnderline, (wanted & TextFormatDef::kUnderline) != 0);
  setAttribute(TextFormatDef::kItalic, (wanted & TextFormatDef::kItalic) != 0);
  // Outside hyper mode the last two attributes are left untouched, whatever wanted says.
  if (!hyper_) return;
  setAttribute(TextFormatDef::kHidden, (wanted & TextFormatDef::kHidden) != 0);
  setAttribute(TextFormatDef::kLabelSpan, (wanted & TextFormatDef::kLabelSpan) != 0);
}
