#include "INDEX/indexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "API/user_options.h"
#include "API/viewer_records.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/plain_text_import.h"
#include "IMPORT/viewer_table.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_job.h"
#include "IO/cite_table.h"
#include "IO/key_search.h"
#include "IO/reference_list.h"
#include "OBJECTS/os_util.h"
#include "tests/support/temp_dir.h"

namespace {

void writeFileAt(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

ImportBase* makeText(MakeViewerParams* params) { return new ImportAnsi(new InputFromISource(params->source)); }

// A text format for "*.txt", registered once in the engine's table.
void registerText() {
  static bool done = false;
  if (done) return;
  done = true;
  ViewerInfo text;
  std::snprintf(text.name, sizeof text.name, "%s", "Indexer Test Text");
  text.flags = ViewerInfo::kMakesImport;
  text.namePatterns = "*.txt\0";
  text.namePatternScore = 100;
  text.makeImport = &makeText;
  lxhRegisterViewer(&text);
}

class DocumentIndexingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerText();
    docs = dir.file("docs");
    index = dir.file("ix");
    ASSERT_EQ(createDirectory(docs.c_str()), 0);
    writeFileAt(docs + "/one.txt", "alpha beta gamma\n");
    writeFileAt(docs + "/two.txt", "beta delta\n");
  }

  int run(bool create) {
    lxhIndexJob record;
    snprintf(record.indexName, sizeof record.indexName, "%s", "Docs Index");
    snprintf(record.indexPath, sizeof record.indexPath, "%s", index.c_str());
    snprintf(record.toAdd.dir, sizeof record.toAdd.dir, "%s", docs.c_str());
    record.create = create ? 1 : 0;
    record.addToLibrary = 0;
    record.add = 1;
    CIndexJob job(record);
    const int r = job.execute();
    indexed = job.progress().info.docsIndexed;
    return r;
  }

  // "id:positions id:positions" of a word, newest first; "" when absent.
  std::string postings(const char* word) {
    TextDB db;
    if (db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen) != 0) return "open failed";
    KeySearch search(&db.keyFile(), nullptr, kkWord);
    if (search.findFirst(word) == -1 || search.keyText().compare(word) != 0) return "";
    IOFile in(4096);
    in.attach(db.refs().file());
    RefReader reader;
    reader.attach(&in);
    reader.seek(static_cast<int32_t>(search.wordInfo().position));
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

  struct Record { std::string FileName; uint32_t WordCount; uint32_t CancelVer; };
  Record record(uint32_t id) {
    DocInfo doc;
    TextDB db;
    db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen);
    db.getDocInfo(id, doc, true);
    return {doc.FileName.text(), doc.WordCount, doc.CancelVer};
  }

  lxtest::TempDir dir;
  std::string docs, index;
  int32_t indexed = 0;
};

TEST_F(DocumentIndexingTest, WordsPositionsRecordsAndUpdates) {
  ASSERT_EQ(run(true), 0);
  EXPECT_EQ(indexed, 2);
  const bool oneFirst = record(1).FileName.find("one.txt") != std::string::npos;
  const uint32_t one = oneFirst ? 1 : 2, two = oneFirst ? 2 : 1;
  EXPECT_EQ(record(one).WordCount, 3u);
  EXPECT_EQ(record(two).WordCount, 2u);
  // "xfirstword" at 1 in both; the file-condition words at 1 too.
  EXPECT_EQ(postings("xfirstword").substr(0, 2), std::to_string(std::max(one, two)) + ":");
  EXPECT_EQ(postings("alpha"), std::to_string(one) + ":1");
  EXPECT_EQ(postings("gamma"), std::to_string(one) + ":3");
  EXPECT_EQ(postings("delta"), std::to_string(two) + ":2");
  EXPECT_EQ(postings("xlastword"), two > one ? std::to_string(two) + ":2 " + std::to_string(one) + ":3"
                                             : std::to_string(one) + ":3 " + std::to_string(two) + ":2");
  EXPECT_NE(postings("!none.txt"), "");
  EXPECT_EQ(postings("!s00000011"), std::to_string(one) + ":1");  // 17 bytes

  // Unchanged files are skipped; a changed file gets a new id and its old
  // version is cancelled at the end.
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 0);
  writeFileAt(docs + "/two.txt", "epsilon\n");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 1);
  EXPECT_EQ(postings("epsilon"), "3:1");
  EXPECT_NE(record(two).CancelVer, 0u);
  EXPECT_EQ(record(one).CancelVer, 0u);
  EXPECT_EQ(record(3).CancelVer, 0u);
}

}  // namespace
