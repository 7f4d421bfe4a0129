/*
 * Turns laid-out text lines into formatted output, treating the low byte values in a line as
 * control codes. The constructor picks the destination and makeConverter the subclass. convertLine
 * does the parsing: it gathers text in pending_, flushes it through the virtual putText before a
 * code takes effect, and calls the virtual methods that write the markup. Subclasses differ in
 * that markup and in how they escape text. The indent state lasts from line to line, so lines must
 * pass normalizeIndent in their order, each before its convertLine, and beginText resets it for a
 * new text.
 */
#include "SEARCH/generic_converter.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <new>

#include "IMPORT/html_entity_table.h"
#include "IMPORT/text_format.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"

namespace {

// Line control codes (text_format.h).
enum : uint8_t {
  kHitCode = 1,
  kHiddenCode = 3,
  kEscapeCode = 4,
  kBoldOnCode = 7,
  kUnderlineOnCode = 8,
  kItalicOnCode = 14,
  kBoldOffCode = 15,
  kItalicOffCode = 16,
  kUnderlineOffCode = 17,
  // Lower bytes are text only behind kEscapeCode. Those with no code listed here, such as 9, are
  // dropped by convertLine.
  kFirstTextByte = 28,
};

}  // namespace

// ---- GenericConverter

GenericConverter::GenericConverter(const OutputSpec& spec) : spec_(spec) {
  // make_unique takes its arguments by reference, and a reference cannot be bound to a packed
  // member.
  char* const buffer = spec_.outputBuffer;  // copied: the record is packed
  const int32_t length = spec_.outputBufferLen;
  // A length of 0 still selects the memory buffer: the capacity is then held at 0 and all output
  // is refused.
  if (buffer && length >= 0) {
    // One byte stays free for the NUL of terminateOutput.
    auto memory = std::make_unique<FixedBufferStreamBuf>(buffer, length - 1);
    // buffer_ owns the object; this typed pointer gives terminateOutput access to end().
    memory_ = memory.get();
    buffer_ = std::move(memory);
  } else if (!isBlankText(spec_.outputFile)) {
    auto file = std::make_unique<std::filebuf>();
    if (!file->open(spec_.outputFile, std::ios::out | std::ios::binary | std::ios::trunc)) {
      lx::logJoined("Unable to create output file ", spec_.outputFile);
      // A file that cannot be opened does not fall back to the callback: ready_ stays false.
      return;
    }
    lx::logJoined("Output file created: ", spec_.outputFile);
    buffer_ = std::move(file);
  } else if (spec_.pOutputFn) {
    CbStreamCallback callback;
    callback.function = spec_.pOutputFn;
    callback.context = spec_.pOutputData;
    buffer_ = std::make_unique<cbstreambuf>(callback);
  }
  if (!buffer_) {
    // Nothing is written anywhere: the owner sees a converter not ready.
    debugLog("Invalid output specification in lxhFileConvertJob");
    return;
  }
  out_ = std::make_unique<std::ostream>(buffer_.get());
  ready_ = true;
}

GenericConverter::~GenericConverter() {
  // The last bytes are pushed out while both objects exist, and the stream goes before the buffer
  // it writes to.
  if (out_) out_->flush();
  out_.reset();
  buffer_.reset();
}

bool GenericConverter::isBlankText(const char* text) { return isBlank(text); }

void GenericConverter::writeRaw(const char* text) {
  if (text) writeRaw(text, std::strlen(text));
}

void GenericConverter::writeRaw(const char* text, size_t n) {
  // Without an output stream, writes on a converter that is not ready do nothing.
  if (!out_ || n == 0) return;
  out_->write(text, static_cast<std::streamsize>(n));
}

void GenericConverter::resetState() {
  minimumIndent_ = kStartIndent;
  bold_ = 0;
  previousContinues_ = 0;
}

void GenericConverter::beginText(int32_t) { resetState(); }

// By default a hit is shown as bold, so one inside bold text gets no mark of its own.
void GenericConverter::beginHit() {
  if (!bold_) boldOn();
}

void GenericConverter::endHit() {
  if (!bold_) boldOff();
}

