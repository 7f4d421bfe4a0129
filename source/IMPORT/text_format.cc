#include "IMPORT/text_format.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "IMPORT/alphabet.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/xstring.h"

namespace {

std::atomic<int32_t> gRightMargin{100};
std::atomic<int32_t> gTabSize{4};

constexpr int kMaxText = TextLine::kTextSize - 1;  // characters a line holds
constexpr int kHiddenWrap = 896;                   // hidden and preformatted text wrap past this

int16_t clamp16(int32_t v, int32_t lo, int32_t hi) { return static_cast<int16_t>(v < lo ? lo : v > hi ? hi : v); }

}  // namespace

void setDefaultRightMargin(int32_t margin) { gRightMargin = margin; }
int32_t defaultRightMargin() { return gRightMargin; }
void setTabSize(int32_t size) { gTabSize = size > 0 ? size : 4; }

// ---- TextLine

namespace {

// Copies the first n bytes of an array of TextLine in 32-byte pieces, the
// last one whole (the arrays' sizes are multiples of 32): short copies
// without a call.
template <typename T, size_t N>
void copyChunks(T (&to)[N], const T (&from)[N], size_t n) {
  static_assert(sizeof(T) * N % 32 == 0);
  auto* out = reinterpret_cast<char*>(to);
  const auto* in = reinterpret_cast<const char*>(from);
  for (size_t i = 0; i < n; i += 32) std::memcpy(out + i, in + i, 32);
}

}  // namespace

void TextLine::clear() {
  const uint32_t kept = flags & 0xA0;
  // Everything but the word tables and the text, which are only read up to
  // the word count and the terminator.
  displayLength = length = indent = 0;
  std::memset(static_cast<void*>(&paragraph), 0, offsetof(TextLine, text) - offsetof(TextLine, paragraph));
  text[0] = 0;
  flags = kept;
  paragraph = 1;
  page = 1;
}

void TextLine::assign(const TextLine& other) {
  if (&other == this) return;
  displayLength = other.displayLength;
  length = other.length;
  indent = other.indent;
  const int n = other.wordCount < 0 ? 0 : other.wordCount > kMaxWords ? kMaxWords : other.wordCount;
  copyChunks(wordOffsets, other.wordOffsets, sizeof(int16_t) * static_cast<size_t>(n));
  copyChunks(wordLengths, other.wordLengths, sizeof(int16_t) * static_cast<size_t>(n));
  paragraph = other.paragraph;
  page = other.page;
  firstWord = other.firstWord;
  wordCount = other.wordCount;
  lineNumber = other.lineNumber;
  reserved2 = other.reserved2;
  lineType = other.lineType;
  flags = other.flags;
  const int len = other.length < 0 ? 0 : other.length > kMaxText ? kMaxText : other.length;
  copyChunks(text, other.text, static_cast<size_t>(len));
  text[len] = 0;
}

void TextLine::getTextRange(XString& out, int from, int to) const {
  out.clear();
  if (from < 0) from = 0;
  if (to < 0 || to >= length) to = length - 1;
  if (from == 0)
    for (int c = 0; c < indent; ++c) out.appendChar(' ');
  for (int i = from; i <= to && i < length; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c >= 27 || c == 9) {
      out.appendChar(static_cast<char>(c));
    } else if (c == 4) {
      if (i + 1 < length) out.appendChar(text[++i]);
    } else if (c == 3) {
      for (++i; i < length && text[i] != 3; ++i) {
      }
    }
  }
}

// ---- TextMetrics

TextMetrics::TextMetrics() : lineWidth(250), widthUsed(0), columns(0), blankWidth(1), bold(0), italic(0) {
  for (int i = 0; i < 256; ++i) current[i] = italicTable[i] = boldTable[i] = plainTable[i] = boldItalicTable[i] = 1;
}

void TextMetrics::selectTable() {
  const uint32_t* t = bold && italic ? boldItalicTable : bold ? boldTable : italic ? italicTable : plainTable;
  std::memcpy(current, t, sizeof current);
}

// ---- TextFormatDef

TextFormatDef::TextFormatDef() {
  flags = 0;
  resetDef();
}

TextFormatDef::~TextFormatDef() = default;

void TextFormatDef::resetDef() {
  leftMargin = firstIndent = rightIndent = indentLevel = 0;
  rightMargin = static_cast<uint16_t>(gRightMargin.load());
  reserved = 0;
  paperWidth = 85;
  tabCount = 0;
  std::memset(tabStops, 0, sizeof tabStops);
  const int t = gTabSize;
  for (int i = 0; i < 14; ++i) tabStops[tabCount++] = static_cast<int16_t>(i * t);
  flags &= kRightNext;
  alignment = kLeft;
  recompute();
}

void TextFormatDef::assign(const TextFormatDef& o) {
  leftMargin = o.leftMargin;
  rightMargin = o.rightMargin;
  firstIndent = o.firstIndent;
  rightIndent = o.rightIndent;
  reserved = o.reserved;
  paperWidth = o.paperWidth;
  tabCount = o.tabCount;
  flags = o.flags;
  std::memcpy(tabStops, o.tabStops, sizeof tabStops);
  alignment = o.alignment;
  indentLevel = o.indentLevel;
  recompute();
}

int32_t TextFormatDef::lineIndent() const { return clamp16(leftMargin + firstIndent + indentLevel, 0, 80); }

void TextFormatDef::recompute() {
  const int32_t w = rightMargin - rightIndent - lineIndent() + 1;
  usableWidth = static_cast<int16_t>(w > 0 ? w : 0);
}

