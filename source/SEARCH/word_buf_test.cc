/*
 * Exercises word buffers: adding copied and borrowed texts, field ids, clearing, mapping through
 * an alphabet, field encoding and the joining of hyphenated words across blocks. The tests fill a
 * buffer, derive a second one from it where a conversion is under test, and compare entries as
 * pairs of text and word number. Refusals show up as messages on the process-wide internal
 * channel, so a test that expects one puts a recorder there first and counts what arrives.
 */
#include "SEARCH/word_buf.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "IMPORT/alphabet.h"
#include "OBJECTS/message_channel.h"

namespace {

// Takes each text by its stored length, so borrowed words, which have no terminator of their own,
// compare like copied ones. Field ids are not part of the pairs; tests that care check them
// separately.
std::vector<std::pair<std::string, uint32_t>> contents(const WordBuf& b) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (uint32_t i = 0; i < b.count(); ++i) {
    const WordBufEntry& e = b.getEntry(static_cast<int32_t>(i));
    out.emplace_back(std::string(e.text, static_cast<size_t>(e.length)), e.wordNumber);
  }
  return out;
}

// Diverts the error messages of the internal channel into texts for as long as it lives. The other
// handlers stay as they were, because the new set starts as a copy of the saved one. Recorders may
// nest: an inner one takes all errors and its destructor puts the outer one back, so they must end
// in reverse order, as locals do.
class PostedTexts {
 public:
  PostedTexts() {
    lx::internalChannel().getHandlers(saved_);
    MessageHandlers h = saved_;
    h.error = [](void* ctx, const char* text) { static_cast<PostedTexts*>(ctx)->texts.push_back(text); };
    h.context = this;
    lx::internalChannel().setHandlers(h);
  }
  ~PostedTexts() { lx::internalChannel().setHandlers(saved_); }
  std::vector<std::string> texts;

 private:
  MessageHandlers saved_;
};

}  // namespace

TEST(WordBufTest, EmptyWordIsRefusedWithAMessage) {
  PostedTexts posted;
  WordBuf b;
  // The length argument decides, not the text: "x" is there, but 0 characters of it are asked for.
  b.add("x", 0, 1, 0);
  EXPECT_EQ(b.count(), 0u);
  ASSERT_EQ(posted.texts.size(), 1u);
  EXPECT_EQ(posted.texts[0], "Invalid word length ");
}

TEST(WordBufTest, PoolGrowsAndEarlierTextsStayReadable) {
  WordBuf b;
  std::vector<std::string> added;
  for (int i = 0; i < 400; ++i) {
    // Each text has 25 to 27 characters, over 10000 in all, so the pool has to grow while earlier
    // entries already refer to it.
    added.push_back("word" + std::to_string(i) + std::string(20, 'x'));
    b.add(added.back().c_str(), static_cast<int32_t>(added.back().size()), static_cast<uint32_t>(i + 1), 0);
  }
  ASSERT_EQ(b.count(), 400u);
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(std::string(b.getEntry(i).text), added[static_cast<size_t>(i)]);
    EXPECT_EQ(b.getEntry(i).wordNumber, static_cast<uint32_t>(i + 1));
  }
}

TEST(WordBufTest, FieldIdsSetTheFlagAndClearResetsIt) {
  WordBuf b;
  b.add("a", 1, 1, 0);
  b.add("b", 1, 2, 0);
  EXPECT_EQ(b.hasFieldWords(), 0u);
  // The first argument is the entry's index from 0, not its word number: this marks "b", which has
  // word number 2.
  b.setFieldId(1, 10);
  EXPECT_EQ(b.hasFieldWords(), 1u);
  EXPECT_EQ(b.getEntry(1).fieldId, 10);
  b.clear();
  EXPECT_EQ(b.hasFieldWords(), 0u);
  EXPECT_EQ(b.count(), 0u);
}

TEST(WordBufTest, EncodeFieldsAppendsTheIdInHex) {
  WordBuf words;
  words.add("plain", 5, 1, 0);
  words.add("title", 5, 2, 10);
  words.add("more", 4, 3, 10);
  words.add("other", 5, 4, 255);
  WordBuf encoded;
  encoded.encodeFields(words);
  // The id follows byte 4 in lower-case hex without padding: 10 gives "a", 255 gives "ff", and a
  // word with field 0 keeps its plain text. The literals are split because "\x04a" would be read
  // as one longer hex escape.
  const std::vector<std::pair<std::string, uint32_t>> expected = {{"plain", 1},
                                                                  {"title\x04"
                                                                   "a",
                                                                   2},
                                                                  {"more\x04"
                                                                   "a",
                                                                   3},
                                                                  {"other\x04"
                                                                   "ff",
                                                                   4}};
  EXPECT_EQ(contents(encoded), expected);
  // The field now lives in the text, so the encoded entries carry no field id that would set the
  // flag.
  EXPECT_EQ(encoded.hasFieldWords(), 0u);
}

