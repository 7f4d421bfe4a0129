// Text layout: importers feed characters and layout commands (codes below
// 27) into a TextFormat, which lays them out in lines (TextLine) the way a
// plain-text viewer shows them, wraps at a break point, counts pages,
// paragraphs, lines and words, and records where each line's words are.
//
// Control codes kept in a line's text: 1 hit mark, 2 label span start/end,
// 3 hidden span start/end, 4 escape (next byte is a character), 7/15 bold
// on/off, 14/16 italic on/off, 8/17 underline on/off, 9 tab.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class Alphabet;
class XString;

// The engine-wide default right margin of new layouts (100 until the
// options are applied) and the tab size of every format (4).
void setDefaultRightMargin(int32_t margin);
int32_t defaultRightMargin();
void setTabSize(int32_t size);
// True for the codes a filter must put escaped when it means them as text.
inline bool isLayoutCode(int c) { return c >= 0 && c < 27; }

class TextLine {
 public:
  static constexpr int kMaxWords = 128;
  static constexpr int kTextSize = 1024;
  // flags
  static constexpr uint32_t kHits = 0x1;
  static constexpr uint32_t kLabel = 0x2;
  static constexpr uint32_t kOverflow = 0x80;
  // line types
  enum Type : uint32_t { kWrapped = 1, kParagraphEnd = 2, kPageBreak = 3, kSectionEnd = 4, kTextEnd = 5 };

  TextLine() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    clear();
  }
  void clear();
  void assign(const TextLine& other);
  bool containsWord(uint32_t n) const { return n >= firstWord && n < firstWord + static_cast<uint32_t>(wordCount); }
  // Plain text of characters from..to (blanks for the indent columns in
  // range; escapes resolved; hidden spans and other codes dropped).
  void getTextRange(XString& out, int from, int to) const;
  void getText(XString& out) const { getTextRange(out, 0, -1); }
  void setOverflow() { flags |= kOverflow; }

  int16_t displayLength;           // label length before hidden data, else 0
  int16_t length;                  // characters in text
  int16_t indent;                  // blank columns before the text
  int16_t wordOffsets[kMaxWords];  // where each word starts in text
  int16_t wordLengths[kMaxWords];  // its length
  uint32_t paragraph;              // paragraph within the page
  uint32_t page;                   // page number
  uint32_t firstWord;              // words before this line
  int16_t wordCount;               // words in this line
  uint8_t reserved1[2];
  uint32_t lineNumber;  // lines before this one
  uint32_t reserved2;
  uint32_t lineType;     // Type
  uint32_t flags;        // kHits, kLabel, kOverflow; others copied
  char text[kTextSize];  // zero-terminated
};

struct TextMetrics {
  TextMetrics();
  void selectTable();  // the current table from the bold and italic flags

  int32_t lineWidth;   // 250
  int32_t widthUsed;   // in the current line
  int32_t columns;     // in the current line
  int32_t blankWidth;  // 1
  uint32_t bold;
  uint32_t italic;
  uint32_t current[256];
  uint32_t italicTable[256];
  uint32_t boldTable[256];
  uint32_t plainTable[256];
  uint32_t boldItalicTable[256];
};

class TextFormatDef {
 public:
  static constexpr int kMaxTabStops = 30;
  // flags
  static constexpr uint32_t kCentreNext = 0x1, kRightNext = 0x2, kBold = 0x4, kItalic = 0x8, kUnderline = 0x10,
                            kHidden = 0x20, kLabelSpan = 0x40;
  enum Alignment : uint32_t { kLeft = 0, kRight = 1, kCentre = 2 };

  TextFormatDef();
  virtual ~TextFormatDef();
  virtual void assign(const TextFormatDef& other);
  virtual void setLeftMargin(int32_t margin);  // 0..60
  virtual void setAlignment(uint32_t alignment);
  virtual void setFirstIndent(int32_t indent);
  virtual void indentToNextTab();

