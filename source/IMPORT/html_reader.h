// HtmlReader: the viewer of HTML documents ("HTML", type 226). It reads the
// page through an HtmlTokenizer and writes the engine's RTF in hypertext
// mode, which ImportRtfFromViewer reads back:
//
//   {\rtf1\ansi                     the head, naming the type
//   {\LexhoundType HTML}
//   \LexhoundHyper                  link spans (\strike) and hidden targets (\v)
//   ... text, \b \i \ul \qc, \li indents, "\tab " between table cells,
//   \strike link text\strike0 {\v *Fpage.htm *C *Janchor }
//   {\LexhoundField HtmlH1}heading{\LexhoundField }   (headings as fields)
//   \par                            the end of the page
//   \pard ... ---------------------------------       then each META tag:
//   \par\li1152\fi0 \b keywords: \b0 {\LexhoundField keywords}harbour{\LexhoundField }
//
// Everything taken from the page (text, link targets, anchor names, META
// names and values) is escaped, so a page never writes markup of its own.
// A META tag named "LexhoundTypeAlias" gives the document the type its ID
// names, when the viewer table knows that id.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "IMPORT/generic_viewer.h"
#include "IMPORT/html_tokenizer.h"
#include "IMPORT/rtf_maker.h"
#include "OBJECTS/dstring.h"

// The engine options the HTML reader follows; the option set updates them.
struct HtmlReaderSwitches {
  bool useTitleAsName = true;        // HtmlUseTitleAsName: the title is the display name
  bool indexHeadersAsFields = true;  // HtmlIndexHeadersAsFields
};
HtmlReaderSwitches& htmlReaderSwitches();

// What the markup recognisers look at: the document's first n bytes,
// leading white space dropped, ASCII letters upper-cased, NUL bytes as
// blanks; empty when they do not start with '<'.
std::string upperCaseMarkupHead(lxhInputSource* source, int32_t n);

// Copies as much of out's text from sent on as block holds; block gets a
// cleared position and the progress. Once all is sent out is emptied.
void deliverMarkup(RtfMaker& out, int32_t& sent, TextBlock* block, int32_t progress);

class HtmlReader : public GenericViewer {
 public:
  static constexpr const char* kTypeName = "HTML";
  static constexpr uint16_t kTypeId = 226;
  static constexpr const char* kAliasMeta = "LexhoundTypeAlias";
  static constexpr int32_t kPrescanBytes = 32000;  // of the page searched for the title and alias
  static constexpr int32_t kFillLimit = 30000;     // output gathered per block
  static constexpr int32_t kIndentStep = 1152;     // twips per list level
  static constexpr int32_t kTitleSize = 512;

  // The type given is the one reported when the page names none.
  explicit HtmlReader(lxhInputSource* source, const char* typeName = kTypeName, uint16_t typeId = kTypeId);

  void getFileInfo(FileInfo* info) override;
  // Once a read of the source has failed, the blocks after the first
  // throw ImportFileException (the first is read while the importer is
  // made).
  void readBlock(TextBlock* block) override;
  // Always back to the start; blocks carry no position.
  void restart(TextPosition* position) override;

  const std::string& title() const { return title_; }

  // 100 for a name ending in ".htm" or ".html", or content that starts with
  // "<HTML>", "<X-HTML>" or a DOCTYPE of HTML; else 0.
  static uint16_t recognize(lxhInputSource* source);
  // For the self-test: the token dump of the page, then its output in
  // blocks of 8192. -1 and "Unable to open file" when it cannot be opened.
  static int dumpFile(const char* fileName, std::ostream& out);

 private:
  void prescan();
  void handleToken(int32_t token);
  void handleText();
  void handleLink(bool isEnd);
  void handleImage();
  void handleListItem(int32_t id, bool isEnd);
  void writeText(const char* text, bool raw);
  void writeMetaFields();
  void atLeastBreaks(int32_t n) {
    if (pendingBreaks_ < n) pendingBreaks_ = n;
  }

  HtmlTokenizer tokenizer_;
  XString piece_{HtmlTokenizer::kTextSize};  // of the text token being written
  RtfMaker out_{32000};                      // not yet delivered from sent_ on
  int32_t sent_ = 0;
  DString linkTarget_{256};  // of the open A element
  bool inLink_ = false;
  std::string title_;
  bool endReached_ = false;
  bool startPending_ = true;
  int32_t blocks_ = 0;         // delivered since construction
  int32_t pendingBreaks_ = 0;  // line breaks before the next text
  bool blankPending_ = false;  // a tag stood since the last text
  int32_t leftIndent_ = 0;
  int32_t listFirst_ = 0;                                   // the first DD or DT of the list
  int32_t listLast_ = 0;                                    // the last one seen
  std::vector<std::pair<std::string, std::string>> metas_;  // META names and values
};
