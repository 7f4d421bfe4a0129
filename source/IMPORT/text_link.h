// TextLink: a link carried through the text of an imported document, in the
// hidden text behind the visible link text (container listings, hypertext
// and HTML links, search reports). ImportFile::openLink follows one.
//
// Text form: a run of fields, each '*', a one-letter code, the value and one
// blank, written in this order:
//
//   code  written when                               value
//   G     composite target                           the file name (below)
//   E     not composite, no file name, a second name  the second name
//   F     not composite, a file name                  the file name
//   C     the C mark                                  none
//   X     an X number                                 the number, decimal
//   @     a word target                               the word number, decimal
//   W     a W number other than 0                     the number, decimal
//   J     a link text                                 the link text
//
//   "*F/docs/box.zip>2|a.txt *C *@120 "
//
// A composite value is a record's name, char 31, its first number, char 31,
// its second number, char 31 and its text (LinkRecord: name, offset, length,
// type name). Reading is lenient: the code may
// be in either case and have white space before it, values are trimmed, and
// unknown codes are skipped; a text without any '*' is a plain file name.
#pragma once

#include <cstdint>
#include <memory>

#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"

class RetrDocInfo;
class TextFormat;
struct ImportFileInfo;

// A record inside a document that a composite link points at (an embedded
// object): the document, where the record lies in it and what it holds.
struct LinkRecord {
  const char* name = "";      // the document's name
  int32_t offset = 0;         // the record's first byte
  int32_t length = 0;         // its length in bytes
  const char* typeName = "";  // what it holds ("WPG-5", "TIF" ...)
};

class TextLink {
 public:
  static constexpr char kDelimiter = '*';
  static constexpr int kParseCopySize = 2000;  // bytes of a text that parse looks at
  static constexpr int kMaxFields = 30;        // fields parse keeps
  enum Flag : uint32_t {
    kWordTarget = 1,   // '@': number is a word number
    kXNumber = 2,      // 'X': number is an X number
    kCMark = 4,        // 'C'
    kComposite = 8,    // 'G': the file name is a composite record target
    kHasLinkText = 16  // 'J'
  };

  TextLink();
  ~TextLink();
  TextLink(const TextLink&) = delete;
  TextLink& operator=(const TextLink&) = delete;

  // Numbers 0, every text empty, flags 0, the document record cleared.
  void clear();

  bool hasWordNumber() const { return (flags_ & kWordTarget) != 0; }
  bool hasXNumber() const { return (flags_ & kXNumber) != 0; }
  bool hasCMark() const { return (flags_ & kCMark) != 0; }
  bool isComposite() const { return (flags_ & kComposite) != 0; }
  bool hasLinkText() const { return (flags_ & kHasLinkText) != 0; }
  void setHasWordNumber(bool on = true) { setFlag(kWordTarget, on); }
  void setHasXNumber(bool on = true) { setFlag(kXNumber, on); }
  void setCMark(bool on = true) { setFlag(kCMark, on); }
  void setComposite(bool on = true) { setFlag(kComposite, on); }
  void setHasLinkText(bool on = true) { setFlag(kHasLinkText, on); }
  uint32_t flags() const { return flags_; }

  // Cleared, then a link to word n of the (yet unnamed) document.
  void setWordTarget(int32_t n);
  // Cleared, then a link to the anchor inside file.
  void setAnchorTarget(const char* file, const char* anchor);
  // Cleared, then a composite link to the record.
  void setRecordTarget(const LinkRecord& record);
  // A composite link to the record, put into the text as a link line (a
  // label and the link's text form hidden behind it) before what follows.
  void makeLinkLine(const LinkRecord& record, TextFormat& format);

  // The text form into out (emptied first).
  void encode(XString& out) const;
  // Cleared, then filled from a text form (see the top of this file). The
  // link then counts as read from a document's text.
  void parse(const char* text);
  // Read from a document's text (by parse): ImportFile::openLink opens its
  // target as a file, never through a data-source provider.
  bool isFromText() const { return fromText_; }

  // A file name that is not a container path and does not exist is tried
  // relative to folder (the folder of the linking document), and replaced
  // when found there. 0 when the file exists, else -1.
  int resolveFileName(const char* folder);

  PathName fileName;    // the target file; for a composite target its record text
  XString linkText;     // 'J', e.g. the anchor of an HTML link
  PathName secondName;  // 'E', used when there is no file name
  int32_t number = 0;   // the word number of '@', or the X number
  int32_t wNumber = 0;  // 'W'

  // The found document the link came from: its hits and its index (for
  // ImportFile::openLink), owned. Made on first use: most links (an HTML
  // page's) never carry one.
  RetrDocInfo& document();
  const RetrDocInfo& document() const;
  ImportFileInfo& importInfo();  // owned, made on first use

 private:
  void setFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }

  std::unique_ptr<RetrDocInfo> document_;
  std::unique_ptr<ImportFileInfo> importInfo_;
  uint32_t flags_ = 0;     // Flag bits
  bool fromText_ = false;  // made by parse
};
