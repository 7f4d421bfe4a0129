#include "INDEX/merge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "INDEX/index_job.h"
#include "INDEX/word_sorter.h"
#include "IO/key_search.h"
#include "IO/open_mode.h"
#include "OBJECTS/huge_buf.h"
#include "SEARCH/word_matcher.h"
#include "tests/support/temp_dir.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Packs a text of '0' and '1' (blanks ignored) into bytes, most significant
// bit first, the last byte filled with 0 bits.
std::string bits(const std::string& text) {
  std::string out;
  int n = 0, byte = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    byte = byte << 1 | (c - '0');
    if (++n == 8) {
      out += static_cast<char>(byte);
      n = byte = 0;
    }
  }
  if (n) out += static_cast<char>(byte << (8 - n));
  return out;
}

std::string u16(int v) { return std::string{static_cast<char>(v & 255), static_cast<char>(v >> 8)}; }
std::string u32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 255);
  return s;
}

std::string wordRecord(const std::string& word, int cites, int docs, const std::string& refs) {
  return u16(static_cast<int>(word.size())) + word + u32(static_cast<uint32_t>(refs.size())) +
         u32(static_cast<uint32_t>(cites)) + u32(static_cast<uint32_t>(docs)) + refs;
}

std::string trackEnd(size_t length) {
  std::string pad(16 - length % 16, '\0');
  return pad + std::string(4, '\0') + "* EndTrack *" + std::string(1, '\0');
}

struct Occurrence {
  const char* word;
  int doc;
  int pos;
};

void fill(RBT_Sorter& sorter, const std::vector<Occurrence>& occurrences) {
  for (const Occurrence& o : occurrences) sorter.add(o.word, static_cast<int32_t>(strlen(o.word)), o.doc, o.pos);
}

TEST(WordSorterTest, TrackBytes) {
  lxtest::TempDir dir;
  MergeFile file;
  ASSERT_EQ(file.openFileBuffer(dir.file("MERGETMP.IX").c_str(), 0), 0);
  HugeBuf buffer(64000);
  RBT_Sorter sorter;
  ASSERT_EQ(sorter.init(&buffer), 0);
  fill(sorter, {{"beta", 2, 5},
                {"alpha", 1, 3},
                {"alpha", 2, 1},
                {"alpha", 2, 4},
                {"alpha", 2, 4},    // the same position again: dropped
                {"alpha", 2, 2}});  // lower than the newest: dropped
  EXPECT_EQ(sorter.wordCount(), 2);
  sorter.writeTrack(&file);
  EXPECT_EQ(sorter.wordCount(), 0);
  ASSERT_EQ(file.trackCount(), 1);
  file.writer()->flush();

  // alpha: run width 2; id 2, list {w 3, count 2: 4 1}; id 1, list {w 2,
  // count 1: 3}; run end (2 zero bits).
  const std::string alphaRefs = bits("00010 10 00011 010 100 001  01 00010 01 11  00");
  // beta: run width 2; id 2, list {w 3, count 1: 5}; run end.
  const std::string betaRefs = bits("00010 10 00011 001 101  00");
  std::string expected = wordRecord("alpha", 3, 2, alphaRefs) + wordRecord("beta", 1, 1, betaRefs);
  expected += trackEnd(expected.size());
  EXPECT_EQ(readFile(dir.file("MERGETMP.IX")), expected);
}