  void resetDef();  // the defaults
  int16_t getLeftMargin() const { return leftMargin; }
  uint32_t getAlignment() const { return alignment; }
  void setRightMargin(int32_t column);
  void setRightIndent(int32_t columns);
  void rightIndentToPrevTab();
  void firstIndentToPrevTab();
  void clearIndents();
  void clearTabStops();
  void addTabStop(int32_t p);
  int32_t nextTabStop(int32_t column) const;
  int32_t prevTabStop(int32_t column) const;
  void centreNext() { flags |= kCentreNext; }
  void rightAlignNext() { flags |= kRightNext; }
  int32_t lineIndent() const;  // left margin + first indent + level, 0..80
  void recompute();            // usable width

  int16_t leftMargin;
  uint16_t rightMargin;
  int16_t firstIndent;
  int16_t rightIndent;
  uint16_t reserved;
  int16_t usableWidth;
  uint8_t paperWidth;
  int8_t tabCount;
  uint32_t flags;
  int16_t tabStops[kMaxTabStops];
  uint32_t alignment;
  int16_t indentLevel;
};

class TextFormat : public TextFormatDef {
 public:
  TextFormat();  // default alphabet, metrics and layout
  ~TextFormat() override;

  void assign(const TextFormatDef& other) override;
  void setLeftMargin(int32_t margin) override;
  void setAlignment(uint32_t alignment) override;
  void setFirstIndent(int32_t indent) override;
  void indentToNextTab() override;
  virtual void assign(const TextFormat& other);

  // The main entry: codes below 27 are commands, 27 is dropped, the rest text.
  void putChar(int c);
  void putEscaped(int c);  // code 4, then c as text
  // Blanks up to column target when the line holds text, else the line's
  // text starts there; nothing at or before the current column.
  void moveToColumn(int32_t target);
  // Lays out the leading bytes of text[0..n) that are plain text (28 and
  // above) as putChar would, until the line ends; the count taken.
  int putPlain(const uint8_t* text, int n);
  // When text[0..n) starts with plain text (28 and above) and tabs up to a
  // line feed, and the line takes them without a wrap, lays them out and
  // ends the line as putPlain and putChar would: the bytes taken, line
  // feed included; else 0, with nothing done.
  int putPlainLine(const uint8_t* text, int n);
  void endLine(uint32_t type);
  void startLine();
  bool isLineEnded() const { return lineEnded_; }
  bool isTextEnded() const { return textEnded_; }
  void reset();
  // Word i of the current line (at most size - 1 characters); -1 after the
  // last. wordNumber is its number in the document.
  int getNextWord(char* buffer, int size, uint32_t* wordNumber);
  // The same without a copy: *text points into the line; at most maxLength
  // characters; -1 after the last.
  int nextWord(const char** text, int maxLength, uint32_t* wordNumber) {
    if (wordCursor_ >= line_.wordCount || maxLength < 0) return -1;
    const int i = wordCursor_++;
    int n = line_.wordLengths[i];
    if (n > maxLength) n = maxLength;
    *text = line_.text + line_.wordOffsets[i];
    if (wordNumber) *wordNumber = line_.firstWord + static_cast<uint32_t>(i) + 1;
    return n;
  }
  void rewindWords() { wordCursor_ = 0; }
  void passWords() { wordCursor_ = line_.wordCount; }  // as after nextWord's last
  void markWord(int i);
  void getWordText(XString& out, int i) const;
  void setAlphabet(const Alphabet* alphabet);
  void setTextMetrics(const TextMetrics* metrics);
  void setFixedPitch(bool on);
  void setWordWrap(bool on);
  // Preformatted text: lines are not wrapped at the line width, only
  // short of the line's room.
  void setPreformatted(bool on) { preformatted_ = on; }
  bool isPreformatted() const { return preformatted_; }
  bool wordWrap() const { return wordWrap_; }
  void setIndentLevel(int32_t level);
  void addLinkLine(const char* text);
  const char* getLineText() const { return line_.text; }

