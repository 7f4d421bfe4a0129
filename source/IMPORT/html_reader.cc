/*
 * Turns an HTML page into RTF blocks on demand. The constructor scans the start of the page for
 * title and type, then rewinds; each readBlock refills out_ from the tokenizer once the earlier
 * output is delivered, and handleToken sends every token to its handler. Line breaks and blanks
 * are not written when their tag is met but counted, and writeText puts them out before the next
 * text. META tags are gathered during the pass and written after the page's end, and an empty
 * block then tells the caller that nothing is left.
 */
#include "IMPORT/html_reader.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_link.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/text_utils.h"

namespace {

std::string slashed(const char* text) {
  std::string out(text ? text : "");
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// The result is ready markup, so callers hand it to writeText with raw set; without raw it would
// be escaped a second time.
std::string escaped(const std::string& text) {
  RtfMaker out(static_cast<int>(text.size()) + 16);
  out.putEscapedText(text.c_str());
  return std::string(out.text(), static_cast<size_t>(out.length()));
}

// "Html" and the tag name with only its first letter in upper case.
std::string headingFieldName(const XString& tagName) {
  // The first letter is kept as it stands: "H1" gives "HtmlH1" and "TITLE" gives "HtmlTitle".
  std::string name = "Html";
  for (int32_t i = 0; i < tagName.length(); ++i) {
    const char c = tagName.text()[i];
    name += i == 0 ? c : static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  }
  return name;
}

}  // namespace

std::string upperCaseMarkupHead(lxhInputSource* source, int32_t n) {
  lxhInputSourceReader reader(*source);
  // Asked by each format's test of every document: the usual head is read
  // onto the stack.
  char onStack[256];
  std::vector<char> onHeap;
  char* head = onStack;
  // The 255 bytes that recognize asks for fit on the stack; a larger n moves to the heap.
  if (n > static_cast<int32_t>(sizeof onStack)) {
    onHeap.resize(static_cast<size_t>(n));
    head = onHeap.data();
  }
  reader.seek(0);
  const int32_t got = n > 0 ? reader.read(head, n) : 0;
  int32_t i = 0;
  while (i < got && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n' || head[i] == '\f')) ++i;
  // Most documents are not markup: they are told by their first byte.
  if (i >= got || head[i] != '<') return std::string();
  // The string starts out as blanks and zero bytes are skipped in the copy, which is how they
  // become blanks. Searches through c_str() then see the whole head.
  std::string text(static_cast<size_t>(got > i ? got - i : 0), ' ');
  for (size_t k = 0; i < got; ++i, ++k)
    if (head[i] != 0) text[k] = upperAscii(head[i]);
  return text;
}

HtmlReaderSwitches& htmlReaderSwitches() {
  static HtmlReaderSwitches switches;
  return switches;
}

// Text larger than the block goes out over several calls, with sent as the mark between them:
// 20000 characters into blocks of 8192 leave as 8192, 8192 and 3616, and the last call resets out
// and sent together. Resetting only one would make the next call copy from the wrong place.
void deliverMarkup(RtfMaker& out, int32_t& sent, TextBlock* block, int32_t progress) {
  block->position.clear();
  int32_t n = out.length() - sent;
  if (n > static_cast<int32_t>(block->bufferSize)) n = static_cast<int32_t>(block->bufferSize);
  if (n > 0) std::memcpy(block->buffer, out.text() + sent, static_cast<size_t>(n));
  block->length = static_cast<uint32_t>(n > 0 ? n : 0);
  sent += n > 0 ? n : 0;
  if (sent >= out.length()) {
    out.clear();
    sent = 0;
  }
  block->progress = static_cast<uint32_t>(progress < 0 ? 0 : progress > 1000 ? 1000 : progress);
}

HtmlReader::HtmlReader(lxhInputSource* source, const char* typeName, uint16_t typeId)
    : GenericViewer(source, typeName, typeId), tokenizer_(source) {
  prescan();
  restart(nullptr);
}

// Runs before any block is read, so that type and title are known as soon as the viewer exists.
// The file's name stands in until a title with text is found.
void HtmlReader::prescan() {
  title_ = fileInfo_.name;
  tokenizer_.rewind();
  bool inTitle = false;
  for (int32_t token; tokenizer_.position() < kPrescanBytes;) {
    token = tokenizer_.nextToken();
    if (token == kHtmlEndOfDocument) break;
    HtmlTag& tag = tokenizer_.tag();
    if (inTitle) {
      // The scan stops at the title's end tag, so an alias META counts only when it stands before
      // the title, the order in which HtmlMaker::beginDocument writes them.
      if (token == kHtmlTitle && tag.isEnd) break;
      if (token == 0 && !tokenizer_.text().isBlank()) {
        XString text(tokenizer_.text());
        title_ = text.trimLeft().trimRight().text();
      }
      continue;
    }
    if (token == kHtmlTitle && !tag.isEnd) {
      inTitle = true;
    } else if (token == kHtmlMeta) {
      const char* name = tag.findAttribute("NAME");
      if (!name || XString(name).compareNoCase(kAliasMeta) != 0) continue;
      const char* id = tag.findAttribute("ID");
      // A missing or non-numeric ID becomes 0 and is refused below. The range test comes before
      // the lookup, so the later cast to 16 bits cannot change the number.
      const int32_t typeId = id ? static_cast<int32_t>(std::strtol(id, nullptr, 10)) : 0;
      // Only a type the engine knows: a page cannot make up types.
      const char* known =
          typeId > 0 && typeId <= 0xFFFF ? ViewerTable::instance().getTypeName(static_cast<uint32_t>(typeId)) : "";
      if (isBlank(known)) continue;
      fileInfo_.typeId = static_cast<uint16_t>(typeId);
      copyString(fileInfo_.typeName, known, sizeof fileInfo_.typeName);
    }
  }
  // Leaves at most 511 characters, one less than kTitleSize.
  if (title_.size() >= kTitleSize) title_.resize(kTitleSize - 1);
  tokenizer_.rewind();
}

// Resets the state of the pass, including metas_, which would otherwise list each META tag again
// on a second pass. The title and type from prescan stay, and so does blocks_: after a restart
// even the first block can throw for a failed read.
void HtmlReader::restart(TextPosition*) {
  tokenizer_.rewind();
  metas_.clear();
  endReached_ = false;
  linkTarget_.clear();
  inLink_ = false;
  out_.clear();
  sent_ = 0;
  startPending_ = true;
  pendingBreaks_ = 0;
  blankPending_ = false;
  leftIndent_ = 0;
  listFirst_ = listLast_ = 0;
}

// The base class fills the record first and the title then replaces one field of it, so the order
// matters. The switch is consulted on each call, and a change shows at the next one.
void HtmlReader::getFileInfo(FileInfo* info) {
  if (!info) return;
  GenericViewer::getFileInfo(info);
  if (title_.empty()) return;
  if (htmlReaderSwitches().useTitleAsName)
    copyString(info->displayName, title_.c_str(), sizeof info->displayName);
  else
    copyString(info->title, title_.c_str(), sizeof info->title);
}

void HtmlReader::readBlock(TextBlock* block) {
  if (!block) return;
  // Output already gathered is still delivered before the error is thrown.
  if (sent_ >= out_.length() && blocks_ > 0 && tokenizer_.readFailed()) tokenizer_.throwReadError(fileInfo_.name);
  if (sent_ >= out_.length()) {
    if (endReached_) {
      // Happens on the call after the page's last output has gone. writeMetaFields empties the
      // list, so the following call adds nothing and returns length 0.
      if (!metas_.empty()) writeMetaFields();
    } else {
      // The head waits for the first refill, so a restart alone writes nothing. The loop checks
      // the limit between tokens, and one long token can carry the output past kFillLimit.
      if (startPending_) {
        out_.beginDocumentOfType(kTypeName);
        out_.appendText("\\LexhoundHyper\n");
        startPending_ = false;
      }
      while (!endReached_ && out_.length() <= kFillLimit) handleToken(tokenizer_.nextToken());
    }
  }
  deliverMarkup(out_, sent_, block, tokenizer_.getProgress());
  ++blocks_;
}

// Everything visible passes through here so that waiting breaks come first. Each \par is followed
// by the current indent, and a break cancels the waiting blank, so a new line does not begin with
// one. With raw set, text must be finished markup.
void HtmlReader::writeText(const char* text, bool raw) {
  for (; pendingBreaks_ > 0; --pendingBreaks_) {
    out_.appendText("\\par\n");
    if (leftIndent_ > 0) out_.setLeftIndent(leftIndent_);
    blankPending_ = false;
  }
  if (blankPending_) out_.appendChar(' ');
  if (raw)
    out_.appendText(text);
  else
    out_.putEscapedText(text);
  blankPending_ = false;
}

void HtmlReader::writeMetaFields() {
  // Resets margin, indent and character format first, since the page may have ended inside a list
  // or a bold passage.
  out_.appendText("\\pard \\margl0 \\plain \\li0 \\fi0 \\par\n");
  out_.appendText("--------------------------------- ");
  for (const auto& [name, value] : metas_) {
    out_.beginFieldParagraph();
    out_.boldOn();
    out_.putEscapedText(name.c_str());
    out_.appendText(": ");
    out_.boldOff();
    out_.beginFieldMark(name.c_str());
    out_.putEscapedText(value.c_str());
    out_.endFieldMark();
  }
  metas_.clear();
}

void HtmlReader::handleText() {
  while (tokenizer_.hasText()) {
    tokenizer_.takeText(piece_);
    // White space between block tags must not use up the breaks. In "</P> <P>" the end tag asks
    // for 2, the blank is skipped and the start tag still finds 2; writing the blank would put out
    // two breaks and let the second tag ask for two more. Preformatted blanks are kept.
    if (piece_.isBlank() && pendingBreaks_ > 0 && !tokenizer_.preformatted()) continue;
    writeText(piece_.text(), false);
  }
}

// The start tag only opens the \strike span and stores the target; the hidden target is written at
// the end tag, because it has to follow the link text.
void HtmlReader::handleLink(bool isEnd) {
  HtmlTag& tag = tokenizer_.tag();
  if (!isEnd) {
    if (const char* href = tag.findAttribute("HREF")) {
      inLink_ = true;
      writeText("\\strike ", true);
      linkTarget_.assign(slashed(href).c_str());
    } else if (const char* name = tag.findAttribute("NAME")) {
      writeText(("{\\v " + escaped(name) + "}").c_str(), true);
    }
    return;
  }
  // Ignores the end tag of an A that had only a NAME, which opened no span to close.
  if (!inLink_) return;
  writeText("\\strike0 ", true);
  if (!isBlank(linkTarget_.text())) {
    const std::string target = linkTarget_.text();
    // "page.htm#top" is split into file "page.htm" and anchor "top" with the C mark set; "#top"
    // has a blank file, and the mark is set to false. Without '#' the whole target is the file
    // name.
    const size_t hash = target.find('#');
    TextLink link;
    if (hash == std::string::npos) {
      link.fileName = target.c_str();
      link.setCMark();
    } else {
      const std::string file = target.substr(0, hash);
      link.setAnchorTarget(file.c_str(), target.substr(hash + 1).c_str());
      link.setCMark(!isBlank(file.c_str()));
    }
    XString encoded(4096);
    link.encode(encoded);
    writeText(("{\\v " + escaped(encoded.text()) + "}").c_str(), true);
  }
  linkTarget_.clear();
  inLink_ = false;
}

// Outside a link the ALT text becomes a link to the image's own source. Inside one it is written
// plain, because a \strike0 here would end the surrounding link early.
void HtmlReader::handleImage() {
  HtmlTag& tag = tokenizer_.tag();
  const std::string source = slashed(tag.findAttribute("SRC"));
  const char* alt = tag.findAttribute("ALT");
  const std::string text = escaped(isBlank(alt) ? "[Image]" : alt);
  if (inLink_)
    writeText((" " + text + " ").c_str(), true);
  else
    writeText((" \\strike " + text + "\\strike0 {\\v " + escaped(source) + "} ").c_str(), true);
}

// The first DD or DT of a list is its item tag; an item tag or a repeated
// tag starts a line, the other kind follows on the same line after a tab.
void HtmlReader::handleListItem(int32_t id, bool isEnd) {
  // Zero means no item yet, which works because token 0 is text and never reaches this method. For
  // "<DT>a<DD>b<DT>c", DT becomes the first kind and starts a line, DD follows after a tab, and
  // the second DT starts the next line. A second DD in a row equals listLast_ and also starts a
  // line.
  if (listFirst_ == 0) listFirst_ = id;
  if (id != listFirst_ && id != listLast_) {
    writeText("\\tab ", true);
  } else {
    ++pendingBreaks_;
    if (!isEnd) writeText("\\fi-576\\tab ", true);
  }
  listLast_ = id;
}

void HtmlReader::handleToken(int32_t token) {
  if (token == 0) {
    handleText();
    return;
  }
  if (token == kHtmlEndOfDocument) {
    out_.appendText("\\par ");
    endReached_ = true;
    return;
  }
  // Set for every tag, even one the switch below ignores, so texts on both sides of a tag are kept
  // apart by a blank.
  blankPending_ = true;
  HtmlTag& tag = tokenizer_.tag();
  const bool end = tag.isEnd;
  const bool fields = htmlReaderSwitches().indexHeadersAsFields;
  switch (token) {
    case kHtmlA: handleLink(end); break;
    case kHtmlB:
    case kHtmlEm:
    // Format switches go straight to out_ and so leave the waiting breaks untouched.
    case kHtmlStrong: out_.appendText(end ? "\\b0 " : "\\b "); break;
    case kHtmlBr: ++pendingBreaks_; break;
    case kHtmlCenter:
      if (end) {
        out_.alignLeft();
        ++pendingBreaks_;
      } else {
        out_.alignCenter();
      }
      break;
    case kHtmlDd:
    case kHtmlDt: handleListItem(token, end); break;
    case kHtmlDir:
    case kHtmlDl:
    case kHtmlMenu:
    case kHtmlOl:
    case kHtmlUl:
    case kHtmlBlockquote:
      // Raises the count to 2 instead of adding 2, so neighbouring block tags share one gap.
      atLeastBreaks(2);
      leftIndent_ += end ? -kIndentStep : kIndentStep;
      // Surplus end tags cannot push the indent below the margin; two open levels give 2304.
      if (leftIndent_ < 0) leftIndent_ = 0;
      // Forgets the item kinds, so a nested list, or the outer one resumed after it, settles its
      // own first kind.
      listFirst_ = listLast_ = 0;
      break;
    case kHtmlHead:
      if (const char* meta = tag.findAttribute("META"); !isBlank(meta)) metas_.emplace_back("Meta", meta);
      break;
    case kHtmlH1:
    case kHtmlH2:
    case kHtmlTitle:
      atLeastBreaks(2);
      if (end) {
        if (fields) out_.endFieldMark();
        out_.appendText("\\b0 \\ql ");
      } else {
        out_.appendText("\\b \\qc ");
        if (fields) out_.beginFieldMark(headingFieldName(tag.name).c_str());
      }
      break;
    case kHtmlH3:
    case kHtmlH4:
    case kHtmlH5:
    case kHtmlH6:
      atLeastBreaks(1);
      if (end) {
        out_.boldOff();
        if (fields) out_.endFieldMark();
      } else {
        out_.boldOn();
        if (fields) out_.beginFieldMark(headingFieldName(tag.name).c_str());
      }
      break;
    case kHtmlI: out_.setItalic(!end); break;
    case kHtmlImg: handleImage(); break;
    case kHtmlLi:
      atLeastBreaks(1);
      if (!end) writeText("\\fi-576\\bullet\\tab ", true);
      break;
    case kHtmlMeta: {
      const char* name = tag.findAttribute("NAME");
      if (!name) name = tag.findAttribute("HTTP-EQUIV");
      if (!name) name = "Meta";
      const char* value = tag.findAttribute("CONTENT");
      // The alias was already used by prescan and is no field of the page; tags without content
      // are dropped.
      if (XString(name).compareNoCase(kAliasMeta) != 0 && value && *value) metas_.emplace_back(name, value);
      break;
    }
    case kHtmlP: atLeastBreaks(2); break;
    case kHtmlPre: out_.appendText(end ? "\\htmlpre0 " : "\\htmlpre "); break;
    case kHtmlTd:
    case kHtmlTh:
      if (end) writeText("\\tab ", true);
      break;
    // Start and end tag both land here, yet "</TR><TR>" gives a single line break.
    case kHtmlTr: atLeastBreaks(1); break;
    case kHtmlU: out_.setUnderline(!end); break;
    default: break;
  }
}

uint16_t HtmlReader::recognize(lxhInputSource* source) {
  if (!source) return 0;
  if (source->name) {
    const char* dot = std::strrchr(source->name, '.');
    const char* slash = std::strrchr(source->name, '/');
    // A dot before the last slash belongs to a directory: "a.htm/readme" has no extension and is
    // judged by its content.
    if (dot && (!slash || dot > slash)) {
      XString extension(dot + 1);
      if (extension.compareNoCase("HTM") == 0 || extension.compareNoCase("HTML") == 0) return 100;
    }
  }
  const std::string text = upperCaseMarkupHead(source, 255);
  if (text.empty() || text[0] != '<') return 0;
  // The tag may stand anywhere in these 128 characters, for example after a comment, as long as
  // the text begins with '<'.
  const std::string first = text.substr(0, 128);
  if (first.find("<HTML>") != std::string::npos || first.find("<X-HTML>") != std::string::npos) return 100;
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    // Brackets and '!' separate words just as blanks do, so "<!doctype html>", upper-cased by now,
    // yields "DOCTYPE" and "HTML". Two words are enough to decide.
    if (std::strchr(" \t\n\r><!", c)) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
      if (tokens.size() >= 2) break;
    } else {
      token += c;
    }
  }
  // Takes in a word that the end of the text cut off before any separator.
  if (!token.empty()) tokens.push_back(token);
  return tokens.size() >= 2 && tokens[0] == "DOCTYPE" && tokens[1] == "HTML" ? 100 : 0;
}

int HtmlReader::dumpFile(const char* fileName, std::ostream& out) {
  InputSourceEx input;
  if (!fileName || input.open(fileName) != 0) {
    out << "Unable to open file\n";
    return -1;
  }
  {
    HtmlTokenizer tokenizer(input.record());
    tokenizer.dumpTokens(out);
  }
  HtmlReader reader(input.record());
  std::vector<char> buffer(8192);
  TextBlock block;
  block.buffer = buffer.data();
  block.bufferSize = static_cast<uint32_t>(buffer.size());
  for (;;) {
    reader.readBlock(&block);
    // Length 0 is a reliable end: a refill before the page's end writes at least the closing \par,
    // and the META lines come before the first empty block.
    if (block.length == 0) break;
    out.write(block.buffer, block.length);
  }
  return 0;
}
