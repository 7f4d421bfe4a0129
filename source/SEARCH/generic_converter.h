// Output converters: the laid-out lines of document import (TextLine) turned
// into plain text, RTF or HTML with the hits marked, or into a word list,
// written to a caller's memory buffer, a file or a callback (in that order
// of preference).
//
// A conversion calls putHeader, beginText, then normalizeIndent and
// convertLine for every line, then endText, putFooter and terminateOutput.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "API/lxh_job_records.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/html_highlighter.h"
#include "IMPORT/rtf_maker.h"
#include "IO/cb_stream_buf.h"
#include "OBJECTS/xstring.h"

class TextLine;

// A stream buffer over a caller's bytes: at most capacity bytes are taken,
// the rest is refused.
class FixedBufferStreamBuf : public std::streambuf {
 public:
  FixedBufferStreamBuf(char* buffer, int32_t capacity) { setp(buffer, buffer + (capacity > 0 ? capacity : 0)); }
  char* end() { return pptr(); }
};

class GenericConverter {
 public:
  static constexpr int32_t kStartIndent = 20;    // minimum indent at the start of a text
  static constexpr int32_t kPendingSize = 4096;  // bytes of text between two codes
  static constexpr int32_t kTypeRtf = 212;
  static constexpr int32_t kTypeHtml = 226;
  static constexpr int32_t kTypeText = 202;
  static constexpr int32_t kTypeWordList = 104;

  // Copies the spec and opens its output; ready() tells whether it could.
  explicit GenericConverter(const OutputSpec& spec);
  virtual ~GenericConverter();
  GenericConverter(const GenericConverter&) = delete;
  GenericConverter& operator=(const GenericConverter&) = delete;

  virtual void putText(const char* text, int32_t n) = 0;
  virtual void beginText(int32_t hitCount);
  virtual void endText() {}
  virtual void putHeader() {}
  virtual void putFooter() {}
  virtual void endParagraph() {}
  virtual void beginHit();  // bold on unless the text is bold
  virtual void endHit();
  virtual void boldOn() {}
  virtual void boldOff() {}
  virtual void italicOn() {}
  virtual void italicOff() {}
  virtual void underlineOn() {}
  virtual void underlineOff() {}
  virtual void lineBreak() {}
  virtual void tab() {}
  virtual void pageBreak() {}

  // The line's indent made relative to the smallest indent of text lines
  // so far; a line after a wrapped one gets none.
  void normalizeIndent(TextLine& line);
  void convertLine(const TextLine& line);
  // Ends a memory buffer's text with a NUL inside the buffer.
  void terminateOutput();

  // Bytes as they are, without the converter's escapes (report headers).
  void writeRaw(const char* text);
  void writeRaw(const char* text, size_t n);
  bool ready() const { return ready_; }
  // REQUIRES: ready().
  std::ostream& stream() { return *out_; }
  const OutputSpec& spec() const { return spec_; }
  bool toBuffer() const { return memory_ != nullptr; }

 protected:
  // The spec's text, "" for null.
  static const char* textOf(const char* text) { return text ? text : ""; }
  static bool isBlankText(const char* text);
  void writeUnlessBlank(const char* text) {
    if (!isBlankText(text)) writeRaw(text);
  }
  void resetState();

  OutputSpec spec_;                // the caller's, copied
  int32_t bold_ = 0;               // 1 while the text is bold
  bool ready_ = false;             // the output could be opened
  int32_t previousContinues_ = 0;  // the last line was wrapped
  int32_t minimumIndent_ = kStartIndent;

 private:
  void flushPending();

  std::unique_ptr<std::streambuf> buffer_;  // file, memory or callback buffer
  FixedBufferStreamBuf* memory_ = nullptr;  // buffer_ when the output is the caller's memory
  std::unique_ptr<std::ostream> out_;       // over buffer_
  XString pending_{kPendingSize};           // text since the last code
};

