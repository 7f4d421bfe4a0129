// The engine's RTF reader: braces, control words and control symbols of an
// ImportText's input become characters and layout commands of its
// TextFormat. ImportRTF (RTF files) and ImportRtfFromViewer (the RTF-like
// output of viewers) both read through one RtfReader; an RtfDialect says
// where the two kinds of input differ.
//
// What the reader takes from the input:
//   {  }        a group opens (the layout state is saved) and closes
//               (attributes and layout come back); a stray '}' is ignored
//   \word[-]N   a control word: letters, then an optional signed number;
//               one blank after it belongs to it
//   \x          a control symbol: one non-letter ("\*", "\~", "\-", "\{")
//   \'hh        a character given by two hexadecimal digits
//   other       text; CR and LF are ignored
//
// Private words of the engine's own RTF writer (RtfMaker):
//   {\LexhoundType NAME}   in the first 256 bytes: the document's type name
//   {\LexhoundField NAME}  a field of that name starts here; an empty
//                          name ends the field
//   \LexhoundHyper         from here on \v marks hidden text and \strike
//                          link text, the spans of hypertext links
//   \htmlpre, \htmlpre0    preformatted text on and off
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IMPORT/text_format.h"
#include "OBJECTS/xstring.h"

class FieldTracker;
class ImportText;

// Where the RTF of viewers differs from RTF files.
struct RtfDialect {
  bool ansiAtStart;         // bytes are ANSI from the start, never mapped from the OEM code page
  bool formFeedBreaksPage;  // a form feed in the text is a page break, else a literal character
  bool fieldDropsGroup;     // \field drops the rest of its group (instructions and result)
  bool bulletFollowsAnsi;   // \bullet is 149 after \ansi, else always '*'
  bool pageEndsLine;        // \page ends the line before the page break
};

inline constexpr RtfDialect kRtfFileDialect{false, true, false, true, true};
inline constexpr RtfDialect kViewerRtfDialect{true, false, true, false, false};

// The control words the reader acts on.
enum RtfWord : int32_t {
  kRtfUnknown = 0,
  kRtfPar = 1,
  kRtfPard = 2,
  kRtfTqr = 3,
  kRtfTqc = 4,
  kRtfTx = 5,
  kRtfQr = 6,
  kRtfQl = 7,
  kRtfQc = 8,
  kRtfFi = 9,
  kRtfLi = 10,
  kRtfRi = 11,
  kRtfMargl = 12,
  kRtfMargr = 13,
  kRtfHex = 14,
  kRtfTilde = 15,
  kRtfTab = 16,
  kRtfOptionalHyphen = 17,
  kRtfUnderscore = 18,
  kRtfPaperw = 19,
  kRtfFootnote = 20,
  kRtfBullet = 21,
  kRtfFonttbl = 22,
  kRtfColortbl = 23,
  kRtfHeader = 24,
  kRtfFooter = 25,
  kRtfStylesheet = 26,
  kRtfAnsi = 27,
  kRtfInfo = 28,
  kRtfField = 29,
  kRtfStar = 30,
  kRtfCell = 31,
  kRtfItalic = 32,
  kRtfUnderline = 33,
  kRtfBold = 34,
  kRtfPlain = 35,
  kRtfHidden = 36,
  kRtfStrike = 37,
  kRtfPict = 38,
  kRtfHtmlPre = 39,
  kRtfHyperMode = 40,
  kRtfTypeAlias = 41,
  kRtfFieldMark = 42,
  kRtfLine = 43,
  kRtfPage = 44
};

// The word table: names to codes, without regard to case.
class ControlWordTable {
 public:
  struct Entry {
    int32_t code = kRtfUnknown;  // RtfWord
    int32_t parameter = 0;       // the number after the letters, 0 without one
    bool hasParameter = false;
  };
  static constexpr int kMaxLookup = 80;  // characters of a word looked at

  ControlWordTable();
  // A word as read (letters, optionally a number): the number starts at the
  // first digit or '-' followed by a digit and is cut off for the lookup.
  Entry lookup(const char* word) const;
  static const ControlWordTable& instance();

