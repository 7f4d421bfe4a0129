/*
 * Copies a page to the output token by token and puts marks around the words whose running number
 * is a hit. A page must be opened and the hits set before run. Then copy reads the tokens, handing
 * text to textStep and tags to tagStep, which both feed the same word counter. When the count
 * reaches pendingHit_ a mark opens, and hits the count has passed are settled by skipHits. The
 * page is rewound at the start, but the count, the hits and the written flags are not, so one
 * object serves one run.
 */
#include "IMPORT/html_highlighter.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "OBJECTS/error_message.h"
#include "OBJECTS/format_string.h"

namespace {

std::string textOf(const char* text) { return text ? text : ""; }

bool holdsLinkTag(const std::string& text) {
  // Comparing i + 1 with the size keeps the loop out of an empty text and makes text[j] valid.
  // After a '/' j has moved on, so it is checked again.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '<') continue;
    size_t j = i + 1;
    if (text[j] == '/') ++j;
    if (j < text.size() && (text[j] == 'a' || text[j] == 'A')) return true;
  }
  return false;
}

void replaceAll(std::string& text, const char* what, const char* with) {
  const size_t n = std::strlen(what);
  // The search goes on behind the inserted text, so a replacement is not searched itself. what
  // must not be empty.
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += std::strlen(with))
    text.replace(at, n, with);
}

}  // namespace

// ---- HitNavigator

void HitNavigator::setHitCount(int32_t n) {
  // One before the first hit, so that the first nextHit lands on index 0.
  currentHit_ = -1;
  count_ = n;
}

void HitNavigator::name(int32_t index, char* out) const {
  // With 3 hits the indexes 0, 1 and 2 give "1", "2" and "_last". A single hit is "1", and index
  // -1, before the first hit, gives "0".
  if (count_ >= 2 && index >= count_ - 1)
    std::snprintf(out, kNameSize, "_last");
  else
    std::snprintf(out, kNameSize, "%d", index + 1);
}

void HitNavigator::nextHit() {
  // The index may go one past the last hit and stays there. The next name wraps round: at the last
  // of 3 hits it is (2 + 1) % 3 = 0, named "1". Without hits the modulo is avoided.
  if (currentHit_ != count_) ++currentHit_;
  name(currentHit_, current_);
  name(currentHit_ - 1, previous_);
  name(count_ < 1 ? 0 : (currentHit_ + 1) % count_, next_);
}

void HitNavigator::replaceMarkers(std::string& text) const {
  replaceAll(text, "%%PrevHit%%", previous_);
  replaceAll(text, "%%ThisHit%%", current_);
  replaceAll(text, "%%NextHit%%", next_);
}

// ---- HtmlWordCounter

HtmlWordCounter::HtmlWordCounter(const lxhAlphabet& alphabet) {
  // Sorts the alphabet into two lookup tables once. A character in neither table leaves a word
  // open and starts none.
  for (int c = 0; c < 256; ++c) {
    switch (alphabet.charClass[c]) {
      case lxhAlphabet::kLetter: word_[c] = 1; break;
      case lxhAlphabet::kSpace: space_[c] = 1; break;
      case lxhAlphabet::kHyphen:
        // Mode 1 and mode 2 both keep "sea-wall" one word, but in mode 2 a hyphen standing alone
        // starts a word as well.
        if (alphabet.hyphenOption == 2)
          word_[c] = 1;
        else if (alphabet.hyphenOption != 1)
          space_[c] = 1;
        break;
      default: break;
    }
  }
}

int HtmlWordCounter::countChar(char c) {
  // A plain char may be negative, so it is made unsigned before it serves as an index.
  const auto u = static_cast<uint8_t>(c);
  if (word_[u]) {
    if (inWord_) return 0;
    inWord_ = true;
    ++count_;
    return 1;
  }
  if (space_[u]) inWord_ = false;
  return 0;
}

// Returns the words begun in this stretch, not the total. The state carries over, so text that
// continues an open word adds nothing for it.
int32_t HtmlWordCounter::countWords(const char* text, int32_t length) {
  int32_t started = 0;
  for (int32_t i = 0; i < length; ++i) started += countChar(text[i]);
  return started;
}

// ---- HtmlHighlighter

HtmlHighlighter::HtmlHighlighter(std::ostream& out, const lxhFileConvertJob& job, const Alphabet& alphabet,
                                 StopCheck stop)
    : out_(out), job_(job), stop_(std::move(stop)), counter_(alphabet) {
  // Without an output record the marks and texts stay empty and the page is copied without them.
  if (const OutputSpec* spec = job.output) {
    beforeHit_ = textOf(spec->beforeHit);
    afterHit_ = textOf(spec->afterHit);
    header_ = textOf(spec->header);
    footer_ = textOf(spec->footer);
    headText_ = textOf(spec->headText);
    base_ = textOf(spec->baseAddress);
  }
}

