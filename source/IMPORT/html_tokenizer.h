// HtmlTokenizer: an HTML (or XML) byte stream as text tokens and tag
// tokens, for the HTML and XML readers and the HTML hit highlighter.
//
// Text outside PRE has every line end, with the white space after it, read
// as one blank. Character entities ("&lt;", "&copy", "&#8217;") are decoded
// into the text as Windows-1252; one that does not decode stays as it was
// written. A text token is cut once it holds 447 characters. The bodies of
// SCRIPT and STYLE elements and of comments are never text: a comment is
// one tag token holding its whole body, a SCRIPT or STYLE start tag is
// followed by its skipped body (see skippedBody).
//
// A page is read as UTF-8 when it starts with the byte-order mark, when its
// head declares UTF-8 (a META charset or Content-Type, an XML declaration's
// encoding), when it is XML declaring no encoding, or, declaring none, when
// the first piece holding a byte of 128 or above is judged UTF-8 as plain
// text is; a page declaring another charset is read byte for byte. Text,
// tag names and attribute values (except HREF and SRC, which are file
// names) then come out as engine text; tag bodies stay as written.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "IMPORT/buffered_isource.h"
#include "OBJECTS/ansi_text_decoder.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/xstring.h"

// Tag ids of the tag table (0 "None", 28 unused).
enum HtmlTagId : int32_t {
  kHtmlUnknownTag = -1,
  kHtmlNone = 0,
  kHtmlA = 1,
  kHtmlB = 2,
  kHtmlBase = 3,
  kHtmlBody = 4,
  kHtmlBr = 5,
  kHtmlCenter = 6,
  kHtmlComment = 7,
  kHtmlDd = 8,
  kHtmlDir = 9,
  kHtmlDl = 10,
  kHtmlDt = 11,
  kHtmlEm = 12,
  kHtmlFont = 13,
  kHtmlHead = 14,
  kHtmlH1 = 15,
  kHtmlH2 = 16,
  kHtmlH3 = 17,
  kHtmlH4 = 18,
  kHtmlH5 = 19,
  kHtmlH6 = 20,
  kHtmlHtml = 21,
  kHtmlHr = 22,
  kHtmlI = 23,
  kHtmlImg = 24,
  kHtmlLi = 25,
  kHtmlMenu = 26,
  kHtmlMeta = 27,
  kHtmlOl = 29,
  kHtmlP = 30,
  kHtmlPre = 31,
  kHtmlStrong = 32,
  kHtmlScript = 33,
  kHtmlTitle = 34,
  kHtmlTd = 35,
  kHtmlTh = 36,
  kHtmlTr = 37,
  kHtmlU = 38,
  kHtmlUl = 39,
  kHtmlXml = 40,
  kHtmlEndOfDocument = 41,  // the token after the last
  kHtmlBlockquote = 42,
  kHtmlNotRead = 43  // no tag read yet
};

// The tag id of a name (any case; without '<' or '/'), -1 when unknown.
int32_t htmlTagId(const char* name);

// The current tag of a tokenizer. Attributes are parsed when first asked
// for; names are upper case, so callers pass upper-case names.
class HtmlTag {
 public:
  static constexpr int kMaxName = 255;

  void reset();
  // 0 when the tag has the attribute, -1 when not.
  int hasAttribute(const char* wanted) { return findAttribute(wanted) ? 0 : -1; }
  // 0 and the value in out, or -1 (out untouched).
  int getAttribute(const char* wanted, DString& out);
  // The value, or null when the tag lacks the attribute.
  const char* findAttribute(const char* wanted);
  int attributeCount();
  // Name and value of attribute i (0 <= i < attributeCount()).
  void attributeAt(int i, std::string& outName, std::string& outValue);
  // Appends "<", the raw text and ">".
  void writeTag(DString& out) const;

  XString name{kMaxName + 1};  // upper case, without a leading '/'
  int32_t id = kHtmlNotRead;
  bool isEnd = false;  // the name began with '/'
  DString raw{32000};  // between '<' and '>', both excluded
  bool utf8 = false;   // raw is UTF-8

 private:
  void parseAttributes();
  void parseAttributes(const char* p, const char* end);
  void addAttribute(const std::string& name, const std::string& value);