void TextFormatDef::setLeftMargin(int32_t margin) {
  leftMargin = clamp16(margin, 0, 60);
  recompute();
}
void TextFormatDef::setAlignment(uint32_t a) { alignment = a; }
void TextFormatDef::setFirstIndent(int32_t indent) {
  firstIndent = static_cast<int16_t>(indent);
  recompute();
}
void TextFormatDef::indentToNextTab() {
  firstIndent = static_cast<int16_t>(nextTabStop(leftMargin + firstIndent) - leftMargin);
  recompute();
}
void TextFormatDef::setRightMargin(int32_t column) {
  rightMargin = static_cast<uint16_t>(column < 0 ? 0 : column);
  recompute();
}
void TextFormatDef::setRightIndent(int32_t columns) {
  rightIndent = static_cast<int16_t>(columns);
  recompute();
}
void TextFormatDef::rightIndentToPrevTab() {
  rightIndent = static_cast<int16_t>(rightMargin - prevTabStop(rightMargin));
  recompute();
}
void TextFormatDef::firstIndentToPrevTab() {
  const int32_t p = prevTabStop(leftMargin + firstIndent);
  firstIndent = static_cast<int16_t>(leftMargin >= p - leftMargin ? p - leftMargin : leftMargin);
  recompute();
}
void TextFormatDef::clearIndents() {
  firstIndent = 0;
  rightIndent = 0;
  recompute();
}
void TextFormatDef::clearTabStops() {
  tabCount = 0;
  std::memset(tabStops, 0, sizeof tabStops);
}
void TextFormatDef::addTabStop(int32_t p) {
  int n = 0;
  while (n < tabCount && tabStops[n] < p) ++n;
  tabCount = static_cast<int8_t>(n);
  if (tabCount < kMaxTabStops) tabStops[tabCount++] = static_cast<int16_t>(p);
  for (int i = tabCount; i < kMaxTabStops; ++i) tabStops[i] = 0;
}
int32_t TextFormatDef::nextTabStop(int32_t column) const {
  for (int i = 0; i < tabCount; ++i)
    if (tabStops[i] > column) return tabStops[i];
  return column >= 255 ? column : column + 2;
}
int32_t TextFormatDef::prevTabStop(int32_t column) const {
  int32_t best = -1;
  for (int i = 0; i < tabCount; ++i)
    if (tabStops[i] != 0 && tabStops[i] < column) best = tabStops[i];
  if (best >= 0) return best;
  return column > 0 ? column - 1 : 0;
}

// ---- TextFormat

namespace {
const Alphabet& defaultAlphabet() {
  static const Alphabet a;
  return a;
}
constexpr uint32_t kStateFlags = TextFormatDef::kBold | TextFormatDef::kItalic | TextFormatDef::kUnderline |
                                 TextFormatDef::kHidden | TextFormatDef::kLabelSpan;
}  // namespace

TextFormat::TextFormat() {
  setAlphabet(&defaultAlphabet());
  reset();
}

TextFormat::~TextFormat() = default;

void TextFormat::assign(const TextFormatDef& other) { TextFormatDef::assign(other); }

void TextFormat::assign(const TextFormat& other) {
  TextFormatDef::assign(other);
  metrics_ = other.metrics_;
  selected_ = -1;
  unitKnown_ = 0;
  wordWrap_ = other.wordWrap_;
  preformatted_ = other.preformatted_;
  fixedPitch_ = other.fixedPitch_;
  savedLineWidth_ = other.savedLineWidth_;
  std::memcpy(wordClass_, other.wordClass_, sizeof wordClass_);
  std::memcpy(inWord_, other.inWord_, sizeof inWord_);
  std::memcpy(scanClass_, other.scanClass_, sizeof scanClass_);
  std::memcpy(maskClass_, other.maskClass_, sizeof maskClass_);
  std::memcpy(maskRows_, other.maskRows_, sizeof maskRows_);
  std::memcpy(white_, other.white_, sizeof white_);
}

void TextFormat::reset() {
  resetDef();
  page_ = 1;
  paragraph_ = 1;
  words_ = lines_ = paragraphs_ = 0;
  pushed_.clear();
  line_.clear();
  line_.indent = static_cast<int16_t>(lineIndent());
  metrics_.columns = line_.indent;
  metrics_.widthUsed = line_.indent * metrics_.blankWidth;
  metrics_.bold = metrics_.italic = 0;
  selectTable();
  lineEnded_ = textEnded_ = afterSoftBreak_ = escapePending_ = false;
  preformatted_ = false;
  cutWord_ = lineCutWord_ = false;
  textChars_ = 0;
  wordCursor_ = 0;
  lineStartFlags_ = 0;
  lineAlignment_ = alignment;
}

void TextFormat::setAlphabet(const Alphabet* alphabet) {
  const Alphabet& a = alphabet ? *alphabet : defaultAlphabet();
  // The tables of the classes last seen on this thread: every document
  // sets up its formatter, nearly always with the same alphabet.
  struct Tables {
    bool valid = false;
    uint8_t hyphenMode = 0;
    uint8_t classes[256];
    uint8_t wordClass[256];
    uint8_t inWord[256];
    uint8_t scanClass[256];
    uint8_t maskClass[256];
    uint8_t maskRows[3][2][16];
    uint8_t white[256];
  };
  thread_local Tables last;
  if (last.valid && last.hyphenMode == a.hyphenMode() &&
      std::memcmp(last.classes, a.charClass, sizeof last.classes) == 0) {
    std::memcpy(wordClass_, last.wordClass, sizeof wordClass_);
    std::memcpy(inWord_, last.inWord, sizeof inWord_);
    std::memcpy(scanClass_, last.scanClass, sizeof scanClass_);
    std::memcpy(maskClass_, last.maskClass, sizeof maskClass_);
    std::memcpy(maskRows_, last.maskRows, sizeof maskRows_);
    std::memcpy(white_, last.white, sizeof white_);
    return;
  }
  buildClassTables(a);
  last.hyphenMode = a.hyphenMode();
  std::memcpy(last.classes, a.charClass, sizeof last.classes);
  std::memcpy(last.wordClass, wordClass_, sizeof wordClass_);
  std::memcpy(last.inWord, inWord_, sizeof inWord_);
  std::memcpy(last.scanClass, scanClass_, sizeof scanClass_);
  std::memcpy(last.maskClass, maskClass_, sizeof maskClass_);
  std::memcpy(last.maskRows, maskRows_, sizeof maskRows_);
  std::memcpy(last.white, white_, sizeof white_);
  last.valid = true;
}