// Starting from 20, lines indented 8, 12 and 5 come out as 0, 4 and 0: the first lowers the
// minimum to 8 and the last to 5. A first line indented 30 keeps 10. The line is changed in place.
void GenericConverter::normalizeIndent(TextLine& line) {
  // A line with text counts: blank lines do not pull the margin in.
  if (line.length > 0 && line.indent < minimumIndent_) minimumIndent_ = line.indent;
  int32_t indent = line.indent - minimumIndent_;
  if (indent < 0) indent = 0;
  // The line continues the text of the wrapped line before it, so spaces here would land in
  // mid-sentence.
  if (previousContinues_) indent = 0;
  line.indent = static_cast<int16_t>(indent);
  previousContinues_ = line.lineType == TextLine::kWrapped ? 1 : 0;
}

void GenericConverter::flushPending() {
  if (pending_.length() > 0) putText(pending_.text(), pending_.length());
  pending_.clear();
}

void GenericConverter::convertLine(const TextLine& line) {
  // Styles do not carry over: each line starts plain, and whatever is still open is closed at its
  // end.
  bold_ = 0;
  if (line.lineType == TextLine::kPageBreak) {
    pageBreak();
    return;
  }
  pending_.clear();
  pending_.appendRepeated(' ', line.indent);
  int32_t n = 0;
  while (n < line.length && n < TextLine::kTextSize && line.text[n] != 0) ++n;
  // lineBreak writes its own separator, so keeping this space would double it in plain text.
  if (line.lineType == TextLine::kWrapped && n > 0 && line.text[n - 1] == ' ') --n;

  bool hit = false, italic = false, underline = false;
  for (int32_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(line.text[i]);
    if (c >= kFirstTextByte) {
      pending_.appendChar(static_cast<char>(c));
      continue;
    }
    if (c == kEscapeCode) {
      // The next byte is text even if its value is a code. An escape at the very end of the line
      // adds nothing.
      if (i + 1 < n) pending_.appendChar(line.text[++i]);
      continue;
    }
    // The text so far must go out under the old style before the code changes it.
    flushPending();
    switch (c) {
      case kHitCode:
        hit = !hit;
        if (hit)
          beginHit();
        else
          endHit();
        break;
      case kHiddenCode:
        // Stops on the closing code, which the outer loop then steps over. With no closing code
        // the rest of the line is hidden.
        for (++i; i < n && line.text[i] != kHiddenCode; ++i) {
        }
        break;
      case kBoldOnCode:
        if (!bold_) boldOn();
        bold_ = 1;
        break;
      case kBoldOffCode:
        if (bold_) boldOff();
        bold_ = 0;
        break;
      case kItalicOnCode:
        if (!italic) italicOn();
        italic = true;
        break;
      case kItalicOffCode:
        if (italic) italicOff();
        italic = false;
        break;
      case kUnderlineOnCode:
        if (!underline) underlineOn();
        underline = true;
        break;
      case kUnderlineOffCode:
        if (underline) underlineOff();
        underline = false;
        break;
      default: break;
    }
  }
  flushPending();
  if (underline) underlineOff();
  // An open hit is closed as bold, without its after-hit mark.
  if (bold_ || hit) boldOff();
  if (italic) italicOff();
  // Other line types end without a separator.
  if (line.lineType == TextLine::kParagraphEnd)
    endParagraph();
  else if (line.lineType == TextLine::kWrapped)
    lineBreak();
}

void GenericConverter::terminateOutput() {
  if (!memory_ || !out_) return;
  out_->flush();
  // A buffer of 100 bytes takes at most 99 of output, so the NUL lands at index 99 at the latest.
  // A buffer of length 0 is left untouched.
  if (spec_.outputBufferLen > 0) *memory_->end() = '\0';
}

// ---- RtfConverter

void RtfConverter::putText(const char* text, int32_t n) {
  // The maker is reused for every run, so leftovers would be written twice.
  maker_.clear();
  for (int32_t i = 0; i < n; ++i) maker_.putEscapedChar(text[i]);
  writeRaw(maker_.text(), static_cast<size_t>(maker_.length()));
  maker_.clear();
}

void RtfConverter::putHeader() {
  maker_.beginDocument();
  writeRaw(maker_.text());
  maker_.clear();
  writeUnlessBlank(spec_.header);
}

