#include "INDEX/indexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "INDEX/doc_info.h"
#include "INDEX/index_job.h"
#include "IO/index_info.h"
#include "IO/key_file.h"
#include "IO/vlr_file.h"
#include "OBJECTS/dir_iterator.h"
#include "OBJECTS/os_util.h"
#include "tests/support/temp_dir.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFileAt(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

TEST(IndexerTest, WorkFileNames) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {{"/d/a.txt", true},    {"/d/a b.txt", true}, {"/d/a\n12 0 /x", false},
                        {"/d/a\r.txt", false}, {" /d/a.txt", false}, {"/d/a.txt ", false},
                        {"/d/a.txt\t", false}, {"", false},          {nullptr, false}};
  for (const Case& c : cases) EXPECT_EQ(lx::isSafeWorkFileName(c.name), c.safe) << (c.name ? c.name : "null");

  struct Shown {
    const char* name;
    const char* shown;
  };
  const Shown shown[] = {{"/d/a.txt", "/d/a.txt"},       {"/d/a\n12 0 /x", "/d/a\\n12 0 /x"},
                         {"/d/a\r\tb", "/d/a\\r\\tb"},   {" /d/a.txt", "\" /d/a.txt\""},
                         {"/d/a.txt ", "\"/d/a.txt \""}, {"", ""}};
  for (const Shown& c : shown) {
    XString out;
    lx::showFileName(c.name, out);
    EXPECT_STREQ(out.text(), c.shown) << c.name;
  }
}

TEST(IndexerTest, SpaceEstimate) {
  struct Case {
    int32_t kb, need;
  };
  // 10 MB in full, the rest at half, 2 MB besides.
  const Case cases[] = {{0, 2048}, {-5, 2048}, {100, 2148}, {10240, 12288}, {10242, 12289}, {30240, 22288}};
  for (const Case& c : cases) EXPECT_EQ(lx::spaceNeededKB(c.kb), c.need) << c.kb;
}

class IndexerUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    index = dir.file("ix");
    docs = dir.file("docs");
    ASSERT_EQ(createDirectory(index.c_str()), 0);
    ASSERT_EQ(createDirectory(docs.c_str()), 0);
    IndexInfo h;
    h.initNew("Update Index", "tester");
    h.DocCount = 3;
    ASSERT_EQ(h.write((index + "/INDEX_I.IX").c_str()), 0);
    writeFileAt(index + "/INDEX_R.IX", "Lexhound Index File (R)\r\n");
    writeFileAt(index + "/INDEX_N.IX", "");
    writeFileAt(index + "/INDEX_U.IX", "");
    KeyFile k;
    ASSERT_EQ(k.create((index + "/INDEX_K.IX").c_str(), 512), 0);
    k.add(kkFolder, docs.c_str(), 1);
    vlrFile d;
    ASSERT_EQ(d.openFile((index + "/INDEX_D.IX").c_str(), 7 | 32, true), 0);
    DocInfo empty;
    empty.defineFields(d);
    ASSERT_EQ(empty.write(d), 0);
    for (int id = 1; id <= 3; ++id) {
      const std::string name = "f" + std::to_string(id) + ".txt";
      writeFileAt(docs + "/" + name, "text");
      DocInfo doc;
      doc.DocId = static_cast<uint32_t>(id);
      doc.PathId = 1;
      doc.FileName.assign((docs + "/" + name).c_str());
      doc.ShortName.assign(name.c_str());
      fileSizeAndDate((docs + "/" + name).c_str(), &doc.FileSize, &doc.modDate);
      doc.makeKey(true);  // a new header has exact names
      ASSERT_EQ(doc.write(d), 0);
      k.add(kkDocName, doc.getKey(), static_cast<uint32_t>(id));
    }
    d.close();
    k.close();
  }

  uint32_t cancelVerOf(int32_t id) {
    vlrFile d;
    d.openFile((index + "/INDEX_D.IX").c_str(), 1, true);
    DocInfo doc;
    doc.read(d, id);
    return doc.CancelVer;
  }

  lxtest::TempDir dir;
  std::string index, docs;
};

