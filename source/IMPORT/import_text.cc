/*
 * Turns the lines that a derived importer's readNextBlock lays out in format_ into words, title
 * text, bookmarks and hit marks. nextWords reads blocks until one has words and hands them over in
 * the caller's WordBuf or as pointers into the current line. A position pairs the format's word
 * count with the input's offset, so it is taken between blocks. rewind and gotoBookmark reset the
 * push-back stack and the format along with the input offset, since leftovers of the old place
 * would mix with the new text.
 */
#include "IMPORT/import_text.h"

#include <algorithm>
#include <cstring>

#include "INDEX/text_field_table.h"
#include "IO/cite_table.h"
#include "IO/io_file.h"
#include "IO/word_map.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/word_buf.h"

ImportText::ImportText(InputBuffer* input, const char* typeName, uint16_t typeId, int pushBackSize)
    : input_(input), title_(1024) {
  setType(typeName, typeId);
  // Only reserves room: the stack can grow past it, and a negative size counts as 0.
  pushed_.reserve(static_cast<size_t>(pushBackSize > 0 ? pushBackSize : 0));
}

// A destructor does not reach overrides in derived classes, so an importer with more to close does
// that in its own destructor.
ImportText::~ImportText() { ImportText::close(); }

int32_t ImportText::getProgress() {
  if (!input_) return 1;
  return scaledRatio(input_->position(), input_->getLength(), 1000);
}

int ImportText::getBookmark(WordMapEntry* entry) {
  entry->clear();
  entry->wordNumber = format_.wordCount();
  entry->inputOffset = input_ ? static_cast<uint32_t>(input_->position()) : 0;
  entry->paragraph = format_.paragraph();
  entry->page = format_.page();
  format_.getLayoutState(entry->layoutState);
  // The entry is filled in either case; -1 warns that the layout is in the middle of something,
  // and offerWordMapEntry then drops the mark.
  return format_.isMidLayout() ? -1 : 0;
}

void ImportText::gotoBookmark(WordMapEntry* entry) {
  // Goes through the virtual rewind because a format's text need not begin at byte 0. This way
  // also empties the word map, while the seek below keeps it.
  if (entry->inputOffset == 0) {
    rewind();
  } else {
    pushed_.clear();
    format_.reset();
    format_.setLayoutState(entry->layoutState);
    if (input_) input_->seek(static_cast<int32_t>(entry->inputOffset));
  }
  // Comes last, as both ways above have reset the format.
  format_.setCounters(entry->wordNumber, entry->paragraph, entry->page);
}

void ImportText::markHits(CiteTable* hits) {
  if (!hits) return;
  std::vector<uint32_t> values;
  hits->toFirst();
  // A 0 ends the list, so word number 0 cannot be a hit. The sort below is what binary_search
  // relies on.
  for (int32_t v; (v = hits->nextForward()) != 0;) values.push_back(static_cast<uint32_t>(v));
  std::sort(values.begin(), values.end());
  const TextLine& line = format_.line();
  for (int i = 0; i < line.wordCount; ++i) {
    // firstWord counts the words before the line: with firstWord 4, the line's first word is
    // number 5.
    const uint32_t w = line.firstWord + static_cast<uint32_t>(i) + 1;
    if (!std::binary_search(values.begin(), values.end(), w)) continue;
    format_.markWord(i);
    // A hyphenated word broken at the line end is one hit: its next part too.
    const TextLine& marked = format_.line();
    // Looked up after markWord, because the marks go into the text and can shift the offsets.
    const int last = marked.wordOffsets[i] + marked.wordLengths[i] - 1;
    // If the next part is a hit itself, it is left to its own turn in the loop; otherwise it is
    // marked here and stepped over, so neither case marks it twice.
    if (last >= 0 && last < marked.length && format_.wordClass(static_cast<uint8_t>(marked.text[last])) == 3 &&
        i + 1 < marked.wordCount && !std::binary_search(values.begin(), values.end(), w + 1)) {
      format_.markWord(i + 1);
      ++i;
    }
  }
}

int32_t ImportText::getBlock(TextLine* line) {
  if (line) line->assign(format_.line());
  return static_cast<int32_t>(format_.wordCount());
}

void ImportText::rewind() {
  // Cleared together with the map: an old high number would keep new entries out until the count
  // had passed it by kWordMapStep.
  lastMapWord_ = 0;
  if (wordMap_) wordMap_->clear();
  pushed_.clear();
  format_.reset();
  if (input_) input_->seek(0);
}

void ImportText::close() {
  if (!input_) return;
  input_->close();
  delete input_;
  input_ = nullptr;
}

void ImportText::setAlphabet(Alphabet* alphabet) { format_.setAlphabet(alphabet); }
void ImportText::setTextMetrics(TextMetrics* metrics) { format_.setTextMetrics(metrics); }

void ImportText::pushText(const char* text) {
  // Pushed from the last character to the first, since the stack gives back its top first: "ab"
  // goes in as b, a and is read as a, b.
  for (size_t i = std::strlen(text); i-- > 0;) pushBack(static_cast<uint8_t>(text[i]));
}