 private:
  // Open addressing over the lower-case names; a free slot has length 0.
  struct Slot {
    char name[16] = {};
    uint8_t length = 0;
    int32_t code = kRtfUnknown;
  };
  static constexpr size_t kSlots = 128;  // a power of two, well above the words
  static size_t slotOf(const char* name, size_t n) {
    return (n * 31 + static_cast<uint8_t>(name[0]) * 7 + static_cast<uint8_t>(name[n - 1])) & (kSlots - 1);
  }
  int32_t codeOf(const char* name, size_t n) const;

  Slot slots_[kSlots];
};

class RtfReader {
 public:
  static constexpr int kAliasScan = 256;  // bytes searched for the type alias
  static constexpr int kMaxWord = 199;    // letters of a control word; more are text
  static constexpr int kTwipsPerColumn = 144;
  static constexpr int kPaperWidth = 85;  // columns after a paragraph reset
  static constexpr int kResetLeftMargin = 10;
  static constexpr int kResetRightMargin = 75;
  // Groups nested deeper than this are counted, not saved: a document of
  // nothing but braces cannot take the memory.
  static constexpr size_t kMaxSavedGroups = 4096;

  // owner must outlive the reader; its input, push-back stack and
  // TextFormat are what the reader works on.
  RtfReader(ImportText& owner, const RtfDialect& dialect);
  RtfReader(const RtfReader&) = delete;
  RtfReader& operator=(const RtfReader&) = delete;

  // Looks for "{\LexhoundType NAME}" in the first 256 bytes; a name found
  // becomes the owner's type name (with id 232 for "Database Record" and
  // 237 for "Eudora Message"). The input is rewound in every case.
  void readTypeAlias();
  // Lays out the next line; -1 once the text has ended. fields, when
  // given, receives the named fields.
  int readNextBlock(FieldTracker* fields);
  // Back to the start: no groups, nothing pending. The owner empties its
  // push-back stack, resets its TextFormat and rewinds its input.
  void restart();
  const XString& typeAlias() const { return alias_; }
  const RtfDialect& dialect() const { return dialect_; }

 private:
  struct SavedGroup {
    TextFormatDef layout;  // margins, indents, alignment, tabs, attributes
    bool named = false;    // ends with "]" and a line break
  };

  int next();    // the next byte; 0 at the end
  bool atEnd();  // the input is exhausted
  void putText(int c);
  void pushText(const char* text);  // read next, in this order
  void controlWord();
  // The word that starts with letter first; its delimiter is dealt with.
  ControlWordTable::Entry readWord(int first);
  void act(const ControlWordTable::Entry& word, bool opensGroup);
  void hexCharacter();
  void groupOpen();
  void groupClose();
  // The rest of the group, then its close. collect, when given, gets every
  // byte but the braces (a backslash gives the byte after it).
  void skipGroup(XString* collect);
  void namedGroup(const char* name);
  // "{\*" followed by a destination whose text is kept; false when the
  // group is to be skipped.
  bool starredDestination();
  void paragraphReset();
  void fieldMark();
  void setAttribute(uint32_t flag, bool on);
  // Switches the attributes to those of wanted (hidden and link text only
  // in hypertext mode).
  void switchAttributes(uint32_t wanted);

  ImportText& owner_;
  TextFormat& format_;  // the owner's
  const RtfDialect& dialect_;
  const ControlWordTable& words_;
  FieldTracker* fields_ = nullptr;  // during readNextBlock
  std::vector<SavedGroup> groups_;  // open groups, innermost last
  size_t unsavedGroups_ = 0;        // open groups beyond kMaxSavedGroups
  int32_t paperWidth_ = kPaperWidth;
  bool tabsResetPending_ = false;  // the next \tx clears the tab stops first
  int previous_ = 0;               // byte read before the current one
  int current_ = 0;
  bool ansi_;           // bytes are ANSI (after \ansi)
  bool hyper_ = false;  // hypertext mode
  XString alias_{64};   // type alias, empty when none
};