TEST(WordBufTest, BorrowedWordsStayInPlaceAndMapByTheirLength) {
  // One line of text, words taken from it without their ends marked.
  const std::string line = "Alpha Beta,Gamma";
  WordBuf raw;
  // Borrowing has to be on before the first addBorrowed, otherwise that call copies.
  raw.setBorrowing(true);
  raw.addBorrowed(line.data(), 5, 1, 0);
  raw.add("Copied", 6, 2, 0);
  raw.addBorrowed(line.data() + 6, 4, 3, 0);
  // Enough copied words to grow the pool: borrowed texts are not moved.
  std::vector<std::string> more;
  // These become entries 3 to 302 with word numbers 4 to 303, so the borrowed "Gamma" after them
  // is entry 303 with number 304.
  for (uint32_t i = 0; i < 300; ++i) {
    more.push_back("Word" + std::to_string(i) + std::string(20, 'Y'));
    raw.add(more.back().c_str(), static_cast<int32_t>(more.back().size()), 4 + i, 0);
  }
  raw.addBorrowed(line.data() + 11, 5, 304, 2);
  ASSERT_EQ(raw.count(), 304u);
  // Compares addresses, not characters: the entry must point into line itself.
  EXPECT_EQ(raw.getEntry(0).text, line.data());
  EXPECT_EQ(raw.getEntry(2).text, line.data() + 6);
  EXPECT_EQ(raw.getEntry(303).text, line.data() + 11);
  EXPECT_EQ(std::string(raw.getEntry(1).text), "Copied");
  WordBuf mapped;
  // "Alpha" is followed by a blank and "Beta" by a comma in line, so mapping must stop at the
  // stored length. The mapped texts end in a zero byte, which lets the checks below read them as C
  // strings.
  raw.mapInto(mapped, Alphabet());
  ASSERT_EQ(mapped.count(), 304u);
  EXPECT_EQ(std::string(mapped.getEntry(0).text), "alpha");
  EXPECT_EQ(std::string(mapped.getEntry(1).text), "copied");
  EXPECT_EQ(std::string(mapped.getEntry(2).text), "beta");
  EXPECT_EQ(std::string(mapped.getEntry(3).text), "word0" + std::string(20, 'y'));
  EXPECT_EQ(std::string(mapped.getEntry(303).text), "gamma");
  EXPECT_EQ(mapped.getEntry(303).fieldId, 2);
  EXPECT_EQ(mapped.getEntry(303).wordNumber, 304u);
}

TEST(WordBufTest, WithoutBorrowingAddBorrowedCopies) {
  std::string text = "Kept";
  WordBuf b;
  b.addBorrowed(text.data(), 4, 1, 0);
  // Changing the source after the call shows that the buffer holds its own characters.
  text[0] = 'X';
  ASSERT_EQ(b.count(), 1u);
  EXPECT_NE(b.getEntry(0).text, text.data());
  EXPECT_EQ(std::string(b.getEntry(0).text), "Kept");
  PostedTexts posted;
  b.setBorrowing(true);
  b.addBorrowed(text.data(), 0, 2, 0);  // still refused
  EXPECT_EQ(b.count(), 1u);
  EXPECT_EQ(posted.texts.size(), 1u);
}

// A line's words added at once give what one addBorrowed per word gives:
// borrowed or copied, a word of no length refused, a long one cut, the
// entries kept from an earlier, longer line written over.
TEST(WordBufTest, BorrowedWordsOfALineMatchOneAddBorrowedEach) {
  const std::string line = "alpha beta  gamma-delta " + std::string(40, 'z');
  // The fifth word starts where "delta" does but has length 0, so it is the one refused. The sixth
  // is the run of 40 z, longer than the limit of 32 used below.
  const int16_t offsets[] = {0, 6, 12, 18, 18, 24};
  const int16_t lengths[] = {5, 4, 5, 5, 0, 40};
  constexpr int32_t n = 6;
  for (const bool borrowing : {true, false}) {
    WordBuf one, all;
    one.setBorrowing(borrowing);
    all.setBorrowing(borrowing);
    for (WordBuf* b : {&one, &all}) {
      // Leaves 30 used entries behind the cleared count, each with length 1 and number 1, so a
      // field that the bulk call forgot to write would show up as an old value.
      for (int32_t i = 0; i < 30; ++i) b->addBorrowed(line.data(), 1, 1, 0);  // an earlier line
      b->clear();
      b->addBorrowed(line.data() + 6, 4, 7, 0);  // a word already in the buffer
    }
    PostedTexts postedOne;
    // addBorrowed takes no limit, so the loop cuts at 32 itself to match what the bulk call does
    // with its last argument.
    for (int32_t i = 0; i < n; ++i)
      one.addBorrowed(line.data() + offsets[i], lengths[i] < 32 ? lengths[i] : 32, 100 + static_cast<uint32_t>(i), 0);
    const size_t refusedOne = postedOne.texts.size();
    // From here on errors go to this recorder and no longer to postedOne, which keeps the two
    // counts apart.
    PostedTexts postedAll;
    all.addBorrowedWords(line.data(), offsets, lengths, n, 100, 32);
    EXPECT_EQ(postedAll.texts.size(), refusedOne);
    EXPECT_EQ(refusedOne, 1u);
    ASSERT_EQ(all.count(), one.count());
    EXPECT_EQ(contents(all), contents(one)) << borrowing;
    EXPECT_EQ(all.getEntry(5).length, 32);
    // A refused word still uses up its number: the word of no length would have been 104, so the
    // run of z keeps 100 + 5 = 105. Its index is also 5, since the one word present before makes
    // up for the refused one.
    EXPECT_EQ(all.getEntry(5).wordNumber, 105u);
    EXPECT_EQ(all.hasFieldWords(), 0u);
    for (uint32_t i = 0; i < all.count(); ++i) {
      const WordBufEntry& e = all.getEntry(static_cast<int32_t>(i));
      // With borrowing on, each text must point into line; with it off, none may.
      const bool inLine = e.text >= line.data() && e.text < line.data() + line.size();
      EXPECT_EQ(inLine, borrowing) << i;
      EXPECT_EQ(e.fieldId, 0);
    }
  }
}