HtmlHighlighter::~HtmlHighlighter() {
  // The tokenizer was built on the record of the source that close shuts, so it goes first.
  tokenizer_.reset();
  close();
}

int HtmlHighlighter::openFile(const char* fileName) {
  // Dropped before the new open, so after a failure there is no tokenizer and a later run copies
  // no page.
  tokenizer_.reset();
  if (open(fileName) != 0) {
    ErrorMessage(kUnableToOpenMessage, fileName ? fileName : "").report(job_.errorHandler, false);
    return -1;
  }
  tokenizer_ = std::make_unique<HtmlTokenizer>(source().record());
  // textStep needs these records to write entities back in the page's own spelling.
  tokenizer_->setRecordEntities(true);
  return 0;
}

void HtmlHighlighter::openInputSource(const lxhInputSource* source) {
  tokenizer_ = std::make_unique<HtmlTokenizer>(source);
  tokenizer_->setRecordEntities(true);
}

void HtmlHighlighter::setHits(const int32_t* hits, int32_t count) {
  hits_.assign(hits, hits + (hits && count > 0 ? count : 0));
  // The count has to be taken before nextPendingHit removes a number from the list.
  navigator_.setHitCount(static_cast<int32_t>(hits_.size()));
  nextPendingHit();
}

void HtmlHighlighter::nextPendingHit() {
  if (hits_.empty()) {
    // Word numbers start at 1, which leaves 0 free to mean that no hit is left.
    pendingHit_ = 0;
    return;
  }
  pendingHit_ = hits_.back();
  hits_.pop_back();
}

void HtmlHighlighter::write(const char* text, size_t n) { out_.write(text, static_cast<std::streamsize>(n)); }

void HtmlHighlighter::writeOnce(bool& written, const std::string& text) {
  if (written) return;
  // Set even for an empty text, so the place for it is used up either way.
  written = true;
  write(text);
}

void HtmlHighlighter::writeBase() {
  if (baseWritten_) return;
  baseWritten_ = true;
  if (!base_.empty()) write("<BASE HREF=\"" + base_ + "\">");
}

void HtmlHighlighter::writeMark(const std::string& mark) {
  std::string text = mark;
  navigator_.replaceMarkers(text);
  // Links cannot be nested. Inside one, a mark with a link tag is therefore preceded by "</A>" and
  // followed by the saved start tag, which opens the page's link again.
  if (inA_ && holdsLinkTag(text)) {
    write("</A>");
    write(text);
    write(lastA_.text(), static_cast<size_t>(lastA_.length()));
  } else {
    write(text);
  }
}

void HtmlHighlighter::beginMark() {
  if (markOpen_ || inTitle_) return;
  // The names must move on before the mark is written, as its markers refer to this hit. The
  // closing mark then uses the same names.
  navigator_.nextHit();
  markOpen_ = true;
  writeMark(beforeHit_);
}

void HtmlHighlighter::closeMark() {
  if (!markOpen_) return;
  markOpen_ = false;
  if (!inTitle_) writeMark(afterHit_);
}

// Hits whose word went by without being met: dropped from the count with
// flag 0x2, else given an empty mark here; counted either way.
void HtmlHighlighter::skipHits() {
  if (inTitle_) return;
  // A hit equal to the count is the current word and is left for textStep. With hits 1 and 3 and
  // the first word in the title, hit 1 is settled when the count reaches 2.
  while (pendingHit_ != 0 && pendingHit_ < counter_.wordCount()) {
    if (job_.flags & kDropUnplacedHits) {
      navigator_.dropHit();
    } else {
      beginMark();
      closeMark();
    }
    ++unplaced_;
    nextPendingHit();
  }
}

