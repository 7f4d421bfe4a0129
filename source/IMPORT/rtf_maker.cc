/*
 * Writes RTF by appending control words and text to the string that RtfMaker inherits from
 * DString. Starting a document clears that string, so one maker can build several in turn, and
 * leaves a group open that the caller closes with putRaw("}"). Values go through putEscapedText,
 * while putRaw adds finished RTF unchanged.
 */
#include "IMPORT/rtf_maker.h"

#include <cstring>

void RtfMaker::newLine() { appendText("\\par \n"); }
void RtfMaker::tab() { appendText("\\tab "); }
void RtfMaker::pageBreak() { appendText("\\page "); }

void RtfMaker::putChar(char c) {
  // Tabs and line feeds pass through as raw bytes here, unlike in putEscapedChar.
  if (c == '\\' || c == '{' || c == '}') appendChar('\\');
  appendChar(c);
}

void RtfMaker::beginLabel(const char* label) {
  newLine();
  appendText("[");
  appendText(label);
  appendText(": ");
}

void RtfMaker::endLabel() {
  appendText("]");
  newLine();
}

void RtfMaker::beginDocument() {
  clear();
  appendText("{\\rtf1\\ansi\n");
}

void RtfMaker::beginDocumentOfType(const char* typeName) {
  clear();
  appendText("{\\rtf1\\ansi\n{\\LexhoundType ");
  appendText(typeName);
  appendText("}\n");
}

void RtfMaker::putText(const char* text) { putEscapedText(text); }
void RtfMaker::putRaw(const char* text) { appendText(text); }

void RtfMaker::putField(const char* name, const char* value) {
  appendText("\\par\\li");
  appendLong(kFieldIndent);
  appendText("\\fi0\\b ");
  appendText(name);
  appendText(":  ");
  // Ends the bold of the label, so that the value is plain; the mark opens only after the label,
  // which keeps the label out of the field.
  appendText("\\plain ");
  beginFieldMark(name);
  putEscapedText(value);
  appendText("\\par ");
  endFieldMark();
}

void RtfMaker::resetParagraph() {
  appendText("\\pard\\margl0\\plain\\li0\\fi0\\par");
  // Ten stops, 2304 twips apart: 2304, 4608 and so on to 23040.
  for (int32_t n = 1; n <= 10; ++n) {
    appendText("\\tx");
    appendLong(2304 * n);
    appendChar(' ');
  }
}

void RtfMaker::setBold(bool on) { appendText(on ? "\\b " : "\\b0 "); }
void RtfMaker::setItalic(bool on) { appendText(on ? "\\i " : "\\i0 "); }
void RtfMaker::setUnderline(bool on) { appendText(on ? "\\ul " : "\\ul0 "); }
void RtfMaker::alignLeft() { appendText("\\ql "); }
void RtfMaker::alignRight() { appendText("\\qr "); }
void RtfMaker::alignCenter() { appendText("\\qc "); }

void RtfMaker::setFirstIndent(int32_t n) {
  appendText("\\fi");
  appendLong(n);
  // The blank ends the number. Without it, a text starting with "5" after "\fi-360" would be read
  // as -3605.
  appendChar(' ');
}

void RtfMaker::setLeftIndent(int32_t n) {
  appendText("\\li");
  appendLong(n);
  appendChar(' ');
}

void RtfMaker::setRightIndent(int32_t n) {
  appendText("\\ri");
  appendLong(n);
  appendChar(' ');
}

void RtfMaker::putEscapedChar(char c) {
  switch (c) {
    case '\t': appendText("\\tab "); break;
    case '\n': appendText("\\par \n"); break;
    case '\\':
    case '{':
    case '}':
      appendChar('\\');
      appendChar(c);
      break;
    default: appendChar(c); break;
  }
}

void RtfMaker::putEscapedText(const char* text) {
  if (!text) return;
  for (const char* p = text; *p;) {
    // The bytes that stand for themselves go in as one run.
    const size_t run = std::strcspn(p, "\t\n\\{}");
    if (run > 0) {
      appendBytes(p, static_cast<int>(run));
      p += run;
    } else {
      putEscapedChar(*p++);
    }
  }
}

void RtfMaker::beginFieldMark(const char* name) {
  appendText("{\\LexhoundField ");
  for (const char* p = name; p && *p; ++p) {
    if (*p == '\\' || *p == '{' || *p == '}') appendChar('\\');
    // The reader drops blanks from field names, so '_' keeps the words apart: "Sent By" becomes
    // "Sent_By".
    appendChar(*p == ' ' ? '_' : *p);
  }
  appendText("}");
}

// A mark with an empty name is what the reader takes as the end of the field.
void RtfMaker::endFieldMark() { appendText("{\\LexhoundField }"); }

void RtfMaker::beginFieldParagraph() {
  appendText("\\par\\li");
  appendLong(kFieldIndent);
  appendText("\\fi0 ");
}
