/*
 * Checks how a TextDB keeps document records, name keys and folder ids, working on a real index
 * made in a temporary folder. The fixture makes an empty index for each test, and store then puts
 * in a record together with its folder and name keys, so that no indexing job has to run. The
 * tests read the records back by id and by name, raw or made absolute, and look at cancelling and
 * renaming. Where a reader follows a writer, the writer is closed by the end of its block first,
 * because it holds the lock exclusively and writes its header on closing.
 */
#include <gtest/gtest.h>

#include <string>

#include "INDEX/doc_info.h"
#include "INDEX/index_library.h"
#include "INDEX/index_maker.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "OBJECTS/engine_dirs.h"
#include "SEARCH/search_results_item.h"
#include "support/temp_dir.h"

namespace {

// Stands in for the pause between two lock attempts, so that a refused open costs no time.
void noWait(int32_t) {}

// A new index (relative paths) in a temp folder, outside the library.
class TextDBDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::setIndexSleep(&noWait);
    lx::setPrivateDirectory(work.path().c_str());
    lx::indexLibrary().clear();
    IndexMaker maker(nullptr);
    maker.addToLibrary = 0;
    dir = work.file("ix");
    ASSERT_EQ(maker.make(dir.c_str(), "Docs", false), 0);
  }
  void TearDown() override {
    // Both settings are made through free functions and not held by the fixture, so they must be
    // undone here, or they would still point at this test's folder and function afterwards.
    lx::setPrivateDirectory(nullptr);
    lx::setIndexSleep(nullptr);
  }
  // Stores a document as id with its name key.
  void store(TextDB& db, uint32_t id, const std::string& name, uint32_t size = 10) {
    DocInfo d;
    d.FileName = name.c_str();
    d.DisplayName = name.c_str();
    PathName(name.c_str()).getFileName(d.ShortName);
    d.FileSize = size;
    // The first name in a folder adds the folder's key and raises DirCount. This needs write
    // access: a reader would get -1 for a new folder and stop at the check below.
    const int32_t pathId = db.getPathId(name.c_str());
    ASSERT_GE(pathId, 0);
    d.PathId = static_cast<uint32_t>(pathId);
    d.DocId = id;
    ASSERT_EQ(db.putDocInfo(id, d, true), 0);
    // putDocInfo has just made d.FileName relative. The key is still right, since it is made from
    // PathId and ShortName.
    ASSERT_EQ(db.addDocName(d), 0);
    // getDocInfo refuses ids above DocCount, so the count must reach the highest id stored.
    if (db.info().DocCount < id) db.info().DocCount = id;
  }

  lxtest::TempDir work;
  std::string dir;
};

TEST_F(TextDBDocumentsTest, RelativePathsAreStoredRelativeAndReadBackAbsolute) {
  TextDB db;
  ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
  const std::string plain = dir + "/docs/a.txt";
  const std::string item = dir + "/box.zip>1f|docs/r.doc";
  store(db, 1, plain);
  store(db, 2, item);

  DocInfo raw;
  ASSERT_EQ(db.getDocInfo(1, raw, false), 0);
  EXPECT_STREQ(raw.FileName, "docs/a.txt");
  // store gave the display name the same text as the file name, and the raw read gives it back
  // empty. getDocInfo takes an empty one as following the file name, which is why the absolute
  // read below has both.
  EXPECT_TRUE(raw.DisplayName.isEmpty());
  ASSERT_EQ(db.getDocInfo(2, raw, false), 0);
  // Only the outer file, box.zip, is made relative; the text from '>' on is put back unchanged.
  EXPECT_STREQ(raw.FileName, "box.zip>1f|docs/r.doc");

  DocInfo full;
  ASSERT_EQ(db.getDocInfo(1, full, true), 0);
  EXPECT_STREQ(full.FileName, plain.c_str());
  EXPECT_STREQ(full.DisplayName, plain.c_str());
  ASSERT_EQ(db.getDocInfo(2, full, true), 0);
  EXPECT_STREQ(full.FileName, item.c_str());

  EXPECT_EQ(db.getDocInfo(3, full, true), -1);  // above the document count
  // Two documents of store's default size: 10 + 10.
  EXPECT_EQ(db.getTotalDocSize(), 20u);
}

TEST_F(TextDBDocumentsTest, FolderIdsWithAndWithoutWriteAccess) {
  {
    TextDB db;
    ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
    // A name without '/' has no folder: the answer is 0 and DirCount stays as it is.
    EXPECT_EQ(db.getPathId("report.txt"), 0);
    const int32_t first = db.getPathId("/data/one/a.txt");
    const int32_t second = db.getPathId("/data/two/b.txt");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(db.getPathId("/data/one/c.txt"), first);
    EXPECT_EQ(db.getPathId("/DATA/one/c.txt"), 3);  // another folder: names are bytes
    // The outer file decides the folder, so "inner/" within the container gets no id of its own.
    EXPECT_EQ(db.getPathId("/data/one/box.zip>3|inner/x.txt"), first);
    EXPECT_EQ(db.info().DirCount, 3u);
  }
  TextDB reader;
  ASSERT_EQ(reader.openAt(dir.c_str(), TextDB::kRead, ixfFullOpen), 0);
  EXPECT_EQ(reader.info().DirCount, 3u);
  EXPECT_EQ(reader.getPathId("/data/two/z.txt"), 2);
  EXPECT_EQ(reader.getPathId("/DATA/ONE/z.txt"), -1);
  // A reader cannot add the folder: it gets -1, and DirCount must not move.
  EXPECT_EQ(reader.getPathId("/data/three/z.txt"), -1);
  EXPECT_EQ(reader.info().DirCount, 3u);
}

