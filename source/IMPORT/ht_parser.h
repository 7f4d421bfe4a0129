// HtParser: the viewer of the engine's hypertext files ("Lexhound Hypertext",
// type 208). It writes the engine's RTF in hypertext mode, which
// ImportRtfFromViewer reads: link texts as link spans (\strike), their
// targets as hidden text (\v), so that the target follows the visible link
// text in the document's lines.
//
// The file is text; lines end with CR, LF, CR LF or LF CR:
//
//   LEXHOUND HYPERTEXT              the signature (18 bytes, any case)
//   .title Harbour notes            the title: the line after 7 characters
//   See @the tide table@^tides.lxh^ a link text between link marks, then
//                                   its target between target marks
//   .LinkMark ~                     the line's last character marks links
//   .TargMark |                     ... and targets (not a blank, letter or digit)
//   .Ascii                          the text that follows is OEM text
//   .Ansi                           ... ANSI text again (the default)
//
// A line starting with '.' is a command and gives no text; other lines are
// text. A target is a TextLink's text form, or a plain file name.
#pragma once

#include <cstdint>

#include "IMPORT/buffered_isource.h"
#include "IMPORT/generic_viewer.h"
#include "IMPORT/rtf_maker.h"
#include "OBJECTS/xstring.h"

class HtParser : public GenericViewer {
 public:
  static constexpr uint16_t kTypeId = 208;        // of the format's record and its documents
  static constexpr uint32_t kViewerTypeId = 226;  // of its viewer part
  static constexpr const char* kName = "Lexhound Hypertext";
  static constexpr const char* kSignature = "LEXHOUND HYPERTEXT";
  static constexpr int kSignatureLength = 18;
  static constexpr int32_t kLineSize = 32000;  // characters of a command line looked at
  static constexpr int32_t kTitleSize = 512;
  static constexpr char kCommandMark = '.';  // starts a command line

  // Reads the title, then stands at the start.
  explicit HtParser(lxhInputSource* source);
  ~HtParser() override;

  // The next part of the RTF; length 0 once everything is delivered.
  void readBlock(TextBlock* block) override;
  // Back to the start whatever the position; marks and code page back to
  // their defaults, so that every reading gives the same text.
  void restart(TextPosition* position) override;

 private:
  void readTitle();
  // One character of the input; a command line is read whole.
  void step();
  void readCommand();
  void endLine();
  void skipLineEndPair(int32_t c);  // after c, the other one of a CR LF / LF CR pair

  BufferedISource reader_;  // over the document
  int64_t size_;            // the document's size
  RtfMaker out_;            // RTF not yet delivered starts at sent_
  int32_t sent_ = 0;
  XString title_{kTitleSize};
  char linkMark_ = '@';
  char targetMark_ = '^';
  bool oem_ = false;  // the text is in the OEM code page
  bool linkOpen_ = false;
  bool targetOpen_ = false;
  bool lineStart_ = true;  // the next character starts a line
};