void TextFormat::buildClassTables(const Alphabet& a) {
  wordClass_[0] = 1;
  inWord_[0] = 0;
  white_[0] = 0;
  for (int c = 1; c < 256; ++c) {
    const uint8_t cls = a.charClass[c];
    uint8_t wc = cls == lxhAlphabet::kLetter   ? 2
                 : cls == lxhAlphabet::kIgnore ? 1
                 : cls == lxhAlphabet::kHyphen ? a.hyphenMode()
                                               : 0;
    wordClass_[c] = wc;
    inWord_[c] = (wc == 1 || wc == 2) && c >= 14 && c != 25 && c != 26;
    white_[c] = (c == ' ' || (c >= 9 && c <= 13)) ? 1 : 0;
  }
  for (int c = 0; c < 256; ++c) scanClass_[c] = c == 4 ? 2 : c == 3 ? 3 : wordClass_[c] == 2 ? 1 : 0;
  scanClass_[0] = 4;  // stops a scan at the text's terminator (a NUL within the text starts no word)
  for (int c = 0; c < 256; ++c) {
    // Escapes, hidden spans, trailing hyphens and a word start that is not
    // a word character take the byte-wise scan.
    const bool special = c == 3 || c == 4 || wordClass_[c] == 3 || (wordClass_[c] == 2 && !inWord_[c]);
    maskClass_[c] = static_cast<uint8_t>((inWord_[c] ? 1 : 0) | (wordClass_[c] == 2 ? 2 : 0) | (special ? 4 : 0));
  }
  std::memset(maskRows_, 0, sizeof maskRows_);
  for (int c = 0; c < 256; ++c)
    for (int k = 0; k < 3; ++k)
      if (maskClass_[c] & (1 << k)) maskRows_[k][c >> 7][c & 15] |= static_cast<uint8_t>(1 << ((c >> 4) & 7));
}

void TextFormat::switchTable() {
  const int8_t which = static_cast<int8_t>((metrics_.bold ? 2 : 0) + (metrics_.italic ? 1 : 0));
  metrics_.selectTable();
  selected_ = which;
  // Bold and italic switch often: each table is judged once.
  const uint8_t bit = static_cast<uint8_t>(1u << which);
  if (!(unitKnown_ & bit)) {
    const uint32_t* widths = metrics_.current;
    if (std::all_of(widths, widths + 256, [](uint32_t w) { return w == 1; }))
      unitTables_ |= bit;
    else
      unitTables_ &= static_cast<uint8_t>(~bit);
    unitKnown_ |= bit;
  }
  unitWidths_ = (unitTables_ & bit) != 0;
}

void TextFormat::setTextMetrics(const TextMetrics* m) {
  if (!m) return;
  metrics_ = *m;
  selected_ = -1;
  unitKnown_ = 0;
  if (fixedPitch_) {
    savedLineWidth_ = metrics_.lineWidth;
    metrics_.lineWidth = 512 * metrics_.blankWidth;
  }
}

void TextFormat::setFixedPitch(bool on) {
  if (on == fixedPitch_) return;
  fixedPitch_ = on;
  if (on) {
    savedLineWidth_ = metrics_.lineWidth;
    metrics_.lineWidth = 512 * metrics_.blankWidth;
  } else {
    metrics_.lineWidth = savedLineWidth_;
  }
}

void TextFormat::setWordWrap(bool on) { wordWrap_ = on; }

bool TextFormat::holdsText() const { return textChars_ > 0 || metrics_.columns > line_.indent; }

void TextFormat::pushTop(const char* text, int n) {
  for (int i = n - 1; i >= 0; --i) pushed_.push_back(text[i]);
}

void TextFormat::pushBottom(int c) { pushed_.insert(pushed_.begin(), static_cast<char>(c)); }

void TextFormat::appendCode(int c) {
  if (line_.length >= kMaxText) {
    if (debugLogIsActive()) line_.setOverflow();
    return;
  }
  line_.text[line_.length++] = static_cast<char>(c);
  line_.text[line_.length] = 0;
}

void TextFormat::appendText(int c) {
  c &= 0xFF;
  if (line_.length >= kMaxText) {
    if (debugLogIsActive()) line_.setOverflow();
    return;
  }
  line_.text[line_.length++] = static_cast<char>(c);
  line_.text[line_.length] = 0;
  if (flags & kHidden) {
    if (line_.length > kHiddenWrap && !lineEnded_) wrap();
    return;
  }
  metrics_.widthUsed += wordWrap_ ? static_cast<int32_t>(metrics_.current[c]) : 1;
  ++metrics_.columns;
  ++textChars_;
  if (lineEnded_) return;
  if (preformatted_ ? line_.length > kHiddenWrap : metrics_.widthUsed >= metrics_.lineWidth) wrap();
}

void TextFormat::putAttribute(int c) {
  switch (c) {
    case 7:
      flags |= kBold;
      metrics_.bold = 1;
      break;
    case 15:
      flags &= ~kBold;
      metrics_.bold = 0;
      break;
    case 14:
      flags |= kItalic;
      metrics_.italic = 1;
      break;
    case 16:
      flags &= ~kItalic;
      metrics_.italic = 0;
      break;
    case 8: flags |= kUnderline; break;
    case 17: flags &= ~kUnderline; break;
    default: return;
  }
  selectTable();
  appendCode(c);
}

