// XmlReader: the viewer of XML documents ("XML", type 234). It reads the
// document through an HtmlTokenizer and writes the engine's RTF, in which
// the text of every element is a field named after the element:
//
//   {\rtf1\ansi
//   {\LexhoundType XML}
//   \par\li1152\fi0 \b TITLE: \b0 {\LexhoundField TITLE}Harbour{\LexhoundField }\par
//
// Only the innermost element's own text is its field: text after an inner
// end tag belongs to no field until the next start tag. Comments,
// declarations and processing instructions give nothing.
#pragma once

#include <cstdint>
#include <string>

#include "IMPORT/generic_viewer.h"
#include "IMPORT/html_tokenizer.h"
#include "IMPORT/rtf_maker.h"

class XmlReader : public GenericViewer {
 public:
  static constexpr const char* kTypeName = "XML";
  static constexpr uint16_t kTypeId = 234;
  static constexpr int32_t kFillLimit = 31000;  // output gathered per block

  explicit XmlReader(lxhInputSource* source);

  // Once a read of the source has failed, the blocks after the first
  // throw ImportFileException.
  void readBlock(TextBlock* block) override;
  // Always back to the start; blocks carry no position.
  void restart(TextPosition* position) override;

  // 100 for content starting with '<' in a document whose name holds
  // ".xml" or whose start holds "<XML>"; 99 for content starting "<?xm";
  // else 0.
  static uint16_t recognize(lxhInputSource* source);

 private:
  void handleToken(int32_t token);
  void handleText();
  void element();
  void writeText(const char* text);
  void openField();
  void closeField();

  HtmlTokenizer tokenizer_;
  RtfMaker out_{32000};  // not yet delivered from sent_ on
  int32_t sent_ = 0;
  bool endReached_ = false;
  bool startPending_ = true;
  int32_t blocks_ = 0;   // delivered since construction
  std::string element_;  // innermost start tag since the last field closed
  bool fieldOpen_ = false;
  int32_t pendingBreaks_ = 0;
};