TEST(WordBufTest, MapIntoDropsWordsThatMapToNothing) {
  Alphabet alphabet;  // lower case
  WordBuf raw;
  raw.add("Hello", 5, 1, 0);
  // Accepted here because its length is 3; only mapping leaves nothing of it.
  raw.add("   ", 3, 2, 0);  // blanks only
  raw.add("World", 5, 3, 7);
  WordBuf mapped;
  // Set up after the raw words were added, so that only messages from mapInto are counted.
  PostedTexts posted;
  raw.mapInto(mapped, alphabet);
  // Word numbers are kept rather than closed up, so the gap at 2 remains and distances between
  // words stay true.
  const std::vector<std::pair<std::string, uint32_t>> expected = {{"hello", 1}, {"world", 3}};
  EXPECT_EQ(contents(mapped), expected);
  EXPECT_EQ(mapped.getEntry(1).fieldId, 7);
  EXPECT_EQ(posted.texts.size(), 1u);
}

TEST(WordBufTest, MapIntoGrowsItsPoolAndCutsLongWordsAt1023) {
  Alphabet alphabet;
  WordBuf raw;
  std::vector<std::pair<std::string, uint32_t>> expected;
  for (uint32_t i = 1; i <= 600; ++i) {  // far more text than the first pool holds
    const std::string word = "Word" + std::to_string(i) + "X";
    raw.add(word.c_str(), static_cast<int32_t>(word.size()), i, 0);
    expected.emplace_back("word" + std::to_string(i) + "x", i);
  }
  // 1500 characters come out as 1023, with the word kept rather than dropped.
  const std::string tall(1500, 'Q');
  raw.add(tall.c_str(), static_cast<int32_t>(tall.size()), 601, 0);
  expected.emplace_back(std::string(1023, 'q'), 601);
  WordBuf mapped;
  raw.mapInto(mapped, alphabet);
  EXPECT_EQ(contents(mapped), expected);
  for (uint32_t i = 0; i < mapped.count(); ++i) {
    const WordBufEntry& e = mapped.getEntry(static_cast<int32_t>(i));
    // The terminator must sit right after the stored length, for the cut word too.
    EXPECT_EQ(e.text[e.length], 0) << i;
  }
}

// A word ending in a hyphen at the end of a block is listed without it and remembered for the next
// call. That call joins it to the first word, with and without the hyphen, and lists both forms
// under both word numbers, 5 and 6, so that either position finds them. "national" also stays on
// its own, and the results of the first call are gone by then.
TEST(HyphenWordBufTest, HyphenatedWordJoinsTheNextAcrossBlocks) {
  Alphabet alphabet;
  HyphenWordBuf variants;
  variants.setAlphabet(alphabet);
  WordBuf first;
  first.add("x", 1, 4, 0);
  first.add("inter-", 6, 5, 0);
  variants.makeVariants(first);
  EXPECT_EQ(contents(variants), (std::vector<std::pair<std::string, uint32_t>>{{"x", 4}, {"inter", 5}}));
  WordBuf second;
  second.add("national", 8, 6, 0);
  second.add("y", 1, 7, 0);
  variants.makeVariants(second);
  const std::vector<std::pair<std::string, uint32_t>> expected = {{"inter-national", 5}, {"international", 5},
                                                                  {"inter-national", 6}, {"international", 6},
                                                                  {"national", 6},       {"y", 7}};
  EXPECT_EQ(contents(variants), expected);
}