TEST(WordSorterTest, UnsignedByteOrderAndAlignedEnd) {
  lxtest::TempDir dir;
  MergeFile file;
  ASSERT_EQ(file.openFileBuffer(dir.file("MERGETMP.IX").c_str(), 0), 0);
  HugeBuf buffer(64000);
  RBT_Sorter sorter;
  ASSERT_EQ(sorter.init(&buffer), 0);
  // Unsigned bytes: "Zz" before "zz" before "\xE9t".
  fill(sorter, {{"\xE9t", 1, 1}, {"zz", 1, 1}, {"Zz", 1, 1}});
  sorter.writeTrack(&file);
  file.writer()->flush();
  const std::string data = readFile(dir.file("MERGETMP.IX"));
  const size_t zUpper = data.find("Zz"), zLower = data.find("zz"), accent = data.find("\xE9t");
  ASSERT_NE(zUpper, std::string::npos);
  EXPECT_LT(zUpper, zLower);
  EXPECT_LT(zLower, accent);
  // Three records of 2 + 2 + 12 + 2 bytes = 54; padding to 64, then the marker.
  EXPECT_EQ(data.size(), 64u + 17u);

  // A track whose data ends on a multiple of 16 gets 16 zero bytes before
  // its end marker: a 16-byte word, 12 count bytes and 2 bytes of
  // references (width 1, id 1, list {w 1, count 1: 1}, run end) make 32.
  MergeFile aligned;
  ASSERT_EQ(aligned.openFileBuffer(dir.file("B.IX").c_str(), 0), 0);
  aligned.beginTrack();
  aligned.beginWord("abcdefghijklmnop", 16);
  aligned.addDoc(1);
  aligned.addCite(1);
  aligned.endTrack();
  aligned.writer()->flush();
  const std::string refs = bits("00001 1 00001 1 1 0");
  std::string expected = wordRecord("abcdefghijklmnop", 1, 1, refs);
  ASSERT_EQ(expected.size(), 32u);
  expected += std::string(16, '\0') + std::string(4, '\0') + "* EndTrack *" + std::string(1, '\0');
  EXPECT_EQ(readFile(dir.file("B.IX")), expected);
}

TEST(WordSorterTest, CountsOfAWordWhoseDataCrossesWriterBlocksLandInPlace) {
  // Words whose reference data runs into the writer's next block, one of
  // them with its 12 count bytes split by the block boundary.
  lxtest::TempDir dir;
  MergeFile file;
  ASSERT_EQ(file.openFileBuffer(dir.file("MERGETMP.IX").c_str(), 0), 0);
  struct Word {
    std::string text;
    int cites;
  };
  std::vector<Word> words;
  file.beginTrack();
  auto add = [&](const std::string& text, int cites) {
    file.beginWord(text.c_str(), static_cast<int32_t>(text.size()));
    file.addDoc(7);
    for (int c = cites; c >= 1; --c) file.addCite(c * 3);
    words.push_back({text, cites});
  };
  for (int i = 0; file.writer()->position() < 65016; ++i) add("filler" + std::to_string(i), 40);
  const int32_t at = file.writer()->position();
  ASSERT_LE(at, 65527);
  add(std::string(static_cast<size_t>(65528 - at), 'z'), 400);         // counts at 65530..65541
  for (int i = 0; i < 2000; ++i) add("tail" + std::to_string(i), 60);  // past the next boundary too
  file.endTrack();
  ASSERT_FALSE(file.failed());
  file.writer()->flush();

  const std::string data = readFile(dir.file("MERGETMP.IX"));
  size_t p = 0;
  for (const Word& w : words) {
    SCOPED_TRACE(w.text.substr(0, 12));
    ASSERT_LE(p + 2, data.size());
    const size_t length = static_cast<uint8_t>(data[p]) | static_cast<uint8_t>(data[p + 1]) << 8;
    ASSERT_EQ(length, w.text.size());
    EXPECT_EQ(data.substr(p + 2, length), w.text);
    const std::string counts = data.substr(p + 2 + length, 12);
    uint32_t refLen = 0, cites = 0, docs = 0;
    for (int b = 3; b >= 0; --b) {
      refLen = refLen << 8 | static_cast<uint8_t>(counts[b]);
      cites = cites << 8 | static_cast<uint8_t>(counts[4 + b]);
      docs = docs << 8 | static_cast<uint8_t>(counts[8 + b]);
    }
    EXPECT_EQ(cites, static_cast<uint32_t>(w.cites));
    EXPECT_EQ(docs, 1u);
    ASSERT_GT(refLen, 0u);
    p += 2 + length + 12 + refLen;
  }
  EXPECT_GT(p, 2u * 65536);
  EXPECT_EQ(data.substr(p, 2), std::string(2, '\0'));  // the track's end
}

