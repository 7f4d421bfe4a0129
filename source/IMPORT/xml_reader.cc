#include "IMPORT/xml_reader.h"

#include <string>

#include "IMPORT/html_reader.h"
#include "OBJECTS/xstring.h"

// The registration gives the documents their type; the viewer part says the
// same, so that nothing takes the viewer for another format's.
XmlReader::XmlReader(lxhInputSource* source) : GenericViewer(source, kTypeName, kTypeId), tokenizer_(source, true) {
  restart(nullptr);
}

void XmlReader::restart(TextPosition*) {
  tokenizer_.rewind();
  endReached_ = false;
  out_.clear();
  sent_ = 0;
  startPending_ = true;
  element_.clear();
  fieldOpen_ = false;
  pendingBreaks_ = 0;
}

void XmlReader::readBlock(TextBlock* block) {
  if (!block) return;
  if (sent_ >= out_.length() && blocks_ > 0 && tokenizer_.readFailed()) tokenizer_.throwReadError(fileInfo_.name);
  if (sent_ >= out_.length() && !endReached_) {
    if (startPending_) {
      out_.beginDocumentOfType(kTypeName);
      startPending_ = false;
    }
    while (!endReached_ && out_.length() <= kFillLimit) handleToken(tokenizer_.nextToken());
  }
  deliverMarkup(out_, sent_, block, tokenizer_.getProgress());
  ++blocks_;
}

void XmlReader::writeText(const char* text) {
  for (; pendingBreaks_ > 0; --pendingBreaks_) out_.appendText("\\par ");
  if (!element_.empty() && !fieldOpen_) openField();
  out_.putEscapedText(text);
}

void XmlReader::openField() {
  if (fieldOpen_) {
    // The open field is closed first; the new one keeps its name.
    const std::string name = element_;
    closeField();
    element_ = name;
  }
  fieldOpen_ = true;
  out_.beginFieldParagraph();
  out_.boldOn();
  out_.putEscapedText(element_.c_str());
  out_.appendText(": ");
  out_.boldOff();
  out_.beginFieldMark(element_.c_str());
}

void XmlReader::closeField() {
  if (!fieldOpen_) return;
  out_.endFieldMark();
  out_.newLine();
  element_.clear();
  fieldOpen_ = false;
}

void XmlReader::handleText() {
  XString piece(HtmlTokenizer::kTextSize);
  while (tokenizer_.hasText()) {
    tokenizer_.takeText(piece);
    // White space between elements opens no field.
    if (piece.isBlank() && ((pendingBreaks_ > 0 && !tokenizer_.preformatted()) || (!element_.empty() && !fieldOpen_)))
      continue;
    writeText(piece.text());
  }
}

void XmlReader::element() {
  HtmlTag& tag = tokenizer_.tag();
  if (tag.name.isEmpty() || tag.name.text()[0] == '!' || tag.name.text()[0] == '?') return;
  closeField();
  if (!tag.isEnd) element_ = tag.name.text();
}

void XmlReader::handleToken(int32_t token) {
  if (token == 0) {
    handleText();
    return;
  }
  if (token == kHtmlEndOfDocument) {
    out_.newLine();
    endReached_ = true;
    return;
  }
  HtmlTag& tag = tokenizer_.tag();
  const bool end = tag.isEnd;
  switch (token) {
    case kHtmlB:
    case kHtmlEm:
    case kHtmlStrong: out_.setBold(!end); break;
    case kHtmlBr: ++pendingBreaks_; break;
    case kHtmlH1:
    case kHtmlH2:
      if (pendingBreaks_ < 2) pendingBreaks_ = 2;
      out_.appendText(end ? "\\b0 \\ql " : "\\b \\qc ");
      break;
    case kHtmlH3:
    case kHtmlH4:
    case kHtmlH5:
    case kHtmlH6:
      if (pendingBreaks_ < 1) pendingBreaks_ = 1;
      out_.setBold(!end);
      break;
    case kHtmlHtml:
    case kHtmlXml: break;
    case kHtmlI: out_.setItalic(!end); break;
    case kHtmlMeta: {
      const char* name = tag.findAttribute("NAME");
      if (!name) name = tag.findAttribute("HTTP-EQUIV");
      if (!name) name = "Meta";
      const char* content = tag.findAttribute("CONTENT");
      if (content && *content) {
        element_ = name;
        openField();
        out_.putEscapedText(content);
        closeField();
      }
      break;
    }
    case kHtmlP:
      if (pendingBreaks_ < 2) pendingBreaks_ = 2;
      break;
    case kHtmlU: out_.setUnderline(!end); break;
    default: element(); break;
  }
}

uint16_t XmlReader::recognize(lxhInputSource* source) {
  if (!source) return 0;
  const std::string text = upperCaseMarkupHead(source, 256);
  if (text.empty() || text[0] != '<') return 0;
  if (source->name) {
    XString name(source->name);
    if (name.toUpper().find(".XML") >= 0) return 100;
  }
  if (text.substr(0, 40).find("<XML>") != std::string::npos) return 100;
  return text.compare(0, 4, "<?XM") == 0 ? 99 : 0;
}
