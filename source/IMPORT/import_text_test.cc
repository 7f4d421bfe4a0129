/*
 * Checks ImportText through the plain text importer ImportAnsi, which reads documents held in
 * memory. A Doc owns the source that the importer reads from, so it is declared before the
 * importer and outlives it. markedWords steps through the blocks by hand: it reads one, marks its
 * hits and then copies the line, because a copy made earlier would lack the marks. The last test
 * leaves importers aside and checks a counter shared by threads.
 */
#include "IMPORT/import_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "API/user_options.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/plain_text_import.h"
#include "IMPORT/text_input_source.h"
#include "IO/cite_table.h"
#include "IO/word_map.h"
#include "SEARCH/word_buf.h"

namespace {

struct Doc {
  explicit Doc(const std::string& text) {
    // setMemoryText returns the memory that the text is then copied into.
    std::memcpy(src.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
  }
  InputSourceEx src;
};

// Words of the document with hit marks around the marked ones.
std::vector<std::string> markedWords(ImportText& imp, CiteTable* hits) {
  std::vector<std::string> out;
  TextLine line;
  while (imp.readNextBlock() != -1) {
    imp.markHits(hits);
    imp.getBlock(&line);
    for (int i = 0; i < line.wordCount; ++i) {
      const int off = line.wordOffsets[i];
      // A marked word has the code 1 right before it. The test for off > 0 keeps a word at the
      // line's start from reading ahead of the text.
      const bool marked = off > 0 && line.text[off - 1] == 1;
      if (marked) out.emplace_back(line.text + off, static_cast<size_t>(line.wordLengths[i]));
    }
  }
  return out;
}

}  // namespace

TEST(ImportTextTest, HitsMarkExactlyTheirWords) {
  std::string text;
  // Breaks the line after every fourth word, so the hits 5 and 9 open a line and 12 closes one.
  for (int i = 1; i <= 15; ++i) text += "w" + std::to_string(i) + (i % 4 == 0 ? "\n" : " ");
  Doc d(text);
  ImportAnsi imp(new InputFromISource(d.src.record()));
  CiteTable hits;
  // Appended in descending order, while the marks are expected in document order.
  for (int32_t w : {12, 9, 5}) hits.append(w);
  EXPECT_EQ(markedWords(imp, &hits), (std::vector<std::string>{"w5", "w9", "w12"}));
}

TEST(ImportTextTest, HyphenatedWordIsOneHit) {
  Alphabet alphabet;
  // Tries the options in turn until one gives mode 3, so the test does not depend on which option
  // that is.
  for (int32_t option = 0; option <= 4 && alphabet.hyphenMode() != 3; ++option) alphabet.setHyphenOption(option);
  ASSERT_EQ(alphabet.hyphenMode(), 3);
  Doc d("a inter-national b\n");
  ImportAnsi imp(new InputFromISource(d.src.record()));
  imp.setAlphabet(&alphabet);
  CiteTable hits;
  // The words count as a 1, inter- 2, national 3 and b 4; number 3 is not in the list.
  hits.append(2);
  // The hit on the part that ends in the kept hyphen marks the next part too.
  EXPECT_EQ(markedWords(imp, &hits), (std::vector<std::string>{"inter-", "national"}));
}

TEST(ImportTextTest, WordMapRuleAndBookmarks) {
  Doc d("x\n");
  ImportAnsi imp(new InputFromISource(d.src.record()));
  WordMapEntry e;
  e.wordNumber = 0;
  imp.addWordMapEntry(e, false);
  EXPECT_EQ(imp.getWordMap(), nullptr);  // word 0 is dropped unless forced
  e.wordNumber = 1500;
  imp.addWordMapEntry(e, false);
  ASSERT_NE(imp.getWordMap(), nullptr);
  e.wordNumber = 2000;
  imp.addWordMapEntry(e, false);  // within 1000 of the last: dropped
  e.wordNumber = 2600;
  imp.addWordMapEntry(e, false);
  // A lookup gives the last entry at or before the word asked for: 2601 finds 2600, but 2599 falls
  // back to 1500, as 2000 was not stored.
  EXPECT_EQ(imp.getWordMap()->getEntry(2601).wordNumber, 2600u);
  EXPECT_EQ(imp.getWordMap()->getEntry(2599).wordNumber, 1500u);
  // Just 100 words after the last entry, so it gets in by force alone.
  e.wordNumber = 2700;
  imp.addWordMapEntry(e, true);
  EXPECT_EQ(imp.getWordMap()->getEntry(2701).wordNumber, 2700u);
}

TEST(ImportTextTest, BookmarkResumesAtItsWord) {
  Doc d("one two\nthree four\nfive six\n");
  ImportAnsi imp(new InputFromISource(d.src.record()));
  ASSERT_EQ(imp.readNextBlock(), 0);
  WordMapEntry mark;
  ASSERT_EQ(imp.getBookmark(&mark), 0);
  EXPECT_EQ(mark.wordNumber, 2u);
  // "one two" and its line end take 8 bytes, so the mark points at the "t" of "three".
  EXPECT_EQ(mark.inputOffset, 8u);
  // Two more blocks move the importer well past the mark, so going back has to restore both the
  // offset and the word count.
  imp.readNextBlock();
  imp.readNextBlock();
  imp.gotoBookmark(&mark);
  ASSERT_EQ(imp.readNextBlock(), 0);
  TextLine line;
  imp.getBlock(&line);
  EXPECT_EQ(std::string(line.text, static_cast<size_t>(line.length)), "three four");
  EXPECT_EQ(line.firstWord, 2u);
}

TEST(ImportTextTest, TitleWordsAndQuery15) {
  std::string first(120, 'a');
  Doc d(first + "\nsecond line words\n");
  ImportAnsi imp(new InputFromISource(d.src.record()));
  WordBuf words;
  ASSERT_EQ(imp.getWords(&words, nullptr), 1);
  EXPECT_EQ(words.getEntry(0).wordNumber, 1u);
  ASSERT_EQ(imp.getWords(&words, nullptr), 3);
  // The buffer is not emptied between the calls, so entry 1 is the second block's first word.
  EXPECT_EQ(words.getEntry(1).wordNumber, 2u);  // counted on from the first block
  EXPECT_EQ(imp.getWords(&words, nullptr), 0);
  XString title(2048);
  imp.getTitle(&title);
  // The 120 letters and the blank added after the block; the second line is no longer collected.
  EXPECT_EQ(title.length(), 121);  // the first block made it longer than 79: complete
  EXPECT_EQ(imp.query(6, 0, 0), imp.input()->position());
  EXPECT_EQ(imp.query(15, 0, 0), -1);
  EXPECT_FALSE(imp.format().wordWrap());
  EXPECT_GE(imp.format().metrics().lineWidth, 129);
  // With the input gone, the calls below have to give their fixed answers instead of using it.
  imp.close();
  EXPECT_EQ(imp.getProgress(), 1);
  EXPECT_EQ(imp.query(6, 0, 0), -1);
}

TEST(TextInputSourceTest, CountsFromManyThreads) {
  // Other sources may be alive already, so the result is compared with this starting count.
  const int32_t before = TextInputSource::liveCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 100; ++i) TextInputSource::countCreated();
      for (int i = 0; i < 50; ++i) TextInputSource::countDeleted();
    });
  for (auto& th : threads) th.join();
  // Each of the 4 threads adds 100 and takes away 50, which leaves 4 x 50 = 200; a lost update
  // would show as another number.
  EXPECT_EQ(TextInputSource::liveCount(), before + 200);
  // Takes the 200 back, so the shared count ends where it began.
  for (int i = 0; i < 200; ++i) TextInputSource::countDeleted();
}