TEST(WordSorterTest, TrackLimitAfter97Tracks) {
  lxtest::TempDir dir;
  MergeFile file;
  ASSERT_EQ(file.openFileBuffer(dir.file("MERGETMP.IX").c_str(), 0), 0);
  for (int t = 0; t < 97; ++t) {
    EXPECT_FALSE(file.trackLimitReached()) << t;
    file.beginTrack();
    file.beginWord("w", 1);
    file.addDoc(t + 1);
    file.addCite(1);
    file.endTrack();
  }
  EXPECT_EQ(file.trackCount(), 97);
  EXPECT_TRUE(file.trackLimitReached());
}

class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(keys.create(dir.file("INDEX_K.IX").c_str(), 512), 0);
    ASSERT_EQ(refs.open(dir.file("INDEX_R.IX").c_str(), kOpenRead | kOpenWrite | kOpenCreate), 0);
    refs.putc(0);  // lists never start at position 0
    ASSERT_EQ(merge.openFileBuffer(dir.file("MERGETMP.IX").c_str(), 0), 0);
  }

  void track(const std::vector<Occurrence>& occurrences) {
    buffer.rewind();
    ASSERT_EQ(sorter.init(&buffer), 0);
    fill(sorter, occurrences);
    sorter.writeTrack(&merge);
  }

  WordInfo infoOf(const char* word) {
    WordMatcher searchMatcher;
    KeySearch search(&keys, nullptr, kkWord, searchMatcher);
    if (search.findFirst(word) == -1 || search.keyText().compare(word) != 0) return WordInfo();
    return search.wordInfo();
  }

  // "id:pos,pos id:pos" of the list at position.
  std::string listAt(uint32_t position) {
    refs.flush();
    IOFile in(4096);
    in.attach(refs.file());
    RefReader reader;
    reader.attach(&in);
    reader.seek(static_cast<int32_t>(position));
    std::string out;
    for (int32_t id = reader.getId(); id != 0; id = reader.getId()) {
      CiteTable cites;
      reader.readList(cites);
      out += (out.empty() ? "" : " ") + std::to_string(id) + ":";
      bool first = true;
      for (int32_t v = cites.getFirst(); v != 0; v = cites.nextForward()) {
        out += (first ? "" : ",") + std::to_string(v);
        first = false;
      }
    }
    in.close();
    return out;
  }

  lxtest::TempDir dir;
  KeyFile keys;
  IOFile refs{4096};
  Merge merge{&keys, &refs, nullptr};
  HugeBuf buffer{64000};
  RBT_Sorter sorter;
};

