#include "INDEX/word_sorter.h"

#include <gtest/gtest.h>

#include <cstdio>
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
#include "SEARCH/word_matcher.h"
#include "tests/support/temp_dir.h"

namespace {

void writeFileAt(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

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
  db.refs().seek(db.refs().getLength());
  const uint32_t fragmentation = db.info().Fragmentation;
  gCodes.clear();
  lxhIndexJob record;
  record.pReportCallBack = &::record;
  CIndexJob job(record);
  {
    XWordSorter sorter(db, &job, 65500);
    ASSERT_TRUE(sorter.isGood());
    EXPECT_EQ(sorter.bufferSize(), 524288);
    const int kWords = 3000;
    char word[16];
    for (int doc = 1; doc <= 40; ++doc)
      for (int i = 0; i < kWords; ++i) {
        const int n = snprintf(word, sizeof word, "w%d", i);
        sorter.add(word, n, doc, i + 1);
      }
    EXPECT_GT(sorter.merge()->trackCount(), 1);
    EXPECT_FALSE(sorter.flushNeeded());
    ASSERT_EQ(sorter.flush(), 0);
    EXPECT_EQ(sorter.merge()->trackCount(), 0);
    EXPECT_GE(fileSize(dir.file("MERGETMP.IX").c_str()), 0);
  }
  EXPECT_LT(fileSize(dir.file("MERGETMP.IX").c_str()), 0);  // deleted with the sorter
  EXPECT_EQ(db.keyFile().getKeyCount(kkWord), 3000);
  EXPECT_EQ(db.info().Fragmentation, fragmentation + 1);
  WordMatcher searchMatcher;
  KeySearch search(&db.keyFile(), nullptr, kkWord, searchMatcher);
  ASSERT_NE(search.findFirst("w17"), -1);
  ASSERT_STREQ(search.keyText().text(), "w17");
  EXPECT_EQ(search.wordInfo().docIdCount, 40u);
  EXPECT_EQ(search.wordInfo().citeCount, 40u);

  // Each track is announced and reported written; the merge reports 3012.
  int starts = 0, ends = 0, merges = 0;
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
  while (!sorter.isFull()) {
    const int n = snprintf(word, sizeof word, "n%d", added);
    sorter.add(word, n, 1, added + 1);
    ++added;
  }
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
  const std::string tall(30, 'w');  // a record of 37 bytes
  int32_t position = 1;
  sorter.add(tall.c_str(), static_cast<int32_t>(tall.size()), 1, position++);
  while (buffer.bytesLeft() - 8 >= 1040) sorter.add("a", 1, 1, position++);
  ASSERT_FALSE(sorter.isFull());
  const int32_t before = buffer.bytesLeft();
  ASSERT_GE(before - 8, 1024);
  ASSERT_LT(before - 37, 1024);
  sorter.add(tall.c_str(), static_cast<int32_t>(tall.size()), 1, position++);
  EXPECT_EQ(buffer.bytesLeft(), before - 8);
  EXPECT_TRUE(sorter.isFull());
  EXPECT_EQ(sorter.wordCount(), 2);
}

TEST(XWordSorterTest, MergeFileThatCannotBeOpened) {
  lxtest::TempDir dir;
  makeIndex(dir);
  TextDB db;
  ASSERT_EQ(db.openAt(dir.path().c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
  ASSERT_EQ(createDirectory(dir.file("MERGETMP.IX").c_str()), 0);  // a folder in its place
  XWordSorter sorter(db, nullptr, 65500);
  EXPECT_FALSE(sorter.isGood());
  EXPECT_EQ(sorter.flush(), -1);
}

}  // namespace