class TextConverter : public GenericConverter {
 public:
  using GenericConverter::GenericConverter;
  void putText(const char* text, int32_t n) override { writeRaw(text, static_cast<size_t>(n)); }
  void putHeader() override { writeUnlessBlank(spec_.header); }
  void putFooter() override { writeUnlessBlank(spec_.footer); }
  void endParagraph() override { writeRaw("\n"); }
  void beginHit() override { writeRaw(textOf(spec_.beforeHit)); }
  void endHit() override { writeRaw(textOf(spec_.afterHit)); }
  void lineBreak() override { writeRaw(" "); }
  void tab() override { writeRaw("\t"); }
  void pageBreak() override { writeRaw("\f"); }
};

class RtfConverter : public GenericConverter {
 public:
  using GenericConverter::GenericConverter;
  void putText(const char* text, int32_t n) override;
  void putHeader() override;
  void putFooter() override;
  void endParagraph() override { writeRaw("\\par\n"); }
  void beginHit() override;
  void endHit() override;
  void boldOn() override { writeRaw("\\b "); }
  void boldOff() override { writeRaw("\\b0 "); }
  void italicOn() override { writeRaw("\\i "); }
  void italicOff() override { writeRaw("\\i0 "); }
  void underlineOn() override { writeRaw("\\ul "); }
  void underlineOff() override { writeRaw("\\ul0 "); }
  void lineBreak() override { writeRaw(" \n"); }
  void tab() override { writeRaw("\\tab "); }
  void pageBreak() override { writeRaw("\\page "); }

 private:
  RtfMaker maker_;  // escapes one text run at a time
};

class HtmlConverter : public GenericConverter {
 public:
  HtmlConverter(const OutputSpec& spec, int32_t hitCount) : GenericConverter(spec) { navigator_.setHitCount(hitCount); }
  // Letters, digits and white space as they are; '&', '<', '>', '"' and
  // bytes above 128 as entities; other bytes as they are.
  static void appendEscaped(const char* text, int32_t n, std::string& out);

  void putText(const char* text, int32_t n) override;
  void beginText(int32_t hitCount) override;
  void endText() override { writeRaw("</pre>\n"); }
  void putHeader() override;
  void putFooter() override;
  void endParagraph() override { writeRaw("\n"); }
  void beginHit() override;
  void endHit() override;
  void boldOn() override { writeRaw("<B>"); }
  void boldOff() override { writeRaw("</B>"); }
  void italicOn() override { writeRaw("<I>"); }
  void italicOff() override { writeRaw("</I>"); }
  void underlineOn() override { writeRaw("<U>"); }
  void underlineOff() override { writeRaw("</U>"); }
  void lineBreak() override { writeRaw("\n"); }
  void tab() override { writeRaw("     "); }
  void pageBreak() override { writeRaw("<BR><HR><BR>"); }

 private:
  void writeMark(const char* mark);

  HitNavigator navigator_;  // names the anchors around the current hit
};

// One word per line: every word the alphabet finds starts a new line, so
// line n holds word n (line 0 holds nothing) and the lines less one are the
// words. Hit marks, header and footer are left out.
class WordListConverter : public GenericConverter {
 public:
  WordListConverter(const OutputSpec& spec, const Alphabet& alphabet) : GenericConverter(spec), counter_(alphabet) {}
  void putText(const char* text, int32_t n) override;
  void beginHit() override {}
  void endHit() override {}
  void endText() override { writeRaw("\n"); }
  void endParagraph() override { counter_.endWord(); }
  void lineBreak() override { counter_.endWord(); }
  void tab() override { counter_.endWord(); }
  void pageBreak() override { counter_.endWord(); }

 private:
  HtmlWordCounter counter_;
};

// The converter of the spec's output type (212 RTF, 226 HTML, 104 word
// list, else plain text); null when memory is short. hitCount reaches the
// HTML anchors; alphabet (the default one when null) finds the words of
// the word list.
std::unique_ptr<GenericConverter> makeConverter(const OutputSpec& spec, int32_t hitCount,
                                                const Alphabet* alphabet = nullptr);