void TextFormat::putChar(int c) {
  c &= 0xFF;
  if (lineEnded_) {
    pushBottom(c);
    return;
  }
  if (escapePending_) {
    escapePending_ = false;
    appendText(c);
    return;
  }
  if (c >= 28) {
    appendText(c);
    return;
  }
  switch (c) {
    case 0:
    case 26: endWithNote(c, TextLine::kTextEnd); break;
    case 1:
      appendCode(1);
      line_.flags |= TextLine::kHits;
      break;
    case 2:
      flags ^= kLabelSpan;
      appendCode(2);
      if (flags & kLabelSpan) line_.flags |= TextLine::kLabel;
      break;
    case 3:
      flags ^= kHidden;
      appendCode(3);
      break;
    case 4:
      appendCode(4);
      escapePending_ = true;
      break;
    case 7:
    case 15:
    case 14:
    case 16:
    case 8:
    case 17: putAttribute(c); break;
    case 9: {
      const int32_t target = nextTabStop(metrics_.columns);
      if (holdsText()) {
        if (!(flags & kHidden)) {
          // Each blank takes a column: the blanks up to the stop go in as a run.
          static constexpr uint8_t kBlanks[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
          while (metrics_.columns < target && !lineEnded_ && line_.length < kMaxText) {
            const int32_t n = std::min<int32_t>(target - metrics_.columns, sizeof kBlanks);
            if (putPlain(kBlanks, n) <= 0) break;
          }
        }
        // A full text takes no more blanks (nor columns): the tab ends there.
        while (metrics_.columns < target && !lineEnded_ && line_.length < kMaxText) appendText(' ');
      } else {
        moveToColumn(target);
      }
      break;
    }
    case 10: endLine(TextLine::kParagraphEnd); break;
    case 12: endWithNote(c, TextLine::kPageBreak); break;
    case 13: appendText(' '); break;
    case 25: endWithNote(c, TextLine::kSectionEnd); break;
    default: break;
  }
}

namespace {

// Copies n bytes to a line's text: a short run in 16-byte pieces, without a
// call, when both the source (available bytes) and the text (room bytes)
// reach past its last piece.
inline void copyRun(char* to, int room, const uint8_t* from, int n, int available) {
#if defined(__SSE2__)
  const int pieces = (n + 15) & ~15;
  if (n <= 64 && available >= pieces && room >= pieces) {
    for (int k = 0; k < n; k += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
    return;
  }
#endif
  std::memcpy(to, from, static_cast<size_t>(n));
}

}  // namespace

int TextFormat::putPlain(const uint8_t* text, int n) {
  if (escapePending_) return 0;
  int i = 0;
  if (!preformatted_ && !(flags & kHidden)) {
    // Each character is one column; its width is one unit, or its table's
    // width with word wrap. The ones that neither fill the line nor reach
    // its width go in at once; the one that may wrap goes through appendText.
    int run = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte below 28 is its own minimum with 27.
    const __m128i codes = _mm_set1_epi8(27);
    while (run + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + run));
      if (const int below = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, codes), v))) {
        run += __builtin_ctz(static_cast<unsigned>(below));
        break;
      }
      run += 16;
    }
#endif
    while (run < n && text[run] >= 28) ++run;
    while (i < run && !lineEnded_) {
      int room = kMaxText - line_.length;
      if (room > run - i) room = run - i;
      int32_t used = metrics_.widthUsed;
      if (wordWrap_ && !(unitWidths_ && selected_ >= 0)) {
        const uint32_t* widths = metrics_.current;
        int fits = 0;
        for (; fits < room; ++fits) {
          const int32_t next = used + static_cast<int32_t>(widths[text[i + fits]]);
          if (next >= metrics_.lineWidth) break;
          used = next;
        }
        room = fits;
      } else {
        // One unit each: without word wrap, or with a table of ones.
        if (room > metrics_.lineWidth - used - 1) room = metrics_.lineWidth - used - 1;
        used += room;
      }
      if (room <= 0) {
        appendText(text[i++]);
        continue;
      }
      copyRun(line_.text + line_.length, TextLine::kTextSize - line_.length, text + i, room, n - i);
      line_.length = static_cast<int16_t>(line_.length + room);
      line_.text[line_.length] = 0;
      metrics_.widthUsed = used;
      metrics_.columns += room;
      textChars_ += room;
      i += room;
    }
    return i;
  }
  while (i < n && !lineEnded_ && text[i] >= 28) appendText(text[i++]);
  return i;
}

int TextFormat::putPlainLine(const uint8_t* text, int n) {
  if (lineEnded_ || escapePending_ || preformatted_ || (flags & kHidden)) return 0;
  if (wordWrap_ && !(unitWidths_ && selected_ >= 0)) return 0;
  // The line as it becomes, kept here until the line feed is reached.
  char* const to = line_.text;
  int length = line_.length;
  int32_t used = metrics_.widthUsed, columns = metrics_.columns;
  int chars = textChars_;
  int16_t indent = line_.indent;
  int i = 0;
  for (;;) {
    // One unit a character: a run fits when it leaves a unit of the width.
    int room = kMaxText - length;
    if (room > metrics_.lineWidth - used - 1) room = metrics_.lineWidth - used - 1;
    if (room < 0) break;
    const int limit = n - i < room + 1 ? n - i : room + 1;  // the run and the byte after it
    // Copied while it is sought: the line has room for limit bytes (the run
    // and the terminator).
    const uint8_t* from = text + i;
    char* const into = to + length;
    int run = 0;
#if defined(__SSE2__)
    const __m128i codes = _mm_set1_epi8(27);
    for (; run + 16 <= limit; run += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + run));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(into + run), v);
      if (const int below = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, codes), v))) {
        run += __builtin_ctz(static_cast<unsigned>(below));
        break;
      }
    }
#endif
    for (; run < limit && from[run] >= 28; ++run) into[run] = static_cast<char>(from[run]);
    if (run >= limit) break;
    length += run;
    used += run;
    columns += run;
    chars += run;
    i += run;
    if (text[i] == '\n') {
      line_.length = static_cast<int16_t>(length);
      line_.text[length] = 0;
      metrics_.widthUsed = used;
      metrics_.columns = columns;
      textChars_ = chars;
      line_.indent = indent;
      endLine(TextLine::kParagraphEnd);
      return i + 1;
    }
    if (text[i] != '\t') break;
    // A tab as putChar lays it out: blanks to the next stop when the line
    // holds text (all of them, or the slow way), else the text starts there.
    const int32_t target = nextTabStop(columns);
    if (target > columns) {
      if (chars > 0 || columns > indent) {
        const int blanks = target - columns;
        if (blanks > kMaxText - length || blanks > metrics_.lineWidth - used - 1) break;
        std::memset(to + length, ' ', static_cast<size_t>(blanks));
        length += blanks;
        used += blanks;
        chars += blanks;
      } else {
        indent = clamp16(target, 0, 100);
        used = target * metrics_.blankWidth;
      }
      columns = target;
    }
    ++i;
  }
  // Nothing taken: the text past the line's length was scratch.
  line_.text[line_.length] = 0;
  return 0;
}