TEST_F(TextDBDocumentsTest, AnIndexWithoutExactNamesLowerCasesItsKeys) {
  // ExactNames is changed in the header on disk before the open, since the TextDB works by the
  // header it reads then.
  IndexInfo header;
  ASSERT_EQ(header.read((dir + "/INDEX_I.IX").c_str()), 0);
  header.ExactNames = 0;
  ASSERT_EQ(header.write((dir + "/INDEX_I.IX").c_str()), 0);
  TextDB db;
  ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
  EXPECT_FALSE(db.exactNames());
  const int32_t first = db.getPathId("/data/one/a.txt");
  EXPECT_EQ(db.getPathId("/DATA/One/c.txt"), first);
  store(db, 1, "/data/one/Report.TXT");
  DocInfo found;
  ASSERT_EQ(db.getDocInfoByName(found, "/Data/ONE/report.txt"), 0);
  EXPECT_EQ(found.DocId, 1u);
}

TEST_F(TextDBDocumentsTest, NamesThatDifferInCaseFindTheirOwnDocuments) {
  TextDB db;
  ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
  EXPECT_TRUE(db.exactNames());
  // The first two share a folder and differ in the short name; the last two share the short name
  // and differ in the folder, so only their PathId keeps the keys apart.
  const char* names[] = {"/data/Report.txt", "/data/report.txt", "/Data/report.txt"};
  for (uint32_t i = 0; i < 3; ++i) store(db, i + 1, names[i]);
  for (uint32_t i = 0; i < 3; ++i) {
    DocInfo found;
    ASSERT_EQ(db.getDocInfoByName(found, names[i]), 0) << names[i];
    EXPECT_EQ(found.DocId, i + 1) << names[i];
  }
  DocInfo none;
  EXPECT_EQ(db.getDocInfoByName(none, "/data/REPORT.TXT"), -1);
}

TEST_F(TextDBDocumentsTest, CancelledDocumentsFollowTheReadersUpdateNumber) {
  TextDB db;
  ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
  store(db, 1, dir + "/a.txt");
  DocInfo d;
  db.getDocInfo(1, d, false);
  d.CancelVer = 7;
  db.putDocInfo(1, d, false);
  // A record counts as cancelled once CancelVer <= Updates: with 7, an index at update 6 still
  // shows the document, and one at 7 or 9 hides it.
  struct Case {
    uint32_t updates;
    bool hidden;
  } cases[] = {{6, false}, {7, true}, {9, true}};
  for (const Case& c : cases) {
    db.info().Updates = c.updates;
    DocInfo r;
    // Reading by id succeeds for a cancelled record too and only sets its flag; the lookup by name
    // turns the flag into -1.
    ASSERT_EQ(db.getDocInfo(1, r, true), 0);
    EXPECT_EQ(r.isCancelled(), c.hidden) << c.updates;
    EXPECT_EQ(db.getDocInfoByName(r, (dir + "/a.txt").c_str()), c.hidden ? -1 : 0) << c.updates;
  }
  // Updates is still 9 from the last case, so the only document is left out of the sum.
  EXPECT_EQ(db.getTotalDocSize(), 0u);
}

TEST_F(TextDBDocumentsTest, RenameRetiresTheOldKeyAndMovesFolderAndDisplayName) {
  TextDB db;
  ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
  const std::string oldName = dir + "/old/a.txt";
  const std::string newName = dir + "/new/b.txt";
  store(db, 1, oldName);
  // A neighbour in the old folder, to show that the rename leaves that folder's id and the other
  // keys alone.
  store(db, 2, dir + "/old/other.txt");

  DocInfo d;
  ASSERT_EQ(db.getDocInfoByName(d, oldName.c_str()), 0);
  EXPECT_EQ(d.DocId, 1u);
  ASSERT_EQ(db.renameFile(oldName.c_str(), newName.c_str()), 0);
  // The old key now carries the retired value, which a lookup treats as absent.
  EXPECT_EQ(db.getDocInfoByName(d, oldName.c_str()), -1);
  ASSERT_EQ(db.getDocInfoByName(d, newName.c_str()), 0);
  EXPECT_EQ(d.DocId, 1u);
  EXPECT_STREQ(d.FileName, newName.c_str());
  EXPECT_STREQ(d.DisplayName, newName.c_str());
  EXPECT_STREQ(d.ShortName, "b.txt");
  EXPECT_EQ(static_cast<int32_t>(d.PathId), db.getPathId(newName.c_str()));
  // "old" was the first folder stored and has id 1; the new name's folder must have got another.
  EXPECT_NE(d.PathId, 1u);
  EXPECT_EQ(db.renameFile(oldName.c_str(), "/x/y.txt"), -1);  // not in the index any more
  ASSERT_EQ(db.getDocInfoByName(d, (dir + "/old/other.txt").c_str()), 0);
  EXPECT_EQ(d.DocId, 2u);

  CSearchResultsItem item;
  db.fillResultsItem(1, item, true);
  EXPECT_STREQ(item.record().fileName, newName.c_str());
  EXPECT_STREQ(item.record().indexPath, dir.c_str());
}

TEST_F(TextDBDocumentsTest, RenameNeedsWriteAccess) {
  {
    TextDB db;
    ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
    store(db, 1, dir + "/a.txt");
  }
  TextDB reader;
  ASSERT_EQ(reader.openAt(dir.c_str(), TextDB::kRead, ixfFullOpen), 0);
  EXPECT_EQ(reader.renameFile((dir + "/a.txt").c_str(), (dir + "/b.txt").c_str()), -1);
  DocInfo d;
  // The refused rename must not have retired the old key.
  EXPECT_EQ(reader.getDocInfoByName(d, (dir + "/a.txt").c_str()), 0);
}

}  // namespace
