/*
 * Tests the sorter alone and inside XWordSorter, down to the keys of a merged index. The central
 * test feeds the same random occurrences to RBT_Sorter and to TreeSorter, a yardstick built on a
 * red-black tree, and demands the same full state, word count and bytes left after each one, then
 * identical track files. Other tests pin the point at which a sorter turns full, the handling of
 * words with a NUL inside, and the refusal of a small buffer or an unusable merge file. Tests that
 * need an index lay out an empty one in a temporary folder before TextDB opens it.
 */
#include "INDEX/word_sorter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "INDEX/index_job.h"
#include "INDEX/merge.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "IO/key_search.h"
#include "IO/vlr_file.h"
#include "OBJECTS/huge_buf.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/rb_tree.h"
#include "SEARCH/word_matcher.h"
#include "tests/support/temp_dir.h"

namespace {

// A failed ASSERT returns from this helper only; the caller carries on with the failure recorded.
void writeFileAt(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// Lays out the files of an index without words. The key file is closed here so that TextDB opens
// it afresh.
void makeIndex(const lxtest::TempDir& dir) {
  IndexInfo h;
  h.initNew("Sorter Index", "tester");
  ASSERT_EQ(h.write(dir.file("INDEX_I.IX").c_str()), 0);
  KeyFile k;
  ASSERT_EQ(k.create(dir.file("INDEX_K.IX").c_str(), 512), 0);
  k.close();
  writeFileAt(dir.file("INDEX_R.IX"), "Lexhound Index File (R)\r\n");
  writeFileAt(dir.file("INDEX_N.IX"), "");
  writeFileAt(dir.file("INDEX_U.IX"), "");
  vlrFile d;
  ASSERT_EQ(d.openFile(dir.file("INDEX_D.IX").c_str(), 7, true), 0);
}

// Global because the callback is a plain function that ignores its first argument; a test must
// clear it before its job runs.
std::vector<int32_t> gCodes;
int32_t record(void*, ReportMessage* m) {
  gCodes.push_back(m->code);
  return 0;
}

TEST(XWordSorterTest, ManyTracksMergedIntoTheIndex) {
  lxtest::TempDir dir;
  makeIndex(dir);
  TextDB db;
  ASSERT_EQ(db.openAt(dir.path().c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
  // Moves to the end of the reference file, behind the heading that makeIndex wrote there.
  db.refs().seek(db.refs().getLength());
  const uint32_t fragmentation = db.info().Fragmentation;
  gCodes.clear();
  lxhIndexJob record;
  // The local record hides the callback of the same name, so the callback needs the leading
  // colons.
  record.pReportCallBack = &::record;
  CIndexJob job(record);
  {
    // The inner block destroys the sorter before the check that its merge file is gone.
    XWordSorter sorter(db, &job, 65500);
    ASSERT_TRUE(sorter.isGood());
    EXPECT_EQ(sorter.bufferSize(), 524288);
    const int kWords = 3000;
    char word[16];
    // Each word comes once per document, so every occurrence needs a document node and a position
    // node, 20 bytes. The 120,000 occurrences need 2,400,000 bytes, far more than the buffer,
    // which forces several tracks.
    for (int doc = 1; doc <= 40; ++doc)
      for (int i = 0; i < kWords; ++i) {
        const int n = snprintf(word, sizeof word, "w%d", i);
        sorter.add(word, n, doc, i + 1);
      }
    EXPECT_GT(sorter.merge()->trackCount(), 1);
    EXPECT_FALSE(sorter.flushNeeded());
    ASSERT_EQ(sorter.flush(), 0);
    EXPECT_EQ(sorter.merge()->trackCount(), 0);
    // The merge empties the file's tracks but leaves the file itself in place as long as the
    // sorter lives.
    EXPECT_GE(fileSize(dir.file("MERGETMP.IX").c_str()), 0);
  }
  EXPECT_LT(fileSize(dir.file("MERGETMP.IX").c_str()), 0);  // deleted with the sorter
  // The same word in several tracks must end up as one key, not one per track.
  EXPECT_EQ(db.keyFile().getKeyCount(kkWord), 3000);
  // All tracks go in by one merge, so the count rises by one however many there were.
  EXPECT_EQ(db.info().Fragmentation, fragmentation + 1);
  WordMatcher searchMatcher;
  KeySearch search(&db.keyFile(), nullptr, kkWord, searchMatcher);
  ASSERT_NE(search.findFirst("w17"), -1);
  ASSERT_STREQ(search.keyText().text(), "w17");
  // One position in each of the 40 documents makes both counts 40, gathered from more than one
  // track.
  EXPECT_EQ(search.wordInfo().docIdCount, 40u);
  EXPECT_EQ(search.wordInfo().citeCount, 40u);

  // Each track is announced and reported written; the merge reports 3012.
  int starts = 0, ends = 0, merges = 0;
  // A comparison adds 1 when true, so each sum counts the messages with that code.
  for (int32_t c : gCodes) {
    starts += c == lxhReportTrackWriting;
    ends += c == lxhReportTrackWritten;
    merges += c == lxhReportMergeProgress;
  }
  EXPECT_EQ(starts, ends);
  EXPECT_GT(starts, 1);
  EXPECT_GE(merges, 2);
  EXPECT_EQ(job.progress().info.wordsInIndex, 3000);
}

TEST(RBTSorterTest, AFullSizeBufferHoldsTheTreesWholeNodeArea) {
  // 64,000 bytes of 12-byte nodes: 5,333 nodes, the first 257 being nil and
  // the heads; full when fewer than 50 are left.
  HugeBuf buffer(XWordSorter::kMaxBuffer);
  RBT_Sorter sorter;
  ASSERT_EQ(sorter.init(&buffer), 0);
  char word[16];
  int32_t added = 0;
  // A new word each time, with one document and one position: at most 12 + 12 + 8 = 32 bytes.
  // About 5,000 of them take some 161,000 bytes, so the node area runs out long before the buffer.
  while (!sorter.isFull()) {
    const int n = snprintf(word, sizeof word, "n%d", added);
    sorter.add(word, n, 1, added + 1);
    ++added;
  }
  // After n new words 5,333 - 257 - n nodes are left; the first n to bring that below 50 is 5,027,
  // with 49 left.
  EXPECT_EQ(added, 5333 - 257 - 49);
  EXPECT_EQ(sorter.wordCount(), added);
}

TEST(RBTSorterTest, ARepeatedWordNearTheBuffersEndFillsTheSorter) {
  // A repeated word's record is taken and given back as for a new word, so
  // the sorter is full once that record would leave less than the reserve
  // of 1,024 bytes, although only its 8-byte position node stays.
  HugeBuf buffer(64000);  // one block
  RBT_Sorter sorter;
  ASSERT_EQ(sorter.init(&buffer), 0);
  // The 37 bytes are 4 for the head reference, 2 for the length, 30 of text and 1 for the NUL.
  const std::string tall(30, 'w');  // a record of 37 bytes
  int32_t position = 1;
  sorter.add(tall.c_str(), static_cast<int32_t>(tall.size()), 1, position++);
  while (buffer.bytesLeft() - 8 >= 1040) sorter.add("a", 1, 1, position++);
  ASSERT_FALSE(sorter.isFull());
  // The loop stops with 1,040 to 1,047 bytes left. Taking 8 leaves at least 1,032, above the
  // reserve, while taking 37 leaves at most 1,010, below it, so the two ways of counting give
  // different answers here.
  const int32_t before = buffer.bytesLeft();
  ASSERT_GE(before - 8, 1024);
  ASSERT_LT(before - 37, 1024);
  // The position is higher than the word's last one in the same document, so exactly one position
  // node is added.
  sorter.add(tall.c_str(), static_cast<int32_t>(tall.size()), 1, position++);
  EXPECT_EQ(buffer.bytesLeft(), before - 8);
  EXPECT_TRUE(sorter.isFull());
  EXPECT_EQ(sorter.wordCount(), 2);
}

// The sorter as it was before its words moved out of a tree: every word in
// a red-black tree over the node area, a table of 2^14 slots by hash that a
// word takes over from the one there. Kept as the yardstick of the tracks.
class TreeSorter {
 public:
  // Also run by writeTrack after the rewind, so it must reset everything that refers to the
  // buffer: the tree, the block addresses and the table. The node area has to be taken before any
  // word; if it cannot be had, good_ stays 0 and add does nothing.
  int init(HugeBuf* buffer) {
    buffer_ = buffer;
    full_ = 0;
    good_ = 0;
    wordCount_ = 0;
    tree_.reset();
    bases_.clear();
    for (int32_t i = 0; i < buffer->blockCount(); ++i) bases_.push_back(buffer->block(i)->data());
    table_.assign(size_t{1} << 14, State());
    const int32_t bytes = std::min(buffer->total() / 5, RBT_Sorter::kMaxNodeBytes);
    char* nodes = buffer->allocate(bytes);
    if (nodes == nullptr) return -1;
    tree_ = std::make_unique<RBTree>(bytes, reinterpret_cast<RBTree::Node*>(nodes));
    good_ = 1;
    return 0;
  }
  bool isFull() const { return full_ != 0; }
  int32_t wordCount() const { return wordCount_; }

  // Tries the table slot first, then the tree, and only then keeps the text as a new word. A slot
  // is just a shortcut: when two words share one, the later takes it over, and the tree still
  // finds the other.
  void add(const char* text, int32_t length, uint32_t id, uint32_t pos) {
    if (!good_ || length < 1) return;
    uint32_t slot = 2166136261u;
    // This is the 32-bit FNV-1a hash, whose low 14 bits pick one of the 16,384 slots.
    for (int32_t i = 0; i < length; ++i) slot = (slot ^ static_cast<unsigned char>(text[i])) * 16777619u;
    slot &= 0x3FFF;
    State& word = table_[slot];
    if (word.record != 0) {
      char* record = at(word.record);
      uint16_t stored;
      std::memcpy(&stored, record + 4, 2);
      if (stored == length && std::memcmp(record + 6, text, static_cast<size_t>(length)) == 0) {
        // The shortcut takes no record, but the way through the tree would need room for one
        // first. Without this test the shortcut would accept an occurrence that the other way
        // refuses, and the result would depend on what the slot happened to hold.
        if (!buffer_->fits(length + 7)) {
          full_ = 1;
          return;
        }
        addToWord(word, id, pos);
        if (buffer_->isLow()) full_ = 1;
        return;
      }
    }
    char* record;
    // Taken before the search because the tree keeps a pointer to the key it inserts, which must
    // therefore already lie in the buffer with its NUL.
    const uint32_t recordRef = take(length + 7, &record);
    if (recordRef == 0) return;
    std::memcpy(record + 6, text, static_cast<size_t>(length));
    record[6 + length] = 0;
    const char* found = tree_->insert(record + 6);
    if (found != nullptr) {
      // The word is known, so the new copy goes back. This must come before addToWord, whose nodes
      // would otherwise be the last allocation and be undone instead.
      buffer_->undoLast();
      word = State();
      word.record = refOf(found - 6);
      // The slot held another word, so the state is rebuilt from the buffer: record to newest
      // document node, and from there to its newest position. A head of 0 means the word has no
      // document yet.
      const uint32_t head = load(at(word.record));
      if (head != 0) {
        word.docId = load(at(head));
        word.cite = load(at(head) + 4);
        word.position = load(at(word.cite));
      }
      addToWord(word, id, pos);
    } else {
      // The buffer is reused after a rewind and may hold old bytes; addToWord reads this reference
      // and must find 0.
      std::memset(record, 0, 4);
      const uint16_t len16 = static_cast<uint16_t>(length);
      std::memcpy(record + 4, &len16, 2);
      word = State();
      word.record = recordRef;
      addToWord(word, id, pos);
      ++wordCount_;
    }
    if (buffer_->isLow() || tree_->full()) full_ = 1;
  }

  // The walk hands the words to visit in tree order, and target_ must be set before it starts. The
  // nodes and records lie in the buffer, so the rewind comes last, and init then takes the node
  // area again. With no words, neither the file nor the buffer is touched.
  void writeTrack(MergeFile* merge) {
    if (!good_ || wordCount_ == 0) return;
    target_ = merge;
    merge->beginTrack();
    tree_->walkAll(this, &TreeSorter::visit);
    merge->endTrack();
    buffer_->rewind();
    init(buffer_);
  }

 private:
  // Copies of values that can be read back from the buffer. Since a slot can be lost to another
  // word, a change must be stored in the buffer as well.
  struct State {
    uint32_t record = 0, docId = 0, cite = 0, position = 0;
  };
  // Records have any length, such as 37 bytes, so the numbers in the buffer need not be aligned;
  // memcpy reads them at any address.
  static uint32_t load(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static void store(char* p, uint32_t v) { std::memcpy(p, &v, 4); }
  // Reference 0x00020010 is offset 16 in block 2.
  char* at(uint32_t ref) const { return bases_[ref >> 16] + (ref & 0xFFFF); }
  uint32_t take(int32_t n, char** bytes) {
    char* p = buffer_->allocate(n);
    if (p == nullptr) {
      full_ = 1;
      return 0;
    }
    *bytes = p;
    // Asked for after the allocation, which may have moved on to the next block.
    const int32_t block = buffer_->currentIndex();
    return static_cast<uint32_t>(block) << 16 | static_cast<uint32_t>(p - bases_[static_cast<size_t>(block)]);
  }
  // The tree returns a bare pointer, so its block is found by trying each block's range.
  uint32_t refOf(const char* p) const {
    for (size_t i = 0; i < bases_.size(); ++i)
      if (p >= bases_[i] && p < bases_[i] + buffer_->block(static_cast<int32_t>(i))->size())
        return static_cast<uint32_t>(i) << 16 | static_cast<uint32_t>(p - bases_[i]);
    return 0;
  }
  // New nodes go in front of the older ones. Positions 1, 3, 3, 2 in one document leave the list
  // 3, 1: the repeat and the lower one match neither branch and are dropped without using any
  // room.
  void addToWord(State& word, uint32_t id, uint32_t pos) {
    char* record = at(word.record);
    const uint32_t head = load(record);
    char* doc;
    char* cite;
    if (head == 0 || word.docId != id) {
      const uint32_t docRef = take(12, &doc);
      const uint32_t citeRef = docRef != 0 ? take(8, &cite) : 0;
      // Nothing is linked until both nodes are had, so a failure leaves the word's lists as they
      // were, with full_ set by take.
      if (citeRef == 0) return;
      store(cite, pos);
      store(cite + 4, 0);
      store(doc, id);
      store(doc + 4, citeRef);
      store(doc + 8, head);
      store(record, docRef);
      word.docId = id;
      word.cite = citeRef;
      word.position = pos;
    } else if (word.position < pos) {
      const uint32_t citeRef = take(8, &cite);
      if (citeRef == 0) return;
      store(cite, pos);
      store(cite + 4, word.cite);
      // The document node must lead to the new position too, or the state rebuilt after a lost
      // slot would start from an older one.
      store(at(head) + 4, citeRef);
      word.cite = citeRef;
      word.position = pos;
    }
  }
  // The key points at the text, 6 bytes into the record. A word whose first nodes did not fit has
  // no document and is left out; for the others, documents and positions go out newest first.
  static void visit(void* self, const char* key) {
    auto* sorter = static_cast<TreeSorter*>(self);
    const char* record = key - 6;
    uint32_t docRef = load(record);
    if (docRef == 0) return;
    uint16_t length;
    std::memcpy(&length, record + 4, 2);
    sorter->target_->beginWord(key, length);
    for (; docRef != 0; docRef = load(sorter->at(docRef) + 8)) {
      const char* doc = sorter->at(docRef);
      sorter->target_->addDoc(static_cast<int32_t>(load(doc)));
      for (uint32_t c = load(doc + 4); c != 0; c = load(sorter->at(c) + 4))
        sorter->target_->addCite(static_cast<int32_t>(load(sorter->at(c))));
    }
  }

  HugeBuf* buffer_ = nullptr;
  std::unique_ptr<RBTree> tree_;
  std::vector<char*> bases_;
  std::vector<State> table_;
  MergeFile* target_ = nullptr;
  int32_t full_ = 0, good_ = 0, wordCount_ = 0;
};

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RBTSorterTest, TracksAreThoseOfTheTreeSorterOnRandomWords) {
  lxtest::TempDir dir;
  // Buffer sizes: one block, several blocks, the size an update takes.
  const int32_t sizes[] = {64000, 200000, XWordSorter::kMaxBuffer};
  for (const int32_t size : sizes) {
    for (uint32_t seed = 1; seed <= 2; ++seed) {
      SCOPED_TRACE("buffer " + std::to_string(size) + " seed " + std::to_string(seed));
      // Each size and seed pair gets its own fixed sequence, so a failure can be repeated.
      std::mt19937 random(seed * 7919u + static_cast<uint32_t>(size));
      // Words of 1 to 30 bytes over a few letters (so many share their
      // first bytes), high bytes among them.
      std::vector<std::string> words;
      const char letters[] = "abcdeghilmnorstu\x80\xe9\xff";
      for (int i = 0; i < 9000; ++i) {
        std::string w(1 + random() % 30, 'a');
        // The subtraction leaves out the literal's closing NUL, so no word here has a NUL inside.
        for (char& c : w) c = letters[random() % (sizeof letters - 1)];
        words.push_back(w);
      }
      HugeBuf oldBuffer(size), newBuffer(size);
      TreeSorter before;
      RBT_Sorter after;
      ASSERT_EQ(before.init(&oldBuffer), 0);
      ASSERT_EQ(after.init(&newBuffer), 0);
      MergeFile oldTracks, newTracks;
      const std::string name = std::to_string(size) + "_" + std::to_string(seed);
      ASSERT_EQ(oldTracks.openFileBuffer(dir.file("old" + name).c_str(), 0), 0);
      ASSERT_EQ(newTracks.openFileBuffer(dir.file("new" + name).c_str(), 0), 0);
      uint32_t doc = 1, position = 1;
      const int occurrences = size > 300000 ? 250000 : 100000;
      for (int i = 0; i < occurrences; ++i) {
        if (random() % 3000 == 0) {
          doc += 1 + random() % 3;
          position = 1;
        }
        // Mostly rising positions, some repeated and some lower ones.
        const uint32_t roll = random() % 20;
        // One in twenty stays, one in twenty falls by up to 5 but never below 1 (10 to 5, 3 to 1),
        // and the rest rise by one.
        position = roll == 0 ? position : roll == 1 ? position - std::min(position - 1, 5u) : position + 1;
        // A few words much more often than the rest.
        const size_t pick = random() % 2 == 0 ? random() % 40 : random() % words.size();
        const std::string& w = words[pick];
        // The track is written before the next word, as XWordSorter does, since a full sorter
        // could refuse it. Both write at the same occurrence, so their tracks cover the same
        // input.
        if (after.isFull()) {
          ASSERT_TRUE(before.isFull());
          before.writeTrack(&oldTracks);
          after.writeTrack(&newTracks);
        }
        before.add(w.data(), static_cast<int32_t>(w.size()), doc, position);
        after.add(w.data(), static_cast<int32_t>(w.size()), static_cast<int32_t>(doc), static_cast<int32_t>(position));
        // Compared after every occurrence, so the first difference is reported where it arises and
        // not only in the finished files.
        ASSERT_EQ(after.isFull(), before.isFull()) << "occurrence " << i;
        ASSERT_EQ(after.wordCount(), before.wordCount()) << "occurrence " << i;
        ASSERT_EQ(newBuffer.bytesLeft(), oldBuffer.bytesLeft()) << "occurrence " << i;
      }
      before.writeTrack(&oldTracks);
      after.writeTrack(&newTracks);
      ASSERT_GT(newTracks.trackCount(), 3);
      // Both files must stay under the limit on tracks, so that the comparison covers everything
      // written.
      ASSERT_LT(newTracks.trackCount(), MergeFile::kMaxTracks);
      EXPECT_EQ(newTracks.trackCount(), oldTracks.trackCount());
      EXPECT_FALSE(newTracks.failed());
      // Both writers must be flushed before the files are read back, or buffered bytes would be
      // left out.
      ASSERT_EQ(oldTracks.writer()->flush(), 0);
      ASSERT_EQ(newTracks.writer()->flush(), 0);
      const std::string expected = fileBytes(oldTracks.fileName());
      ASSERT_GT(expected.size(), 1000u);
      // Compared as a truth value, so a failure does not print two large binary files.
      EXPECT_TRUE(fileBytes(newTracks.fileName()) == expected);
    }
  }
}

TEST(RBTSorterTest, WordsEqualUpToANulAreOneWord) {
  // The tree of earlier versions compared texts as C strings: "ab" and
  // "ab\0x" were one word. Every occurrence stays with that one word,
  // whichever came first.
  lxtest::TempDir dir;
  // The explicit length keeps the bytes after the NUL; without it the string would end at "ab".
  const std::string plain("ab"), nulX("ab\0x", 4), nulY("ab\0y", 4), other("abc");
  struct Step {
    const std::string* word;
    int32_t doc, position;
  };
  const std::vector<std::vector<Step>> orders = {
      {{&plain, 1, 1}, {&nulX, 1, 3}, {&plain, 1, 5}, {&other, 2, 4}, {&nulY, 2, 7}, {&plain, 2, 6}},
      {{&nulX, 1, 1}, {&plain, 1, 3}, {&nulY, 1, 5}, {&other, 2, 4}, {&plain, 2, 7}, {&nulX, 2, 6}},
  };
  int run = 0;
  for (const auto& steps : orders) {
    SCOPED_TRACE(run);
    HugeBuf buffer(64000);
    RBT_Sorter sorter;
    ASSERT_EQ(sorter.init(&buffer), 0);
    // What the word must hold: per document, the positions that rise.
    std::map<int32_t, std::vector<int32_t>> expected;
    for (const Step& step : steps) {
      sorter.add(step.word->data(), static_cast<int32_t>(step.word->size()), step.doc, step.position);
      // Pointers are compared, not texts: everything except "abc" belongs to the one shared word.
      if (step.word == &other) continue;
      std::vector<int32_t>& positions = expected[step.doc];
      // Both orders give 1, 3, 5 for document 1 and only 7 for document 2, as the 6 comes after
      // it: 4 positions in 2 documents.
      if (positions.empty() || positions.back() < step.position) positions.push_back(step.position);
    }
    EXPECT_EQ(sorter.wordCount(), 2);
    MergeFile tracks;
    ASSERT_EQ(tracks.openFileBuffer(dir.file("nul" + std::to_string(run++)).c_str(), 0), 0);
    sorter.writeTrack(&tracks);
    ASSERT_EQ(tracks.writer()->flush(), 0);
    const std::string bytes = fileBytes(tracks.fileName());
    // The first word's record: u16 length, text, u32 refLen, u32 citeCount,
    // u32 docIdCount.
    uint16_t length;
    ASSERT_GT(bytes.size(), 20u);
    std::memcpy(&length, bytes.data(), 2);
    // The form that came first is the one written: 2 bytes in the first order, 4 in the second,
    // with the NUL and what follows it.
    EXPECT_EQ(length, steps[0].word->size());
    EXPECT_EQ(bytes.substr(2, 2), "ab");
    uint32_t counts[3];
    std::memcpy(counts, bytes.data() + 2 + length, sizeof counts);
    size_t cites = 0;
    for (const auto& [doc, positions] : expected) cites += positions.size();
    EXPECT_EQ(counts[1], cites);
    EXPECT_EQ(counts[2], expected.size());
    // Then "abc".
    const size_t next = 2 + length + 12 + counts[0];
    ASSERT_GT(bytes.size(), next + 5);
    // Length 3, low byte first; the braces keep the zero byte that a C string would end at.
    const std::string abc = std::string{'\x03', '\0'} + "abc";
    EXPECT_EQ(bytes.substr(next, 5), abc);
  }
}

TEST(RBTSorterTest, ABufferTooSmallForTheNodeAreaIsRefused) {
  // Under 257 nodes of 12 bytes (a fifth of the buffer) no word would be
  // kept: the sorter is not had at all.
  HugeBuf small(15000);
  RBT_Sorter sorter;
  EXPECT_EQ(sorter.init(&small), -1);
  EXPECT_FALSE(sorter.isGood());
  HugeBuf enough(16000);
  ASSERT_EQ(sorter.init(&enough), 0);
  sorter.add("word", 4, 1, 1);
  EXPECT_EQ(sorter.wordCount(), 1);
}

TEST(XWordSorterTest, MergeFileThatCannotBeOpened) {
  lxtest::TempDir dir;
  makeIndex(dir);
  TextDB db;
  ASSERT_EQ(db.openAt(dir.path().c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
  // A folder of that name makes opening the merge file fail even where the user may write
  // anywhere.
  ASSERT_EQ(createDirectory(dir.file("MERGETMP.IX").c_str()), 0);  // a folder in its place
  XWordSorter sorter(db, nullptr, 65500);
  EXPECT_FALSE(sorter.isGood());
  // A sorter that is not good must still be safe to flush, and has to report the failure.
  EXPECT_EQ(sorter.flush(), -1);
}

}  // namespace
