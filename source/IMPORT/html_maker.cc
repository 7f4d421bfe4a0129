/*
 * Builds the page by appending to the inherited text, so the output follows the order of the
 * calls, and beginDocument, which clears everything gathered before, has to come first.
 */
#include "IMPORT/html_maker.h"

void HtmlMaker::beginDocument(const char* title, const char* typeAlias, int32_t typeId) {
  clear();
  appendText("<HTML><HEAD><META name=\"LexhoundTypeAlias\" Content=\"");
  appendText(typeAlias);
  appendText("\"Id=");
  appendLong(typeId);
  appendText("><TITLE>");
  appendHtmlEscaped(title);
  appendText("</TITLE></HEAD><BODY>\n");
}

void HtmlMaker::putMeta(const char* name, const char* value) {
  appendText("<META name=\"");
  for (const char* p = name; p && *p; ++p) appendChar(*p == ' ' ? '_' : *p);
  appendText("\" content=\"");
  appendHtmlEscaped(value);
  appendText("\">");
}
