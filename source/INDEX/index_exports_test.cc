/*
 * Calls the exported index functions on a small index that is built afresh for each test in a
 * temporary directory. The document records are put in directly through TextDB, so the named text
 * files themselves are not created. Each test then works through handles, and the expected ids,
 * sizes and word counts follow from the loop in the fixture.
 */
#include "API/lxh_index_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "INDEX/doc_info.h"
#include "INDEX/index_library.h"
#include "INDEX/index_maker.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "OBJECTS/engine_dirs.h"
#include "support/temp_dir.h"

namespace {

// Stands in for the index sleep, so code that waits through it goes on at once.
void noWait(int32_t) {}

// An index with documents 1 (a.txt), 2 (b.txt, cancelled) and 3 (c.txt).
class IndexExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::setIndexSleep(&noWait);
    lx::setPrivateDirectory(work.path().c_str());
    lx::indexLibrary().clear();
    dir = work.file("ix");
    IndexMaker maker(nullptr);
    maker.addToLibrary = 0;
    maker.relativePaths = 0;
    ASSERT_EQ(maker.make(dir.c_str(), "Exports", false), 0);
    // This database goes out of scope at the end of SetUp; it has to let go of the index there,
    // since tests open it exclusively later.
    TextDB db;
    ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
    const char* names[] = {"a.txt", "b.txt", "c.txt"};
    for (uint32_t id = 1; id <= 3; ++id) {
      DocInfo d;
      d.FileName = (docs() + "/" + names[id - 1]).c_str();
      d.ShortName = names[id - 1];
      d.Title = "Title";
      // Sizes and word counts grow with the id, so a mixed-up record shows: document 3 has 300 and
      // 30.
      d.FileSize = 100 * id;
      d.WordCount = 10 * id;
      d.PathId = static_cast<uint32_t>(db.getPathId(d.FileName));
      d.UserFields.add("Author");
      d.UserFields.add("Kim");
      // The cancelled document still gets its record and its name added below, so lookups by id
      // and by name both have something to refuse.
      if (id == 2) d.CancelVer = db.info().Updates;
      ASSERT_EQ(db.putDocInfo(id, d, true), 0);
      ASSERT_EQ(db.addDocName(d), 0);
    }
    // The count is set by hand because the records bypass normal indexing; it makes 4 the first id
    // out of range.
    db.info().DocCount = 3;
  }
  // Undoes the two settings SetUp made outside the fixture, so they do not reach later tests.
  void TearDown() override {
    lx::setPrivateDirectory(nullptr);
    lx::setIndexSleep(nullptr);
  }
  std::string docs() const { return work.path() + "/docs"; }

  lxtest::TempDir work;
  std::string dir;
};

TEST_F(IndexExportsTest, LookupsByIdFillTheRecordAndRefuseCancelledAndUnknownIds) {
  void* h = IndexOpen(dir.c_str(), kIndexOpenRead);
  ASSERT_NE(h, nullptr);
  lxhSearchNotificationItem item;
  ASSERT_EQ(IndexGetDocInfo(h, 3, &item), 0);
  // The unary plus passes a copy of the value, where EXPECT_EQ would otherwise bind a reference to
  // the record's member.
  EXPECT_EQ(+item.docId, 3);
  EXPECT_STREQ(item.fileName, (docs() + "/c.txt").c_str());
  EXPECT_STREQ(item.displayName, "");
  EXPECT_STREQ(item.title, "Title");
  EXPECT_EQ(+item.size, 300);
  EXPECT_EQ(+item.wordCount, 30);
  EXPECT_EQ(+item.hitCount, 0);
  EXPECT_STREQ(item.userFields, "Author");
  // The name and value lie behind each other with a NUL between them: "Author" takes 6 characters
  // plus the NUL, so "Kim" starts at offset 7.
  EXPECT_STREQ(item.userFields + 7, "Kim");

  EXPECT_EQ(IndexGetDocInfo(h, 2, &item), -1);  // cancelled
  EXPECT_EQ(IndexGetDocInfo(h, 4, &item), -1);  // above the document count
  EXPECT_EQ(IndexGetDocInfo(h, 0xFFFFFFFFu, &item), -1);
  ASSERT_EQ(IndexGetDocInfo(h, 0, &item), 0);  // the empty record of creation
  EXPECT_STREQ(item.fileName, "");
  IndexClose(h);
}