void TextFormat::putEscaped(int c) {
  putChar(4);
  putChar(c);
}

void TextFormat::endWithNote(int c, uint32_t type) {
  if (holdsText()) {
    endLine(TextLine::kParagraphEnd);
    pushed_.push_back(static_cast<char>(c));  // read first by the next line
  } else {
    endLine(type);
  }
}

void TextFormat::moveToColumn(int32_t target) {
  if (target < 0 || target <= metrics_.columns) return;
  if (holdsText()) {
    while (metrics_.columns < target && !lineEnded_ && line_.length < kMaxText) appendText(' ');
  } else {
    line_.indent = clamp16(target, 0, 100);
    metrics_.columns = target;
    metrics_.widthUsed = target * metrics_.blankWidth;
  }
}

void TextFormat::setLeftMargin(int32_t margin) {
  TextFormatDef::setLeftMargin(margin);
  if (!lineEnded_) moveToColumn(lineIndent());
}

void TextFormat::setFirstIndent(int32_t indent) {
  TextFormatDef::setFirstIndent(indent);
  if (!lineEnded_) moveToColumn(lineIndent());
}

void TextFormat::indentToNextTab() {
  if (!lineEnded_ && holdsText()) appendText(' ');
  TextFormatDef::indentToNextTab();
  if (!lineEnded_) moveToColumn(lineIndent());
}

void TextFormat::setIndentLevel(int32_t level) {
  indentLevel = clamp16(level, 0, 100);
  recompute();
  if (!lineEnded_) moveToColumn(lineIndent());
}

void TextFormat::setAlignment(uint32_t a) {
  TextFormatDef::setAlignment(a);
  if (lineEnded_) return;
  if (!holdsText())
    lineAlignment_ = a;
  else
    appendText(' ');
}

uint32_t TextFormat::stateAt(int end) const {
  uint32_t state = lineStartFlags_;
  if (end > line_.length) end = line_.length;
  // Lines without codes are common: every code that changes the state is
  // below 18.
  int i = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  for (; i + 8 <= end; i += 8) {
    uint64_t v;
    std::memcpy(&v, line_.text + i, sizeof v);
    if ((v - kOnes * 18) & ~v & kHigh) break;
  }
#endif
  while (i < end && static_cast<uint8_t>(line_.text[i]) >= 18) ++i;
  if (i >= end) return state;
  for (i = 0; i < end; ++i) {
    switch (static_cast<uint8_t>(line_.text[i])) {
      case 4: ++i; break;
      case 2: state ^= kLabelSpan; break;
      case 3: state ^= kHidden; break;
      case 7: state |= kBold; break;
      case 15: state &= ~kBold; break;
      case 14: state |= kItalic; break;
      case 16: state &= ~kItalic; break;
      case 8: state |= kUnderline; break;
      case 17: state &= ~kUnderline; break;
      default: break;
    }
  }
  return state;
}

void TextFormat::stripCodes() {
  char plain[TextLine::kTextSize];
  int n = 0;
  for (int i = 0; i < line_.length; ++i) {
    const auto c = static_cast<uint8_t>(line_.text[i]);
    if (c == 4 && i + 1 < line_.length) {
      plain[n++] = 4;  // an escaped character stays escaped
      plain[n++] = line_.text[++i];
    } else if (c == 3) {
      for (++i; i < line_.length && line_.text[i] != 3; ++i) {
      }
    } else if (c >= 27 || c == 9) {
      plain[n++] = static_cast<char>(c);
    }
  }
  std::memcpy(line_.text, plain, static_cast<size_t>(n));
  line_.length = static_cast<int16_t>(n);
  line_.text[n] = 0;
  line_.flags &= ~TextLine::kLabel;
  lineStartFlags_ &= ~(kHidden | kLabelSpan);
  flags &= ~(kHidden | kLabelSpan);
}

int TextFormat::plainBreak(int& restStart) {
  const char* t = line_.text;
  const int len = line_.length;
  for (int i = len - 1; i >= 0; --i)
    if (static_cast<uint8_t>(t[i]) >= 27 && white_[static_cast<uint8_t>(t[i])]) return restStart = i + 1;
  for (int i = len - 1; i >= 0; --i) {
    const auto c = static_cast<uint8_t>(t[i]);
    if ((c >= 9 && c <= 13) || (c >= 28 && wordClass_[c] == 0)) return restStart = i + 1;
  }
  // The whole text moves on only when the next line starts further left:
  // at the same indent (a negative first indent clamped to 0, an indent
  // level) it would wrap the same way for ever.
  if (line_.indent > leftMargin + firstIndent && line_.indent > lineIndent()) return restStart = 0;
  if (len > 0 && !inWord_[static_cast<uint8_t>(t[len - 1])]) return restStart = len;
  cutWord_ = true;
  return restStart = len > 0 ? len - 1 : 0;
}

int TextFormat::findBreak(int& restStart) {
  if (!(line_.flags & TextLine::kLabel)) return plainBreak(restStart);
  const char* t = line_.text;
  const int len = line_.length;
  int open = -2;  // -2: no span met; -1: its opening not found
  if (flags & (kHidden | kLabelSpan)) {
    const char code = (flags & kHidden) ? 3 : 2;
    open = -1;
    for (int i = len - 1; i >= 0; --i)
      if (t[i] == code && (i == 0 || t[i - 1] != 4)) {
        open = i;
        break;
      }
  } else {
    for (int i = len - 1; i >= 0 && open == -2; --i) {
      const auto c = static_cast<uint8_t>(t[i]);
      const bool escaped = i > 0 && t[i - 1] == 4;
      if (!escaped && c >= 27 && white_[c]) return restStart = i + 1;
      if (!escaped && (c == 2 || c == 3)) {
        open = -1;
        for (int j = i - 1; j >= 0; --j)
          if (t[j] == static_cast<char>(c) && (j == 0 || t[j - 1] != 4)) {
            open = j;
            break;
          }
      }
    }
    if (open == -2) return restStart = len / 2;
  }
  if (open >= 13) return restStart = open;
  stripCodes();
  return plainBreak(restStart);
}

