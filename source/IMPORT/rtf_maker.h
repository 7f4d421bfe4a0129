// Text makers: whole documents built in memory. TextMaker is the output
// interface; RtfMaker writes the engine's RTF (with its private words
// "\LexhoundType" and "\LexhoundField", by which a reader of that RTF finds
// the document type and named fields) into its own growing string.
#pragma once

#include <cstdint>

#include "OBJECTS/dstring.h"

class TextMaker {
 public:
  virtual ~TextMaker() = default;
  virtual void newLine() = 0;
  virtual void tab() = 0;
  virtual void pageBreak() = 0;
  virtual void putChar(char c) = 0;
  virtual void beginLabel(const char* label) = 0;
  virtual void endLabel() = 0;
  virtual void beginDocument() = 0;
  virtual void beginDocumentOfType(const char* typeName) = 0;
  virtual void putText(const char* text) = 0;
  virtual void putRaw(const char* text) = 0;
  virtual void putField(const char* name, const char* value) = 0;
  virtual void resetParagraph() = 0;
  virtual void setBold(bool on) = 0;
  virtual void setItalic(bool on) = 0;
  virtual void setUnderline(bool on) = 0;
  virtual void alignLeft() = 0;
  virtual void alignRight() = 0;
  virtual void alignCenter() = 0;
  virtual void setFirstIndent(int32_t n) = 0;
  virtual void setLeftIndent(int32_t n) = 0;
  virtual void setRightIndent(int32_t n) = 0;
};

class RtfMaker : public TextMaker, public DString {
 public:
  static constexpr int kDefaultCapacity = 32000;
  static constexpr int32_t kFieldIndent = 1152;  // twips of a field paragraph

  RtfMaker() : DString(kDefaultCapacity) {}
  explicit RtfMaker(int capacity) : DString(capacity) {}

  void newLine() override;                      // "\par " and LF
  void tab() override;                          // "\tab "
  void pageBreak() override;                    // "\page "
  void putChar(char c) override;                // '\\', '{', '}' escaped
  void beginLabel(const char* label) override;  // new paragraph, "[label: "
  void endLabel() override;                     // "]", new paragraph
  void beginDocument() override;
  void beginDocumentOfType(const char* typeName) override;
  void putText(const char* text) override;  // through putEscapedChar
  void putRaw(const char* text) override;
  void putField(const char* name, const char* value) override;
  void resetParagraph() override;
  void setBold(bool on) override;
  void setItalic(bool on) override;
  void setUnderline(bool on) override;
  void alignLeft() override;
  void alignRight() override;
  void alignCenter() override;
  void setFirstIndent(int32_t n) override;
  void setLeftIndent(int32_t n) override;
  void setRightIndent(int32_t n) override;

  // TAB as "\tab ", LF as "\par " and LF, '\\', '{', '}' escaped.
  void putEscapedChar(char c);
  void putEscapedText(const char* text);
  void beginFieldMark(const char* name);  // blanks of the name become '_'; '\\', '{', '}' escaped
  void endFieldMark();
  void beginFieldParagraph();
  void boldOn() { appendText("\\b "); }
  void boldOff() { appendText("\\b0 "); }
  void strikeOn() { appendText("\\strike "); }
  void strikeOff() { appendText("\\strike0 "); }
  void hiddenOn() { appendText("{\\v "); }
  void hiddenOff() { appendText("}"); }
};