TEST_F(IndexExportsTest, LookupByNameLeavesTheRecordAloneWhenAbsent) {
  void* h = IndexOpen(dir.c_str(), kIndexOpenRead);
  ASSERT_NE(h, nullptr);
  lxhSearchNotificationItem item;
  ASSERT_EQ(IndexGetDocInfoByName(h, (docs() + "/a.txt").c_str(), &item), 0);
  EXPECT_EQ(+item.docId, 1);
  // 77 is a marker that no document has; it must survive both failed lookups.
  item.docId = 77;
  EXPECT_EQ(IndexGetDocInfoByName(h, (docs() + "/none.txt").c_str(), &item), -1);
  EXPECT_EQ(IndexGetDocInfoByName(h, (docs() + "/b.txt").c_str(), &item), -1);  // cancelled
  EXPECT_EQ(+item.docId, 77);
  IndexClose(h);
}

TEST_F(IndexExportsTest, AccessFlags) {
  void* reader = IndexOpen(dir.c_str(), kIndexOpenRead);
  ASSERT_NE(reader, nullptr);
  // The handle was opened without write access, so the rename has to fail.
  EXPECT_EQ(IndexRenameDoc(reader, (docs() + "/a.txt").c_str(), (docs() + "/z.txt").c_str()), -1);
  // An exclusive writer is kept out while a reader has the index open.
  EXPECT_EQ(IndexOpen(dir.c_str(), kIndexOpenRead | kIndexOpenWrite | kIndexOpenExclusive), nullptr);
  // The document-only open reads records by id without the key file.
  void* docsOnly = IndexOpenDocInfo(dir.c_str(), kIndexOpenRead);
  ASSERT_NE(docsOnly, nullptr);
  lxhSearchNotificationItem item;
  EXPECT_EQ(IndexGetDocInfo(docsOnly, 1, &item), 0);
  IndexClose(docsOnly);
  // Both shared handles must be closed before the exclusive open below can succeed.
  IndexClose(reader);
  void* writer = IndexOpen(dir.c_str(), kIndexOpenRead | kIndexOpenWrite | kIndexOpenExclusive);
  ASSERT_NE(writer, nullptr);
  IndexClose(writer);
  EXPECT_EQ(IndexOpen(work.file("absent").c_str(), kIndexOpenRead), nullptr);
}

TEST_F(IndexExportsTest, ClosedAndForeignHandlesAreRefused) {
  void* h = IndexOpen(dir.c_str(), kIndexOpenRead);
  ASSERT_NE(h, nullptr);
  IndexClose(h);
  lxhSearchNotificationItem item;
  // The stale handle is passed on purpose: each call has to refuse it instead of using the deleted
  // database.
  EXPECT_EQ(IndexGetDocInfo(h, 1, &item), -1);
  EXPECT_EQ(IndexRenameDoc(h, "a", "b"), -1);
  IndexClose(h);  // only logged
  // Zeroed memory that can be read but holds no TextDB, so the refusal must come from the handle
  // check and not from a null test.
  int32_t notAHandle[64] = {};
  EXPECT_EQ(IndexGetDocInfo(notAHandle, 1, &item), -1);
  EXPECT_EQ(IndexGetDocInfoByName(nullptr, "x", &item), -1);
  IndexClose(notAHandle);
}

TEST_F(IndexExportsTest, RenameDocsReportsEachRow) {
  const std::string a = docs() + "/a.txt", a2 = docs() + "/moved/a2.txt";
  const std::string c = docs() + "/c.txt", c2 = docs() + "/c2.txt";
  const std::string unknown = docs() + "/unknown.txt";
  // Results start at -1, so both 0 and 1 prove that the row was written. The unknown name sits in
  // the middle to show that a failure does not stop the rows after it.
  RenameDocsEntry table[] = {
      {a.c_str(), a2.c_str(), -1},
      {unknown.c_str(), "/x.txt", -1},
      {c.c_str(), c2.c_str(), -1},
  };
  EXPECT_EQ(RenameDocs(dir.c_str(), table, 3), 2);
  EXPECT_EQ(table[0].result, 1);
  EXPECT_EQ(table[1].result, 0);
  EXPECT_EQ(table[2].result, 1);

  // A fresh open shows that the renames were stored, and the ids 1 and 3 show that a rename keeps
  // the document's number.
  void* h = IndexOpen(dir.c_str(), kIndexOpenRead);
  ASSERT_NE(h, nullptr);
  lxhSearchNotificationItem item;
  ASSERT_EQ(IndexGetDocInfoByName(h, a2.c_str(), &item), 0);
  EXPECT_EQ(+item.docId, 1);
  EXPECT_EQ(IndexGetDocInfoByName(h, a.c_str(), &item), -1);
  ASSERT_EQ(IndexGetDocInfoByName(h, c2.c_str(), &item), 0);
  EXPECT_EQ(+item.docId, 3);
  IndexClose(h);
  EXPECT_EQ(RenameDocs(work.file("absent").c_str(), table, 3), -1);
}

}  // namespace