void TextFormat::wrap() {
  int restStart = 0;
  const int keep = findBreak(restStart);
  const int restLength = line_.length - restStart;
  char rest[TextLine::kTextSize];
  if (restLength > 0) std::memcpy(rest, line_.text + restStart, static_cast<size_t>(restLength));
  const uint32_t state = stateAt(keep);
  flags = (flags & ~kStateFlags) | (state & kStateFlags);
  metrics_.bold = (state & kBold) ? 1 : 0;
  metrics_.italic = (state & kItalic) ? 1 : 0;
  selectTable();
  escapePending_ = false;
  line_.length = static_cast<int16_t>(keep);
  line_.text[keep] = 0;
  if (restLength > 0) pushTop(rest, restLength);
  endLine(TextLine::kWrapped);
}

void TextFormat::alignLine() {
  metrics_.bold = metrics_.italic = 0;
  selectTable();
  uint32_t a = lineAlignment_;
  if (flags & kCentreNext) {
    a = kCentre;
    flags &= ~kCentreNext;
  } else if (flags & kRightNext) {
    a = kRight;
    flags &= ~kRightNext;
  }
  // A left-aligned line keeps its indent.
  if (a != kCentre && a != kRight) return;
  const int32_t w = metrics_.plainTable[' '] > 0 ? static_cast<int32_t>(metrics_.plainTable[' ']) : 1;
  const int32_t free = line_.indent * w - metrics_.widthUsed + metrics_.lineWidth;
  if (a == kCentre)
    line_.indent = clamp16(free / 2 / w, 0, 100);
  else if (a == kRight)
    line_.indent = clamp16(free / w, 0, 100);
}

namespace {

constexpr int kMaskBlocks = TextLine::kTextSize / 64;

// The masks of recordPlainWords, 64 bytes a block, from the bytes' classes
// (bit 0 in a word, 1 starts one, 2 needs the byte-wise scan); bits past
// len are clear. Reads up to the next multiple of eight bytes.
void maskBlocks(const uint8_t* t, int len, const uint8_t* classes, uint64_t* in, uint64_t* starts, uint64_t* special) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kGather = 0x0102040810204080ull;
  for (int b = 0; b * 64 < len; ++b) {
    uint64_t inBits = 0, startBits = 0, specialBits = 0;
    for (int k = 0; k < 64 && b * 64 + k < len; k += 8) {
      const uint8_t* p = t + b * 64 + k;
      uint64_t x = 0;
      for (int i = 0; i < 8; ++i) x |= static_cast<uint64_t>(classes[p[i]]) << (8 * i);
      const int left = len - b * 64 - k;
      if (left < 8) x &= (1ull << (8 * left)) - 1;
      // Bit 0 of each byte to bit 56 + its place, then down to place k.
      inBits |= (((x & kOnes) * kGather) >> 56) << k;
      startBits |= ((((x >> 1) & kOnes) * kGather) >> 56) << k;
      specialBits |= ((((x >> 2) & kOnes) * kGather) >> 56) << k;
    }
    in[b] = inBits;
    starts[b] = startBits;
    special[b] = specialBits;
  }
}

#if defined(__x86_64__)
// The same with 32-byte table lookups: a byte's class bit is bit (high
// nibble & 7) of its row, the row found by its low nibble (a lookup gives 0
// for an index with its top bit set: the two halves of the rows are looked
// up by the byte and by the byte with its top bit turned). Reads up to the
// next multiple of 32 bytes.
__attribute__((target("avx2"))) void maskBlocksWide(const uint8_t* t, int len, const uint8_t (*rows)[2][16],
                                                    uint64_t* in, uint64_t* starts, uint64_t* special) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i top = _mm256_set1_epi8(-128);
  const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32,
                                        64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  __m256i low[3], high[3];
  for (int k = 0; k < 3; ++k) {
    low[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k][0])));
    high[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k][1])));
  }
  uint64_t* out[3] = {in, starts, special};
  for (int b = 0; b * 64 < len; ++b) {
    uint64_t m[3] = {0, 0, 0};
    for (int half = 0; half < 2 && b * 64 + half * 32 < len; ++half) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + b * 64 + half * 32));
      const __m256i flipped = _mm256_xor_si256(v, top);
      const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
      const __m256i bit = _mm256_shuffle_epi8(bits, hi);
      for (int k = 0; k < 3; ++k) {
        const __m256i row = _mm256_or_si256(_mm256_shuffle_epi8(low[k], v), _mm256_shuffle_epi8(high[k], flipped));
        const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit);
        m[k] |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(set))) << (half * 32);
      }
    }
    const int rest = len - b * 64;
    const uint64_t valid = rest >= 64 ? ~0ull : (1ull << rest) - 1;
    for (int k = 0; k < 3; ++k) out[k][b] = m[k] & valid;
  }
}

bool hasWideMasks() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Room for a line's word edges: two a word kept, a block's 64 more and the
// scratch places of placesOf.
constexpr int kEdgeSlots = 2 * TextLine::kMaxWords + 72;

// Stores base + the place of each bit of bits at out, in order, and
// answers the end. Eight places a round, without a branch per bit: up to
// seven places past the end are scratch.
inline __attribute__((always_inline)) int16_t* placesOf(int16_t* out, uint64_t bits, int base) {
  int16_t* const end = out + __builtin_popcountll(bits);
  while (out < end) {
    for (int k = 0; k < 8; ++k) {
      out[k] = static_cast<int16_t>(base + __builtin_ctzll(bits | (1ull << 63)));  // scratch once bits is 0
      bits &= bits - 1;
    }
    out += 8;
  }
  return end;
}

