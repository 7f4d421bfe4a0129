/*
 * Writes the text around hits, reading a document's blocks forward through an ImportFile.
 * beginDocument comes first, then showContext with the hits in rising word order, because reading
 * only moves ahead. The context is measured in words or in paragraphs. current_ holds the block
 * read last, and a lineType of 0 marks it as already written, which lets passages that touch run
 * on without repeating text. A loaded word map allows long stretches to be skipped.
 */
#include "SEARCH/report_context.h"

#include <cstdio>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/xstring.h"

// At least 1 paragraph is shown, while 0 words is allowed: an amount of -3 becomes 1 or 0.
ReportContext::ReportContext(bool byParagraphs, int32_t amount)
    : byParagraphs_(byParagraphs), amount_(byParagraphs ? (amount < 1 ? 1 : amount) : (amount < 0 ? 0 : amount)) {}

void ReportContext::beginDocument(ImportFile* import) {
  import_ = import;
  map_.clear();
  mapLoaded_ = false;
  current_.line.clear();
  current_.line.lineType = 0;
  current_.paragraph = 0;
  ring_.clear();
  position_ = paragraphs_ = lastHitParagraph_ = 0;
  paragraphHasText_ = recording_ = atEnd_ = false;
}

void ReportContext::loadWordMap(const WordMapEntry* entries, int32_t n) {
  if (!entries || n < 1) return;
  map_.setEntries(entries, n);
  mapLoaded_ = true;
}

int ReportContext::readBlock() {
  if (atEnd_) {
    // Past the end: the end block again, never recorded twice.
    current_.line.clear();
    current_.line.lineType = TextLine::kTextEnd;
    current_.paragraph = paragraphs_;
    return -1;
  }
  const int r = import_->readBlock(&current_.line);
  // Taken before the counter moves on, so the block that ends a paragraph still bears the number
  // of that paragraph.
  current_.paragraph = paragraphs_;
  if (recording_) ring_.add(current_);
  if (r == -1) {
    atEnd_ = true;
    return -1;
  }
  // A block whose first word is 40 and which has 12 words moves the position to 52.
  position_ = firstWordOf(current_) + static_cast<uint32_t>(current_.line.wordCount);
  XString text(2 * TextLine::kTextSize);
  current_.line.getText(text);
  if (!text.isBlank()) paragraphHasText_ = true;
  // A paragraph is counted only if some block of it had text, so blank ones do not use up the
  // amount.
  if (current_.line.lineType == TextLine::kParagraphEnd && paragraphHasText_) {
    ++paragraphs_;
    paragraphHasText_ = false;
  }
  if (current_.line.flags & TextLine::kHits) lastHitParagraph_ = current_.paragraph;
  return 0;
}

void ReportContext::skipTo(uint32_t w) {
  if (mapLoaded_) {
    WordMapEntry point = map_.getEntry(w);
    // The jump is made only if it gains more than kJumpWords; a nearer place is reached by reading
    // on.
    if (point.wordNumber > position_ + kJumpWords) {
      lx::logJoinedNumber("  skipping to map ptr ", static_cast<int32_t>(w));
      import_->gotoBookmark(&point);
      atEnd_ = false;
      position_ = point.wordNumber + 1;
      // How many paragraphs the jump passed over is not known, so the count starts again from 0.
      paragraphs_ = 0;
      paragraphHasText_ = false;
    }
  }
  while (position_ < w && readBlock() != -1) {
  }
}

void ReportContext::writeCurrent() {
  if (current_.line.lineType != 0) writeBlock(current_);
  markWritten();
}

void ReportContext::markWritten() {
  current_.line.lineType = 0;
  current_.line.length = static_cast<int16_t>(XString(kWritten).length());
  std::snprintf(current_.line.text, sizeof current_.line.text, "%s", kWritten);
}

void ReportContext::showContext(uint32_t h) {
  if (!import_) return;
  if (byParagraphs_)
    byParagraphsAround(h);
  else
    byWords(h);
}

void ReportContext::byWords(uint32_t h) {
  const auto words = static_cast<uint32_t>(amount_);
  // With h = 100 and 20 words the passage runs from word 80 to 120. With h = 5 it starts at 0, as
  // the unsigned difference would wrap.
  const uint32_t start = h > words ? h - words : 0;
  bool jumped = false;
  if (start > position_) {
    skipTo(start);
    jumped = true;
  } else if (current_.line.lineType == 0) {
    readBlock();
  }
  const uint32_t end = h + words;
  if (firstWordOf(current_) > end || current_.line.lineType == TextLine::kTextEnd) return;
  if (jumped) passageBreak(current_, headerDue(current_));
  while (firstWordOf(current_) < end) {
    // Noted before writeCurrent, which sets lineType to 0.
    const bool last = current_.line.lineType == TextLine::kTextEnd;
    writeCurrent();
    if (last) break;
    readBlock();
  }
}

void ReportContext::byParagraphsAround(uint32_t h) {
  if (h < position_) return;  // inside text already shown
  const uint32_t back = kWordsPerParagraph * static_cast<uint32_t>(amount_);
  const uint32_t start = h > back ? h - back : 0;
  // Blocks are recorded on the way to the hit, because which paragraphs belong before it is known
  // only once it is reached.
  ring_.clear();
  recording_ = true;
  XString text(2 * TextLine::kTextSize);
  current_.line.getText(text);
  if (!text.isEmpty()) ring_.add(current_);
  bool jumped = false;
  if (start > position_) {
    skipTo(start);
    jumped = true;
  }
  uint32_t q = current_.paragraph;
  while (!holds(current_, h) && position_ <= h) {
    q = current_.paragraph;
    if (readBlock() == -1) break;
  }
  // Signed, as it can fall below 0: q = 7 with 2 paragraphs gives 6, while q = 0 with 3 gives -2,
  // which is taken as 0.
  const int64_t firstParagraph = static_cast<int64_t>(q) - amount_ + 1;
  int32_t i = ring_.findParagraph(static_cast<uint32_t>(firstParagraph < 0 ? 0 : firstParagraph));
  if (i < 0) i = 0;
  if (i > 0 || jumped) passageBreak(current_, headerDue(current_));
  for (int32_t k = i; k < ring_.count(); ++k)
    if (ring_.at(k).line.lineType != 0) writeBlock(ring_.at(k));
  recording_ = false;
  // The hit's block went out from the ring.
  const bool last = current_.line.lineType == TextLine::kTextEnd;
  markWritten();
  if (last) return;
  // With the last hit in paragraph 7 and an amount of 2 the limit is 9: the rest of 7 and all of 8
  // go out, and the first block of 9 stays unwritten in current_.
  const uint32_t until = lastHitParagraph_ + static_cast<uint32_t>(amount_);
  for (;;) {
    readBlock();  // at the end: a block of type 5
    if (current_.paragraph >= until) break;
    const bool end = current_.line.lineType == TextLine::kTextEnd;
    writeCurrent();
    if (end) break;
  }
}