TEST_F(MergeTest, OneWordOverThreeTracksAndItsChain) {
  track({{"word", 1, 1}, {"word", 1, 9}, {"one", 1, 2}});
  track({{"word", 2, 4}});
  track({{"word", 3, 7}, {"zeta", 3, 8}});
  ASSERT_EQ(merge.trackCount(), 3);
  const int32_t refStart = refs.getLength();
  const std::string track1 = readFile(dir.file("MERGETMP.IX"));
  ASSERT_EQ(merge.merge(), 0);
  EXPECT_EQ(merge.trackCount(), 0);

  const WordInfo w = infoOf("word");
  EXPECT_EQ(w.citeCount, 4u);
  EXPECT_EQ(w.docIdCount, 3u);
  EXPECT_GE(w.position, static_cast<uint32_t>(refStart));
  EXPECT_EQ(listAt(w.position), "3:7 2:4 1:9,1");
  EXPECT_EQ(infoOf("one").citeCount, 1u);
  EXPECT_EQ(listAt(infoOf("zeta").position), "3:8");
  EXPECT_EQ(keys.getKeyCount(kkWord), 3);

  // A word's list ends with a continuation-less end and the byte '*'.
  refs.flush();
  const std::string refData = readFile(dir.file("INDEX_R.IX"));
  const WordInfo z = infoOf("zeta");
  // zeta is the last word merged: its data, the end (5 zero bits and the
  // continuation bit in one byte) and '*' close the file.
  EXPECT_EQ(refData.back(), '*');
  EXPECT_EQ(refData[refData.size() - 2], '\0');
  EXPECT_LT(z.position, refData.size());

  // A second merge adds a newer list in front and chains to the first.
  track({{"word", 5, 3}});
  ASSERT_EQ(merge.merge(), 0);
  const WordInfo w2 = infoOf("word");
  EXPECT_EQ(w2.citeCount, 5u);
  EXPECT_EQ(w2.docIdCount, 4u);
  EXPECT_GT(w2.position, w.position);
  EXPECT_EQ(listAt(w2.position), "5:3 3:7 2:4 1:9,1");
  refs.flush();
  const std::string refData2 = readFile(dir.file("INDEX_R.IX"));
  // The newest list ends with the continuation bit and the old position.
  const size_t star = refData2.size() - 1;
  EXPECT_EQ(refData2[star], '*');
  EXPECT_EQ(refData2.substr(star - 4, 4), u32(w.position));
  (void)track1;
}

TEST_F(MergeTest, IdsOutOfOrderFailTheTrackInsteadOfEndingTheProcess) {
  merge.beginTrack();
  merge.beginWord("w", 1);
  merge.addDoc(1);
  merge.addCite(1);
  merge.addDoc(5);  // must be below the id before it
  merge.addCite(1);
  merge.endTrack();
  EXPECT_TRUE(merge.failed());
  EXPECT_EQ(merge.merge(), -1);
  EXPECT_EQ(keys.getKeyCount(kkWord), 0);
  EXPECT_FALSE(merge.failed());  // the merge file starts again
}

TEST_F(MergeTest, AnImmediateStopDuringTheMergeStillMergesEveryWord) {
  lxhIndexJob record;
  record.pReportCallBack = [](void*, ReportMessage* m) -> int32_t { return m->code == lxhReportAbortQuery ? -2 : 0; };
  CIndexJob job(record);
  Merge stopped(&keys, &refs, &job);
  ASSERT_EQ(stopped.openFileBuffer(dir.file("M2.IX").c_str(), 0), 0);
  buffer.rewind();
  ASSERT_EQ(sorter.init(&buffer), 0);
  char word[16];
  for (int i = 0; i < 1200; ++i) {  // past the progress report every 501 words
    const int n = snprintf(word, sizeof word, "k%d", i);
    sorter.add(word, n, 1, 1);
    if (sorter.isFull()) sorter.writeTrack(&stopped);
  }
  sorter.writeTrack(&stopped);
  EXPECT_GT(stopped.trackCount(), 1);
  EXPECT_EQ(stopped.merge(), 0);
  EXPECT_EQ(job.cancelFlag(), -2);
  EXPECT_EQ(keys.getKeyCount(kkWord), 1200);  // stored documents keep their words
}