// The edges of the words of recordPlainWords from the masks: a word starts
// at a starting byte and takes the word bytes after it, so in a line whose
// runs of word bytes all begin with a starting byte the words are those
// runs, and the places where a byte's being in a word changes are by turns
// a word's start and the end after it. The words found, at most
// TextLine::kMaxWords (word k from edges[2k] to edges[2k + 1]; kEdgeSlots
// of them), or -1 when the line is not such a line or a byte needs the
// byte-wise scan.
inline __attribute__((always_inline)) int plainWordEdges(const uint64_t* in, const uint64_t* starts,
                                                         const uint64_t* special, int blocks, int16_t* edges) {
  uint64_t any = 0;
  for (int b = 0; b < blocks; ++b) any |= special[b];
  if (any != 0) return -1;
  constexpr int kMax = TextLine::kMaxWords;
  int found = 0;
  uint64_t carry = 0;  // the last byte of the block before is in a word
  // Before each block fewer than kMax words have ended: its 64 edges and
  // the scratch fit.
  for (int b = 0; b < blocks && found < 2 * kMax; ++b) {
    const uint64_t i = in[b];
    const uint64_t before = (i << 1) | carry;
    carry = i >> 63;
    if ((i & ~before & ~starts[b]) && (found + 1) / 2 < kMax) return -1;
    found = static_cast<int>(placesOf(edges + found, i ^ before, b * 64) - edges);
  }
  // A word that runs to the end of the last block ends there.
  if (found % 2) edges[found++] = static_cast<int16_t>(blocks * 64);
  return found / 2 < kMax ? found / 2 : kMax;
}

#if defined(__x86_64__)
__attribute__((target("avx2,popcnt,bmi"))) int plainWordEdgesWide(const uint64_t* in, const uint64_t* starts,
                                                                  const uint64_t* special, int blocks,
                                                                  int16_t* edges) {
  return plainWordEdges(in, starts, special, blocks, edges);
}
#endif

}  // namespace

bool TextFormat::recordPlainWords() {
  // Bit masks of the line's bytes, 64 a block: in a word, starting one,
  // needing the byte-wise scan. They read past the text, inside its buffer.
  static_assert(TextLine::kTextSize % 64 == 0);
  const auto* t = reinterpret_cast<const uint8_t*>(line_.text);
  const int len = line_.length;
  if (len <= 0 || len >= TextLine::kTextSize) return false;
  const int blocks = (len + 63) / 64;
  uint64_t in[kMaskBlocks], starts[kMaskBlocks], special[kMaskBlocks];
  int16_t edges[kEdgeSlots];
  int n = 0;
#if defined(__x86_64__)
  if (hasWideMasks()) {
    maskBlocksWide(t, len, maskRows_, in, starts, special);
    n = plainWordEdgesWide(in, starts, special, blocks, edges);
  } else
#endif
  {
    maskBlocks(t, len, maskClass_, in, starts, special);
    n = plainWordEdges(in, starts, special, blocks, edges);
  }
  if (n < 0) return false;
  for (int k = 0; k < n; ++k) {
    line_.wordOffsets[k] = edges[2 * k];
    line_.wordLengths[k] = static_cast<int16_t>(edges[2 * k + 1] - edges[2 * k]);
  }
  // A word cut at the end of the line before is not counted again.
  if (lineCutWord_ && n > 0) {
    std::memmove(line_.wordOffsets, line_.wordOffsets + 1, sizeof(int16_t) * static_cast<size_t>(n - 1));
    std::memmove(line_.wordLengths, line_.wordLengths + 1, sizeof(int16_t) * static_cast<size_t>(n - 1));
    --n;
  }
  line_.wordCount = static_cast<int16_t>(n);
  return true;
}

void TextFormat::recordWords() {
  if (recordPlainWords()) return;
  // The scans stop at the NUL that ends the text (endLine puts it).
  const auto* t = reinterpret_cast<const uint8_t*>(line_.text);
  const int len = line_.length;
  int n = 0;
  for (int i = 0; i < len && n < TextLine::kMaxWords;) {
    // Characters that neither start a word nor an escape or a hidden span.
    {
      const uint8_t* p = t + i;
      while (scanClass_[*p] == 0) ++p;
      i = static_cast<int>(p - t);
    }
    if (i >= len) break;
    bool escaped = false;
    int start = i;
    uint8_t c = t[i];
    if (c == 4) {
      if (++i >= len) break;
      c = t[i];
      escaped = true;
    }
    if (!escaped && c == 3) {
      for (++i; i < len && t[i] != 3; ++i) {
      }
      ++i;
      continue;
    }
    if (wordClass_[c] != 2) {
      ++i;
      continue;
    }
    int j = i + 1;
    for (;;) {
      const uint8_t* q = t + j;
      while (inWord_[*q]) ++q;  // code 4 and NUL are never word characters
      j = static_cast<int>(q - t);
      if (j + 1 < len && t[j] == 4 && inWord_[t[j + 1]]) {
        j += 2;
      } else {
        break;
      }
    }
    if (j < len && wordClass_[t[j]] == 3 && !(j + 1 < len && wordClass_[t[j + 1]] == 3)) ++j;
    line_.wordOffsets[n] = static_cast<int16_t>(start);
    line_.wordLengths[n] = static_cast<int16_t>(j - start);
    ++n;
    i = j;
  }
  if (lineCutWord_ && n > 0) {
    std::memmove(line_.wordOffsets, line_.wordOffsets + 1, sizeof(int16_t) * static_cast<size_t>(n - 1));
    std::memmove(line_.wordLengths, line_.wordLengths + 1, sizeof(int16_t) * static_cast<size_t>(n - 1));
    --n;
  }
  line_.wordCount = static_cast<int16_t>(n);
}