TEST_F(IndexerUpdateTest, RemovesDeletedAndListedFilesAtTheEnd) {
  ASSERT_EQ(removeFile((docs + "/f2.txt").c_str()), 0);
  writeFileAt(dir.file("remove.lst"), docs + "/f3.txt\n\n" + docs + "/never.txt\n");
  lxhIndexJob record;
  snprintf(record.indexPath, sizeof record.indexPath, "%s", index.c_str());
  snprintf(record.toRemoveListName, sizeof record.toRemoveListName, "%s", dir.file("remove.lst").c_str());
  record.removeDeleted = 1;
  record.removeListed = 1;
  CIndexJob job(record);
  {
    Indexer indexer(job);
    EXPECT_EQ(indexer.addDocs(), 0);
  }
  EXPECT_EQ(job.progress().info.docsRemoved, 2);
  EXPECT_EQ(cancelVerOf(1), 0u);
  EXPECT_NE(cancelVerOf(2), 0u);
  EXPECT_NE(cancelVerOf(3), 0u);
  IndexInfo h;
  ASSERT_EQ(h.read((index + "/INDEX_I.IX").c_str()), 0);
  EXPECT_EQ(h.ObsoleteCount, 2u);
  EXPECT_NE(h.Modified, 0u);
  for (const char* work : {"/CNCL.TMP", "/TOINDEX.TMP", "/FILELIST.TMP", "/INDEX_X.IX"})
    EXPECT_LT(fileSize((index + work).c_str()), 0) << work;

  // A second run finds nothing new to remove and counts nothing twice.
  CIndexJob again(record);
  Indexer second(again);
  EXPECT_EQ(second.addDocs(), 0);
  ASSERT_EQ(h.read((index + "/INDEX_I.IX").c_str()), 0);
  EXPECT_EQ(h.ObsoleteCount, 2u);
}

TEST_F(IndexerUpdateTest, LookupAndCancelEntries) {
  lxhIndexJob record;
  snprintf(record.indexPath, sizeof record.indexPath, "%s", index.c_str());
  CIndexJob job(record);
  Indexer indexer(job);
  ASSERT_EQ(indexer.setup(), 0);
  EXPECT_EQ(indexer.findDocument((docs + "/f1.txt").c_str()), 1);
  EXPECT_EQ(indexer.findDocument((docs + "/f3.txt").c_str()), 3);
  EXPECT_EQ(indexer.findDocument((docs + "/none.txt").c_str()), 0);
  EXPECT_EQ(indexer.findDocument("/elsewhere/f1.txt"), 0);
  indexer.writeCancelEntry(2, 0, "key\n3 0 forged");  // a line break cannot add an entry
  indexer.cancelDocs();
  const std::string cancel = readFile(index + "/CNCL.TMP");
  EXPECT_EQ(cancel, "2 0 key?3 0 forged\n");
  EXPECT_EQ(cancelVerOf(3), 0u);
}

TEST_F(IndexerUpdateTest, AnIndexThatCannotBeOpenedFailsTheUpdate) {
  lxhErrorHandler errors(10, 4096);
  lxhIndexJob record;
  snprintf(record.indexPath, sizeof record.indexPath, "%s", dir.file("nothing").c_str());
  record.errorHandler = &errors;
  record.removeDeleted = 1;
  CIndexJob job(record);
  Indexer indexer(job);
  EXPECT_EQ(indexer.addDocs(), -1);
  EXPECT_GE(errors.count, 1);
}