void HtmlHighlighter::tagStep(int32_t token) {
  // A tag ends both mark and word, so a mark does not reach across markup and "th<b>ree" counts as
  // two words.
  closeMark();
  counter_.endWord();
  HtmlTag& tag = tokenizer_->tag();
  const bool end = tag.isEnd;
  if (token == kHtmlEndOfDocument) {
    writeFooter();
    return;
  }
  // The base address and the footer go in before these end tags, hence before the tag is written
  // below.
  if (token == kHtmlHead && end) writeBase();
  if (token == kHtmlHtml && end) writeFooter();
  DString written(tag.raw.length() + 4);
  tag.writeTag(written);
  write(written.text(), static_cast<size_t>(written.length()));
  switch (token) {
    case kHtmlA:
      inA_ = !end;
      if (!end) lastA_.assign(written.text());
      break;
    case kHtmlBase: baseWritten_ = true; break;
    case kHtmlBody:
      if (end) break;
      // If the page had a HEAD, the first two were written there and their flags make them do
      // nothing here; the header is new.
      writeOnce(headTextWritten_, headText_);
      writeBase();
      writeOnce(headerWritten_, header_);
      break;
    case kHtmlHead:
      if (end) break;
      writeOnce(headTextWritten_, headText_);
      writeBase();
      break;
    case kHtmlImg: {
      const char* alt = tag.findAttribute("ALT");
      // These words raise the count but have no text to mark, so a hit on one is settled by
      // skipHits later. "[Image] " counts as one word.
      counter_.countWords(alt && *alt ? (" " + std::string(alt) + " ").c_str() : "[Image] ");
      break;
    }
    case kHtmlTitle: inTitle_ = !end; break;
    default: break;
  }
  // A SCRIPT or STYLE body is copied whole, its end tag included.
  const DString& body = tokenizer_->skippedBody();
  // The body is written without passing through the counter, so its words get no numbers.
  if (!end && body.length() > 0) {
    write(body.text(), static_cast<size_t>(body.length()));
    write("\r\n");
  }
}

// The text is decoded, and the records tell which stretches of it came from entities. "&copy;"
// gives the three characters "(c)": they are counted together, written once as the source, and
// skipped as one step.
void HtmlHighlighter::textStep() {
  std::vector<HtmlTokenizer::EntityRecord> entities;
  tokenizer_->takeEntityRecords(entities);
  const XString& text = tokenizer_->text();
  size_t next = 0;
  for (int32_t i = 0; i < text.length();) {
    // What gives no text (a byte-order mark) is copied as it stands.
    for (; next < entities.size() && entities[next].position == i && entities[next].length == 0; ++next)
      write(entities[next].source);
    const bool atEntity = next < entities.size() && entities[next].position == i;
    const int32_t length = atEntity ? entities[next].length : 1;
    const char c = text.text()[i];
    // A word starting here is a hit's, or passes hits by; a space ends a mark.
    if (counter_.countWords(text.text() + i, length) > 0 && pendingHit_ != 0 && pendingHit_ <= counter_.wordCount()) {
      // Older hits are settled first, so that the pending one can then match this word. In the
      // title neither this nor the mark below happens, and the hit stays pending.
      skipHits();
      if (pendingHit_ == counter_.wordCount() && !markOpen_ && !inTitle_) {
        beginMark();
        nextPendingHit();
      }
    } else if (counter_.isSpace(c)) {
      closeMark();
    }
    if (atEntity) {
      // The source of an entity is kept without its ';', so "&amp" and "&amp;" both come out as
      // "&amp;". A record with character set is written back unchanged.
      write(entities[next].character ? entities[next].source : entities[next].source + ";");
      ++next;
    } else {
      write(&c, 1);
    }
    i += length > 0 ? length : 1;
  }
  // Records that give no text may stand behind the last character, or in a text that is empty.
  for (; next < entities.size(); ++next) write(entities[next].source);
}

void HtmlHighlighter::copy(bool numbered) {
  if (!tokenizer_) return;
  tokenizer_->rewind();
  // The mark is not part of the text tokens, so it has to be written back here.
  if (tokenizer_->byteOrderMark()) write("\xEF\xBB\xBF");
  for (;;) {
    const int32_t token = tokenizer_->nextToken();
    if (token == 0) {
      if (numbered) write("[" + std::to_string(counter_.wordCount()) + "]");
      textStep();
    } else {
      tagStep(token);
      if (token == kHtmlEndOfDocument) break;
    }
    if (!numbered && stop_ && stop_()) {
      stopped_ = true;
      break;
    }
  }
  // After a stop, a mark may still be open in the text just written.
  closeMark();
}

void HtmlHighlighter::run() {
  copy(false);
  // With the count at its maximum, skipHits finds the remaining hits passed and settles them.
  counter_.setWordCount(INT32_MAX);
  skipHits();
  if (unplaced_ > 0 && !unplacedNote_.empty()) {
    FormatString note(unplacedNote_.c_str());
    note.addNumber(unplaced_);
    write(note.text());
  }
  // Does nothing when the footer went out at the end tag or the end of the document; after a stop
  // it is still due.
  writeFooter();
}

void HtmlHighlighter::runWithWordNumbers() {
  copy(true);
  writeFooter();
}