  std::vector<std::string> names_;  // upper case
  std::vector<std::string> values_;
  bool parsed_ = false;
};

class HtmlTokenizer {
 public:
  static constexpr int32_t kInputBuffer = 2048;
  static constexpr int32_t kTextSize = 512;
  static constexpr int32_t kTextReserve = 65;  // room kept free: a token is cut at 447 characters
  static constexpr int32_t kMaxEntity = 40;    // characters of an entity looked at
  static constexpr int kDumpTokens = 250;

  static constexpr int32_t kHeadBytes = 4096;  // of the page searched for its charset

  // An entity, or a UTF-8 character, decoded into the current text token.
  struct EntityRecord {
    int32_t position;    // in the text token
    std::string source;  // as written: an entity from '&', without a ';'; a character's bytes
    int32_t length;      // of the decoded text
    bool character = false;
  };

  // xml: a page declaring no encoding is UTF-8.
  explicit HtmlTokenizer(const lxhInputSource* source, bool xml = false);
  HtmlTokenizer(const HtmlTokenizer&) = delete;
  HtmlTokenizer& operator=(const HtmlTokenizer&) = delete;

  // 0 for a text token (text()), a tag id for a tag token (tag()), 41 at
  // the end of the document.
  int32_t nextToken();
  const XString& text() const { return text_; }
  bool hasText() const { return !text_.isEmpty(); }
  // Moves as much of the text token as out can hold into out (replacing
  // what it held); the part taken leaves the token.
  void takeText(XString& out);
  // The entities of the current text token (only when recording is on).
  void setRecordEntities(bool on) { recordEntities_ = on; }
  void takeEntityRecords(std::vector<EntityRecord>& out);

  HtmlTag& tag() { return tag_; }
  // After a SCRIPT or STYLE start tag: everything after it up to and
  // including its end tag.
  const DString& skippedBody() const { return body_; }
  bool preformatted() const { return preformatted_; }
  // The input is exhausted (a last text token may still be pending).
  bool atEnd();
  // Back to the start of the input, outside PRE, nothing pending.
  void rewind();
  // The page is read as UTF-8 (so far: undecided pages are judged at their
  // first byte of 128 or above).
  bool utf8() const { return mode_ == AnsiTextDecoder::kUtf8; }
  // The page starts with the UTF-8 byte-order mark, which is no text.
  bool byteOrderMark() const { return byteOrderMark_; }
  // Per mille of the input read.
  int32_t getProgress();
  // Bytes of the input read so far.
  int64_t position() const;
  // A read of the input failed (rather than met its end), now or before a
  // rewind.
  bool readFailed() const { return failed_ || input_.readFailed(); }
  // Throws the ImportFileException of a document that cannot be read.
  [[noreturn]] static void throwReadError(const char* documentName);

  // Writes up to 250 tokens: tags as "<" or "</", the name, "(id)", the
  // attributes (" NAME" and, with a value, " = \"value\""), ">" and a line
  // end; texts as they are.
  void dumpTokens(std::ostream& out);

 private:
  int32_t getByte();        // -1 at the end
  void putBack(int32_t c);  // read again next
  int32_t readChar();       // for text: -1 at the end
  int32_t readTag();
  void readEntity();
  // Reads up to and including text (compared without case) into collect;
  // false when the input ends first.
  bool skipPast(const char* text, DString& collect);
  void decideMode();
  void judgeMode(int64_t from);
  void readUtf8(uint8_t b);
  void endCharacter();

  // A copy: the record a viewer is made with may not outlive it.
  lxhInputSource source_;
  bool hasSource_;
  BufferedISource input_;
  bool xml_;
  bool byteOrderMark_ = false;
  AnsiTextDecoder::Mode mode_ = AnsiTextDecoder::kUndecided;
  AnsiTextDecoder decoder_;     // the text of a UTF-8 page
  std::string characterBytes_;  // of a character not yet complete
  int32_t pushed_ = -1;         // a byte to read again, -1 none
  bool failed_ = false;         // a read failed before the last rewind
  XString text_{kTextSize};
  bool preformatted_ = false;
  bool recordEntities_ = false;
  std::vector<EntityRecord> entities_;
  HtmlTag tag_;
  DString body_{1024};
};