TEST_F(IndexerUpdateTest, ListingSelectsNewAndChangedFiles) {
  writeFileAt(docs + "/f3.txt", "longer text now");    // changed
  writeFileAt(docs + "/f4.txt", "new");                // new
  writeFileAt(docs + "/INDEX_K.IX", "an index file");  // never indexed
  writeFileAt(docs + "/ixk12.ix", "an index file");
  writeFileAt(docs + "/bad\n0 0 passwd", "x");  // a line break in the name
  lxhIndexJob record;
  snprintf(record.indexPath, sizeof record.indexPath, "%s", index.c_str());
  snprintf(record.toAdd.dir, sizeof record.toAdd.dir, "%s", docs.c_str());
  record.add = 1;
  {
    CIndexJob job(record);
    Indexer indexer(job);
    ASSERT_EQ(indexer.setup(), 0);
    EXPECT_EQ(indexer.listFilesSelected(), 6);  // the bad name gets no line and is not counted
    EXPECT_EQ(readFile(index + "/FILELIST.TMP").find("passwd"), std::string::npos);
    EXPECT_EQ(indexer.checkFilesSelected(), 2);
    const std::string toIndex = readFile(index + "/TOINDEX.TMP");
    EXPECT_NE(toIndex.find(" 15  1" + docs + "/f3.txt\n"), std::string::npos) << toIndex;
    EXPECT_NE(toIndex.find(" 3  0" + docs + "/f4.txt\n"), std::string::npos) << toIndex;
    EXPECT_EQ(toIndex.find("f1.txt"), std::string::npos);
    EXPECT_EQ(toIndex.find(".IX"), std::string::npos);
    EXPECT_EQ(toIndex.find(".ix"), std::string::npos);
    EXPECT_EQ(job.progress().info.filesToIndex, 2);
    EXPECT_EQ(job.progress().info.bytesToIndex, 0);  // under 1 KB
    indexer.cancelDocs();                            // the old version of the changed file
    EXPECT_EQ(readFile(index + "/CNCL.TMP").rfind("3 0 ", 0), 0u);
  }

  record.flags = lxhIndexJob::lxhAlwaysAdd;  // unchanged files too
  CIndexJob always(record);
  Indexer again(always);
  ASSERT_EQ(again.setup(), 0);
  again.listFilesSelected();
  EXPECT_EQ(again.checkFilesSelected(), 4);
}

TEST_F(IndexerUpdateTest, NewDocumentsWithoutWordsAreCancelled) {
  lxhIndexJob record;
  snprintf(record.indexPath, sizeof record.indexPath, "%s", index.c_str());
  CIndexJob job(record);
  {
    Indexer indexer(job);
    ASSERT_EQ(indexer.setup(), 0);
    const uint32_t obsolete = indexer.db().info().ObsoleteCount;
    EXPECT_EQ(indexer.cancelNewDocs(2), 0);  // documents 2 and 3 came with this update
    EXPECT_EQ(indexer.db().info().ObsoleteCount, obsolete + 2);
    indexer.cancelNewDocs(2);  // already cancelled: counted once
    EXPECT_EQ(indexer.db().info().ObsoleteCount, obsolete + 2);
  }
  EXPECT_EQ(cancelVerOf(1), 0u);
  EXPECT_NE(cancelVerOf(2), 0u);
  EXPECT_NE(cancelVerOf(3), 0u);
}

TEST_F(IndexerUpdateTest, TooLittleDiskSpaceAsksWhetherToGoOn) {
  struct Case {
    int32_t availableKB;
    int32_t answer;
    int expected;
    int32_t asked;
  };
  const Case cases[] = {{100, 0, -1, 1}, {100, 1, 0, 1}, {-1, 0, 0, 0}, {1000000, 0, 0, 0}};
  for (const Case& c : cases) {
    lxhErrorHandler errors(4, 2048);
    static int32_t answer;
    answer = c.answer;
    errors.pNotifyFn = [](lxhErrorHandler*) -> int32_t { return answer; };
    lxhIndexJob record;
    snprintf(record.indexPath, sizeof record.indexPath, "%s", index.c_str());
    record.errorHandler = &errors;
    CIndexJob job(record);
    Indexer indexer(job);
    ASSERT_EQ(indexer.setup(), 0);
    job.progress().info.KBToIndex = 20480;  // needs 17,408 KB
    job.progress().info.diskAvailKB = c.availableKB;
    EXPECT_EQ(indexer.checkSpace(), c.expected) << c.availableKB << " " << c.answer;
    EXPECT_EQ(errors.count, c.asked);
    if (c.asked) {
      EXPECT_EQ(errors.getCode(0), 2);
      const std::string text = errors.getMessage(0);
      EXPECT_NE(text.find(" Space needed: 17,408k (estimated)\nSpace available: 100k\n"), std::string::npos) << text;
    }
  }
}

}  // namespace