int ImportText::nextByte() {
  if (!pushed_.empty()) {
    // The cast keeps a byte of 0xFF at 255, apart from the -1 that means the end.
    const int c = static_cast<uint8_t>(pushed_.back());
    pushed_.pop_back();
    return c;
  }
  return input_ ? input_->getc() : -1;
}

void ImportText::addWordMapEntry(const WordMapEntry& entry, bool force) {
  // With the last entry at word 1500, the next one taken without force is at 2500 or later. Since
  // lastMapWord_ starts at 0, the first needs word 1000.
  if (!force && (entry.wordNumber == 0 || entry.wordNumber < lastMapWord_ + kWordMapStep)) return;
  if (!wordMap_) wordMap_ = std::make_unique<WordMap>();
  wordMap_->addEntry(entry);
  lastMapWord_ = entry.wordNumber;
}

void ImportText::offerWordMapEntry() {
  const uint32_t words = format_.wordCount();
  if (words == 0 || words < lastMapWord_ + kWordMapStep) return;
  WordMapEntry mark;
  if (getBookmark(&mark) == 0) addWordMapEntry(mark, false);
}

int32_t ImportText::nextWords(WordBuf* words, FieldTracker* fields, LineWords* line) {
  // The count stays 0 unless the words are left in the line. The return value is the same either
  // way, so this tells a caller where to find them.
  if (line) line->count = 0;
  fields_ = fields;
  if (fields) fields->newBlock(format_.wordCount());
  const int32_t titleSize = titleSize_ > 0 ? titleSize_ : 79;
  for (;;) {
    if (readNextBlock() == -1) return 0;
    if (!titleComplete_) {
      XString text(2048);
      format_.line().getText(text);
      text.collapseSpaces();
      title_ << text.text() << " ";
      // Tested after the whole block is added, so a title can run past the limit: with a limit of
      // 10, "one two" gives 8 characters with its blank, and "three" makes it 14 and complete.
      if (title_.length() > titleSize) titleComplete_ = true;
    }
    // The line's words as nextWord gives them, straight from its tables.
    const TextLine& block = format_.line();
    const int32_t added = block.wordCount > 0 ? block.wordCount : 0;
    const uint32_t before = words ? words->count() : 0;
    // Words of one to kMaxWordLength characters stay in the line for a
    // caller that takes them there: nothing to cut or refuse.
    bool inPlace = line != nullptr && words != nullptr;
    if (inPlace) {
      int outside = 0;
      // A single word outside the range sends the whole line through the buffer.
      for (int32_t i = 0; i < added; ++i) outside |= block.wordLengths[i] < 1 || block.wordLengths[i] > kMaxWordLength;
      inPlace = outside == 0;
    }
    // The line stays until the next block.
    if (words && !inPlace)
      words->addBorrowedWords(block.text, block.wordOffsets, block.wordLengths, added, block.firstWord + 1,
                              kMaxWordLength);
    // Moves the format's count past this line. The line itself is still read below for its text,
    // offsets and firstWord.
    format_.passWords();
    // Blocks without words are skipped here, so a return of 0 means the end of the text.
    if (added == 0) {
      if (fields) fields->newBlock(format_.wordCount());
      continue;
    }
    if (fields && words) {
      fields->scanBlock(block.text, block.length);
      // A block without fields gives its words no field and stores no text.
      if (fields->hitCount() > 0) {
        // The fields give the words in the buffer their ids.
        if (inPlace)
          words->addBorrowedWords(block.text, block.wordOffsets, block.wordLengths, added, block.firstWord + 1,
                                  kMaxWordLength);
        // Offsets of the words already in the buffer lie before every field.
        const uint32_t count = words->count();
        std::vector<int32_t>& offsets = wordOffsets_;
        // Indexed like the buffer: with 3 words there before and 2 added, the table is -1, -1, -1
        // and then the two offsets.
        offsets.assign(count, -1);
        // Keeps the copy within both the buffer's count and the line's tables.
        const uint32_t taken = std::min(count - before, static_cast<uint32_t>(added));
        int32_t* to = offsets.data() + before;
        for (uint32_t i = 0; i < taken; ++i) to[i] = block.wordOffsets[i];
        fields->applyToWords(block.text, block.length, offsets.data(), *words);
        return added;
      }
    }
    // These are borrowed pointers into the format's line and hold until the next block is read.
    if (inPlace) {
      line->text = block.text;
      line->offsets = block.wordOffsets;
      line->lengths = block.wordLengths;
      line->count = added;
      line->firstNumber = block.firstWord + 1;
    }
    return added;
  }
}

int32_t ImportText::query(int32_t code, intptr_t, int32_t) {
  if (!input_) return -1;
  if (code == 6) return input_->position();
  // Takes effect although the result is still -1, so a caller cannot tell from the result that the
  // code was handled.
  if (code == 15) {
    format_.setWordWrap(false);
    if (format_.metrics().lineWidth < 129) format_.metrics().lineWidth = 129;
  }
  return -1;
}

void ImportText::getTitle(XString* out) {
  if (out) *out = title_;
}

WordMap* ImportText::getWordMap() { return wordMap_.get(); }