void TextFormat::endLine(uint32_t type) {
  if (lineEnded_) {
    lx::internalChannel().post("endLine called twice");
    return;
  }
  line_.page = page_;
  line_.paragraph = paragraph_;
  line_.lineNumber = lines_;
  line_.lineType = type;
  lineEnded_ = true;
  line_.text[line_.length] = 0;
  switch (type) {
    case TextLine::kWrapped:
      ++lines_;
      afterSoftBreak_ = true;
      break;
    case TextLine::kParagraphEnd:
      ++paragraph_;
      ++paragraphs_;
      ++lines_;
      afterSoftBreak_ = false;
      break;
    case TextLine::kPageBreak:
      ++page_;
      paragraph_ = 1;
      ++lines_;
      afterSoftBreak_ = false;
      break;
    case TextLine::kSectionEnd:
    case TextLine::kTextEnd:
      textEnded_ = true;
      afterSoftBreak_ = false;
      break;
    default: break;
  }
  if (wordWrap_) alignLine();
  recordWords();
  line_.firstWord = words_;
  words_ += static_cast<uint32_t>(line_.wordCount);
  wordCursor_ = 0;
}

void TextFormat::startLine() {
  lineAlignment_ = alignment;
  line_.clear();
  lineEnded_ = false;
  escapePending_ = false;
  textChars_ = 0;
  wordCursor_ = 0;
  lineCutWord_ = cutWord_;
  cutWord_ = false;
  const int32_t m = static_cast<int32_t>(metrics_.plainTable[static_cast<uint8_t>('M')]);
  const int32_t need = 20 * m < metrics_.lineWidth ? 20 * m : metrics_.lineWidth;
  while (metrics_.lineWidth - lineIndent() * metrics_.blankWidth < need) {
    if (rightIndent > 0)
      --rightIndent;
    else if (indentLevel > 0)
      --indentLevel;
    else if (firstIndent > 0)
      --firstIndent;
    else if (rightMargin < 80)
      ++rightMargin;
    else if (leftMargin > 10)
      --leftMargin;
    else
      break;
  }
  recompute();
  line_.indent = static_cast<int16_t>(lineIndent());
  metrics_.columns = line_.indent;
  metrics_.widthUsed = line_.indent * metrics_.blankWidth;
  lineStartFlags_ = flags & kStateFlags;
  metrics_.bold = (flags & kBold) ? 1 : 0;
  metrics_.italic = (flags & kItalic) ? 1 : 0;
  selectTable();
  if (flags & kUnderline) appendCode(8);
  if (flags & kItalic) appendCode(14);
  if (flags & kBold) appendCode(7);
  if (flags & kLabelSpan) {
    appendCode(2);
    line_.flags |= TextLine::kLabel;
  }
  if (flags & kHidden) appendCode(3);
  // What the line before left, last out first: its runs of plain text go in
  // at once.
  while (!pushed_.empty() && !lineEnded_) {
    const size_t n = pushed_.size();
    uint8_t run[TextLine::kTextSize];
    size_t length = 0;
    while (length < n && length < sizeof run && static_cast<uint8_t>(pushed_[n - 1 - length]) >= 28) {
      run[length] = static_cast<uint8_t>(pushed_[n - 1 - length]);
      ++length;
    }
    if (length == 0 || escapePending_) {
      const int c = static_cast<uint8_t>(pushed_.back());
      pushed_.pop_back();
      putChar(c);
      continue;
    }
    // Off the stack first: a wrap on the way pushes its rest on top, and
    // what the run did not place goes back beneath that rest.
    const size_t below = n - length;
    pushed_.resize(below);
    const auto taken = static_cast<size_t>(putPlain(run, static_cast<int>(length)));
    if (taken < length) {
      char back[TextLine::kTextSize];
      for (size_t i = 0; i < length - taken; ++i) back[i] = static_cast<char>(run[length - 1 - i]);
      pushed_.insert(pushed_.begin() + static_cast<std::ptrdiff_t>(below), back, back + (length - taken));
    }
  }
}

int TextFormat::getNextWord(char* buffer, int size, uint32_t* wordNumber) {
  if (size < 1) return -1;
  const char* text = nullptr;
  const int n = nextWord(&text, size - 1, wordNumber);
  if (n < 0) return -1;
  std::memcpy(buffer, text, static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

void TextFormat::markWord(int i) {
  line_.flags |= TextLine::kHits;
  if (line_.length >= 1018 || i < 0 || i >= line_.wordCount) return;
  const int off = line_.wordOffsets[i];
  const int len = line_.wordLengths[i];
  if (off + len > line_.length) return;
  std::memmove(line_.text + off + len + 2, line_.text + off + len, static_cast<size_t>(line_.length - off - len));
  std::memmove(line_.text + off + 1, line_.text + off, static_cast<size_t>(len));
  line_.text[off] = 1;
  line_.text[off + len + 1] = 1;
  line_.length = static_cast<int16_t>(line_.length + 2);
  line_.text[line_.length] = 0;
  line_.wordOffsets[i] = static_cast<int16_t>(off + 1);
  for (int k = i + 1; k < line_.wordCount; ++k) line_.wordOffsets[k] = static_cast<int16_t>(line_.wordOffsets[k] + 2);
}

void TextFormat::getWordText(XString& out, int i) const {
  out.clear();
  if (i < 0 || i >= line_.wordCount) return;
  out.appendBytes(line_.text + line_.wordOffsets[i], line_.wordLengths[i]);
}

void TextFormat::addLinkLine(const char* text) {
  if (!lineEnded_ && holdsText()) endLine(TextLine::kParagraphEnd);
  XString link(2048);
  link.appendChar(2);
  link << lx::engineMessageText(300);
  link.appendChar(2);
  link.appendChar(3);
  link << (text ? text : "");
  link.appendChar(3);
  link.appendChar(10);
  pushTop(link.text(), link.length());
}

void TextFormat::getLayoutState(uint8_t state[8]) const {
  std::memset(state, 0, 8);
  state[0] = static_cast<uint8_t>(leftMargin);
  state[1] = static_cast<uint8_t>(alignment);
  for (int i = 0; i < tabCount && i < 5; ++i) state[2 + i] = static_cast<uint8_t>(tabStops[i]);
}

void TextFormat::setLayoutState(const uint8_t state[8]) {
  setLeftMargin(state[0]);
  setAlignment(state[1]);
  for (int i = 2; i < 8; ++i)
    if (state[i]) addTabStop(state[i]);
}

bool TextFormat::isMidLayout() const {
  return firstIndent != 0 || rightIndent != 0 || indentLevel != 0 || afterSoftBreak_;
}