TEST_F(MergeTest, RepeatedWordsOverManyFullTracksKeepEveryOccurrence) {
  // Words that come back again and again, far more of them than a track
  // holds, in an order that spreads them over the sorter's word table.
  std::map<std::string, std::set<std::pair<int, int>>> expected;
  buffer.rewind();
  ASSERT_EQ(sorter.init(&buffer), 0);
  char word[16];
  for (int doc = 1; doc <= 4; ++doc)
    for (int pos = 1; pos <= 3000; ++pos) {
      const int n = snprintf(word, sizeof word, "r%d", (pos * 7919 + doc * 13) % (400 * doc));
      sorter.add(word, n, doc, pos);
      expected[word].insert({doc, pos});
      if (sorter.isFull()) sorter.writeTrack(&merge);
    }
  sorter.writeTrack(&merge);
  EXPECT_GT(merge.trackCount(), 1);
  ASSERT_EQ(merge.merge(), 0);
  EXPECT_EQ(keys.getKeyCount(kkWord), static_cast<int32_t>(expected.size()));
  for (const auto& [text, places] : expected) {
    // A document cut by the end of a track is listed once per track, so the
    // lists are compared as one sequence of (document, position), highest first.
    std::string want;
    for (auto p = places.rbegin(); p != places.rend(); ++p)
      want += " " + std::to_string(p->first) + ":" + std::to_string(p->second);
    const WordInfo info = infoOf(text.c_str());
    EXPECT_EQ(info.citeCount, places.size()) << text;
    std::string got;
    std::istringstream runs(listAt(info.position));
    for (std::string run; runs >> run;) {
      const size_t colon = run.find(':');
      std::istringstream positions(run.substr(colon + 1));
      for (std::string pos; std::getline(positions, pos, ',');) got += " " + run.substr(0, colon) + ":" + pos;
    }
    EXPECT_EQ(got, want) << text;
  }
}

TEST_F(MergeTest, WordsSharingTheirFirstEightBytesStayApart) {
  track({{"abcdefgh", 1, 1}, {"abcdefghi", 1, 2}, {"abcdefg", 1, 3}});
  track({{"abcdefghi", 2, 1}, {"abcdefgha", 2, 2}, {"abcdefgh", 2, 3}});
  track({{"abcdefg", 3, 1}, {"abcdefgh", 3, 2}, {"abcdefghij", 3, 3}});
  ASSERT_EQ(merge.merge(), 0);
  EXPECT_EQ(keys.getKeyCount(kkWord), 5);
  EXPECT_EQ(listAt(infoOf("abcdefg").position), "3:1 1:3");
  EXPECT_EQ(listAt(infoOf("abcdefgh").position), "3:2 2:3 1:1");
  EXPECT_EQ(listAt(infoOf("abcdefgha").position), "2:2");
  EXPECT_EQ(listAt(infoOf("abcdefghi").position), "2:1 1:2");
  EXPECT_EQ(listAt(infoOf("abcdefghij").position), "3:3");
  // The lists were written in byte order of the words.
  EXPECT_LT(infoOf("abcdefg").position, infoOf("abcdefgh").position);
  EXPECT_LT(infoOf("abcdefgh").position, infoOf("abcdefgha").position);
  EXPECT_LT(infoOf("abcdefgha").position, infoOf("abcdefghi").position);
  EXPECT_LT(infoOf("abcdefghi").position, infoOf("abcdefghij").position);
}

TEST_F(MergeTest, NoTracksChangesNothing) {
  const int32_t before = refs.getLength();
  EXPECT_EQ(merge.merge(), 0);
  EXPECT_EQ(refs.getLength(), before);
  EXPECT_EQ(keys.getKeyCount(kkWord), 0);
}

TEST_F(MergeTest, DamagedTrackIsDroppedWithoutReadingPastTheWordArea) {
  track({{"good", 1, 1}});
  // A second track whose record claims a word of 600 bytes.
  TrackWriter* out = merge.writer();
  merge.beginTrack();
  merge.endTrack();  // an empty track: only the padding and the marker
  out->flush();
  const int32_t damagedStart = merge.trackStart(1);
  const uint8_t bad[2] = {0x58, 0x02};  // 600
  out->writeAt(damagedStart, bad, 2);
  ASSERT_EQ(merge.merge(), 0);
  EXPECT_EQ(infoOf("good").docIdCount, 1u);
  EXPECT_EQ(keys.getKeyCount(kkWord), 1);
}

}  // namespace