void RtfConverter::putFooter() {
  writeUnlessBlank(spec_.footer);
  // Closes the group that the document header opened.
  writeRaw("}");
}

void RtfConverter::beginHit() {
  if (isBlankText(spec_.beforeHit))
    GenericConverter::beginHit();
  else
    writeRaw(spec_.beforeHit);
}

void RtfConverter::endHit() {
  if (isBlankText(spec_.afterHit))
    GenericConverter::endHit();
  else
    writeRaw(spec_.afterHit);
}

// ---- HtmlConverter

void HtmlConverter::appendEscaped(const char* text, int32_t n, std::string& out) {
  const HtmlEntityTable& entities = HtmlEntityTable::instance();
  for (int32_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    // Byte 128 itself passes unchanged. A byte of 200 for which the table has no name becomes
    // "&#200;".
    const bool entity = c == '&' || c == '<' || c == '>' || c == '"' || c > 128;
    if (!entity) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    out.push_back('&');
    if (const char* name = entities.getEntityName(c)) {
      out.append(name);
    } else {
      out.push_back('#');
      out.append(std::to_string(c));
    }
    out.push_back(';');
  }
}

void HtmlConverter::putText(const char* text, int32_t n) {
  std::string escaped;
  escaped.reserve(static_cast<size_t>(n) + 16);
  appendEscaped(text, n, escaped);
  writeRaw(escaped.data(), escaped.size());
}

void HtmlConverter::beginText(int32_t hitCount) {
  GenericConverter::beginText(hitCount);
  navigator_.setHitCount(hitCount);
  writeRaw("<pre>\n");
}

void HtmlConverter::putHeader() {
  writeRaw("<html><head>");
  writeUnlessBlank(spec_.headText);
  if (!isBlankText(spec_.baseAddress)) {
    writeRaw("<BASE HREF=\"");
    writeRaw(spec_.baseAddress);
    writeRaw("\">");
  }
  // A header that brings its own body tag, in any letter case, must not get a second one.
  if (!findNoCase(textOf(spec_.header), "<body")) writeRaw("<body>");
  writeUnlessBlank(spec_.header);
}

void HtmlConverter::putFooter() {
  writeUnlessBlank(spec_.footer);
  writeRaw("</body></html>\n");
}

void HtmlConverter::writeMark(const char* mark) {
  // The markers are replaced in a copy, so the spec's text can serve the next hit.
  std::string text(mark);
  navigator_.replaceMarkers(text);
  writeRaw(text.data(), text.size());
}

void HtmlConverter::beginHit() {
  if (isBlankText(spec_.beforeHit)) {
    GenericConverter::beginHit();
    return;
  }
  // Advances before the markers are filled in, so the mark names this hit. endHit does not
  // advance, which keeps the closing mark on the same one.
  navigator_.nextHit();
  writeMark(spec_.beforeHit);
}

void HtmlConverter::endHit() {
  if (isBlankText(spec_.afterHit))
    GenericConverter::endHit();
  else
    writeMark(spec_.afterHit);
}

// ---- WordListConverter

void WordListConverter::putText(const char* text, int32_t n) {
  // The newline goes before a word's first character: "to be" gives "\nto\nbe". The counter keeps
  // its state between calls, so a word split by a style code stays on one line until endWord is
  // called.
  for (int32_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (counter_.countChar(c) > 0) writeRaw("\n");
    if (counter_.isWordChar(c)) writeRaw(&c, 1);
  }
}

// ---- makeConverter

std::unique_ptr<GenericConverter> makeConverter(const OutputSpec& spec, int32_t hitCount, const Alphabet* alphabet) {
  std::unique_ptr<GenericConverter> converter;
  switch (spec.outputFormat) {
    case GenericConverter::kTypeWordList:
      converter.reset(new (std::nothrow) WordListConverter(spec, alphabet ? *alphabet : lx::defaultAlphabet()));
      break;
    case GenericConverter::kTypeRtf: converter.reset(new (std::nothrow) RtfConverter(spec)); break;
    case GenericConverter::kTypeHtml: converter.reset(new (std::nothrow) HtmlConverter(spec, hitCount)); break;
    default: converter.reset(new (std::nothrow) TextConverter(spec)); break;
  }
  return converter;
}
