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
  struct Case { const char* name; bool safe; };
  const Case cases[] = {{"/d/a.txt", true},    {"/d/a b.txt", true},  {"/d/a\n12 0 /x", false},
                        {"/d/a\r.txt", false}, {" /d/a.txt", false},  {"/d/a.txt ", false},
                        {"/d/a.txt\t", false}, {"", false},           {nullptr, false}};
  for (const Case& c : cases) EXPECT_EQ(lx::isSafeWorkFileName(c.name), c.safe) << (c.name ? c.name : "null");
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
      doc.makeKey();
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

}  // namespace