  // Bookmark state: left margin, alignment and up to five tab stops.
  void getLayoutState(uint8_t state[8]) const;
  void setLayoutState(const uint8_t state[8]);
  // True when a first-line indent, right indent or indent level is in force
  // or the last line was wrapped (a bookmark there cannot be resumed).
  bool isMidLayout() const;

  const TextLine& line() const { return line_; }
  TextLine& line() { return line_; }
  // For changes: the width tables are copied afresh at the next selection.
  TextMetrics& metrics() {
    selected_ = -1;
    unitKnown_ = 0;
    return metrics_;
  }
  uint32_t wordCount() const { return words_; }
  uint32_t page() const { return page_; }
  uint32_t paragraph() const { return paragraph_; }
  void setCounters(uint32_t words, uint32_t paragraph, uint32_t page) {
    words_ = words;
    paragraph_ = paragraph;
    page_ = page;
  }
  int wordClass(int c) const { return wordClass_[c & 0xFF]; }

 private:
  void appendCode(int c);
  void appendText(int c);
  bool holdsText() const;
  void endWithNote(int c, uint32_t type);
  void wrap();
  int findBreak(int& restStart);
  int plainBreak(int& restStart);
  void stripCodes();
  uint32_t stateAt(int end) const;        // span and attribute flags after text[0..end)
  void pushTop(const char* text, int n);  // read next, in order
  void pushBottom(int c);                 // read after what is waiting
  void putAttribute(int c);
  void recordWords();
  bool recordPlainWords();  // recordWords for a line of plain words only; false when it is not one
  // metrics_.selectTable unless the table of these flags is current already.
  void selectTable() {
    if (static_cast<int8_t>((metrics_.bold ? 2 : 0) + (metrics_.italic ? 1 : 0)) != selected_) switchTable();
  }
  void switchTable();
  void alignLine();

  bool fixedPitch_ = false;
  int32_t savedLineWidth_ = 250;
  bool wordWrap_ = true;
  bool preformatted_ = false;
  bool cutWord_ = false;      // the next line starts with the rest of a cut word
  bool lineCutWord_ = false;  // this line does
  bool lineEnded_ = false;
  bool textEnded_ = false;
  bool afterSoftBreak_ = false;
  bool escapePending_ = false;  // the next character is text
  uint32_t lineAlignment_ = 0;  // alignment of the current line
  std::vector<char> pushed_;    // pushed-back characters, last out first
  TextMetrics metrics_;
  uint32_t page_ = 1, paragraph_ = 1, words_ = 0, lines_ = 0, paragraphs_ = 0;
  TextLine line_;
  int wordCursor_ = 0;
  int textChars_ = 0;                        // text characters outside hidden spans
  uint32_t lineStartFlags_ = 0;              // span and attribute flags when the line began
  void buildClassTables(const Alphabet& a);  // the class tables below
  uint8_t wordClass_[256];
  uint8_t inWord_[256];
  uint8_t scanClass_[256];  // for recordWords: 1 word start, 2 escape, 3 hidden span, 4 NUL, 0 other
  // For recordWords' bit masks: 1 in a word, 2 starts one, 4 needs the byte-wise scan.
  uint8_t maskClass_[256];
  // The same three classes as rows of bits by a byte's low nibble, for a
  // 16-byte table lookup: [class][high nibble 0-7 or 8-15][low nibble], bit
  // (high nibble & 7).
  uint8_t maskRows_[3][2][16];
  int8_t selected_ = -1;     // bold x 2 + italic of the table now current; -1 unknown
  bool unitWidths_ = false;  // every width of the current table is 1, while selected_ >= 0
  uint8_t unitKnown_ = 0;    // bit t: whether table t's widths are all 1 is known ...
  uint8_t unitTables_ = 0;   // ... and bit t says so; both cleared when the tables may change
  uint8_t white_[256];
};
