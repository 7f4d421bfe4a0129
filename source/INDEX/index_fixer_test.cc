/*
 * Builds a small index in a temporary folder, changes it as an update that dies half-way would,
 * and checks what the next opener finds. SetUp provides two documents and a 25-byte reference
 * file; interruptedUpdate then leaves an update record behind and alters the files after it was
 * taken. Openers going through TextDB, or an IndexFixer called directly, must then find the
 * recorded state restored or the index refused.
 */
#include "INDEX/index_fixer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "INDEX/doc_info.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "IO/key_file.h"
#include "IO/vlr_file.h"
#include "OBJECTS/os_util.h"
#include "tests/support/temp_dir.h"

namespace {

// A file that cannot be opened reads as an empty string, so the tests look for a missing file with
// fileSize instead.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ASSERT_NE leaves only this helper, so the caller goes on after a failed open. Binary mode keeps
// "\r\n" as two bytes, on which the expected length of 25 relies.
void writeFileAt(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

constexpr uint32_t kWriter = TextDB::kRead | TextDB::kWrite;

class IndexFixerTest : public ::testing::Test {
 protected:
  // An index of two documents, header update number 1.
  void SetUp() override {
    IndexInfo h;
    h.initNew("Fix Index", "tester");
    h.DocCount = 2;
    h.Updates = 1;
    ASSERT_EQ(h.write(dir.file("INDEX_I.IX").c_str()), 0);
    KeyFile k;
    ASSERT_EQ(k.create(dir.file("INDEX_K.IX").c_str(), 512), 0);
    k.close();
    // 23 characters and "\r\n" make 25 bytes, the refsLength that the record must show and the
    // length fixRefs cuts back to.
    writeFileAt(dir.file("INDEX_R.IX"), "Lexhound Index File (R)\r\n");
    writeFileAt(dir.file("INDEX_N.IX"), "");
    writeFileAt(dir.file("INDEX_U.IX"), "");
    vlrFile d;
    ASSERT_EQ(d.openFile(dir.file("INDEX_D.IX").c_str(), 7 | 32, true), 0);
    DocInfo empty;
    empty.defineFields(d);
    // This empty record precedes the documents, so two documents make three records; fixDocs
    // counts the same way with docCount + 1.
    ASSERT_EQ(empty.write(d), 0);
    for (uint32_t id = 1; id <= 2; ++id) addDoc(d, id, 0);
    d.close();
  }

  static void addDoc(vlrFile& d, uint32_t id, uint32_t cancelVer) {
    DocInfo doc;
    doc.DocId = id;
    doc.FileName.assign(("/docs/f" + std::to_string(id) + ".txt").c_str());
    doc.CancelVer = cancelVer;
    ASSERT_EQ(doc.write(d), 0);
  }

  int32_t recordCount() {
    vlrFile d;
    if (d.openFile(dir.file("INDEX_D.IX").c_str(), 1, true) != 0) return -1;
    return d.getRecordCount();
  }

  uint32_t cancelVerOf(int32_t id) {
    vlrFile d;
    d.openFile(dir.file("INDEX_D.IX").c_str(), 1, true);
    DocInfo doc;
    doc.read(d, id);
    return doc.CancelVer;
  }

  // An update that stores document 3, cancels document 1, appends to the
  // reference file and then dies without releasing its record.
  void interruptedUpdate(uint32_t flags) {
    TextDB db;
    ASSERT_EQ(db.openAt(dir.path().c_str(), kWriter, ixfFullOpen), 0) << db.lockHolderText();
    // Never released, so keep stays 1 and the destructor leaves INDEX_X.IX on disk, as a dead
    // process would. It has to be written before the changes below, since it holds the length and
    // counts to return to.
    IndexUpdateRecord record(db, flags);
    recordedUpdates = static_cast<int32_t>(db.info().Updates);
    db.close(ixfAllFiles);
    ASSERT_EQ(readFile(dir.file("INDEX_X.IX")).rfind("Lexhound Index FInfo 25 ", 0), 0u);
    {
      vlrFile d;
      ASSERT_EQ(d.openFile(dir.file("INDEX_D.IX").c_str(), 3, true), 0);
      addDoc(d, 3, 0);
      DocInfo old;
      ASSERT_EQ(old.read(d, 1), 0);
      old.CancelVer = 9;
      old.DocId = 1;
      ASSERT_EQ(old.write(d), 0);
    }
    // Id 1 with count 0 makes fixDocs run from 1 - 0 to 1, so only document 1 is made valid again.
    writeFileAt(dir.file("CNCL.TMP"), "1 0 /docs/f1.txt\n");
    FILE* r = fopen(dir.file("INDEX_R.IX").c_str(), "ab");
    fputs("new reference data", r);
    fclose(r);
    IndexInfo h;
    ASSERT_EQ(h.read(dir.file("INDEX_I.IX").c_str()), 0);
    h.DocCount = 3;
    h.Updates = 7;
    ASSERT_EQ(h.write(dir.file("INDEX_I.IX").c_str()), 0);
  }

  lxtest::TempDir dir;
  int32_t recordedUpdates = 0;
};

TEST_F(IndexFixerTest, RecordFormatAndRelease) {
  TextDB db;
  ASSERT_EQ(db.openAt(dir.path().c_str(), kWriter, ixfFullOpen), 0);
  {
    IndexUpdateRecord record(db, 3);
    const std::string expected = "Lexhound Index FInfo 25 " + std::to_string(db.info().Updates) + " " +
                                 std::to_string(db.info().KeyFileVersion) + " 2 3\n";
    EXPECT_EQ(readFile(dir.file("INDEX_X.IX")), expected);
    // Its keep is 1 by default, so its destructor does not delete the file, which still belongs to
    // record.
    IndexUpdateRecord back;
    ASSERT_EQ(back.read(dir.file("INDEX_X.IX").c_str()), 0);
    EXPECT_EQ(back.refsLength, 25);
    EXPECT_EQ(back.docCount, 2);
    EXPECT_EQ(back.flags, 3u);
    record.release();
  }
  EXPECT_LT(fileSize(dir.file("INDEX_X.IX").c_str()), 0);  // deleted with the object

  struct Case {
    const char* text;
    int result;
    int32_t docCount;
    uint32_t flags;
  };
  // strtol skips white space of any kind, so the first text gives 10, 2, 3, 4 and flags 1. In the
  // second it finds no digits after the 2 and returns 0 for each remaining field. Without the
  // signature, read returns before it sets a field, and docCount stays -1.
  const Case cases[] = {
      {"Lexhound Index FInfo\t10\r\n2 3 4 1\n", 0, 4, 1},
      {"Lexhound Index FInfo 10 2", 0, 0, 0},  // missing numbers read as 0
      {"++++++++++++ Index FInfo 10 2 3 4 1\n", -1, -1, 0},
      {"", -1, -1, 0},
  };
  for (const Case& c : cases) {
    writeFileAt(dir.file("R.IX"), c.text);
    IndexUpdateRecord r;
    EXPECT_EQ(r.read(dir.file("R.IX").c_str()), c.result) << c.text;
    EXPECT_EQ(r.docCount, c.docCount) << c.text;
    EXPECT_EQ(r.flags, c.flags) << c.text;
  }
  IndexUpdateRecord missing;
  EXPECT_EQ(missing.read(dir.file("none.IX").c_str()), -1);
}

TEST_F(IndexFixerTest, InterruptedUpdateIsRepairedAtTheNextWriterLock) {
  interruptedUpdate(0);
  EXPECT_EQ(recordCount(), 4);
  EXPECT_EQ(cancelVerOf(1), 9u);
  {
    // Has to come before the writer, whose lock repairs the index and removes the record.
    TextDB reader;  // flag 0: readers see the index as it was
    EXPECT_EQ(reader.openAt(dir.path().c_str(), TextDB::kRead, ixfInfo), 0);
  }
  {
    TextDB writer;
    ASSERT_EQ(writer.openAt(dir.path().c_str(), kWriter, ixfInfo), 0) << writer.lockHolderText();
    EXPECT_EQ(writer.info().DocCount, 2u);
  }
  EXPECT_EQ(readFile(dir.file("INDEX_R.IX")), "Lexhound Index File (R)\r\n");
  // Four records are more than docCount + 1 = 3, so fixDocs cut the file behind record 2.
  EXPECT_EQ(recordCount(), 3);
  EXPECT_EQ(cancelVerOf(1), 0u);
  EXPECT_LT(fileSize(dir.file("INDEX_X.IX").c_str()), 0);
  EXPECT_NE(readFile(dir.file("History.ix")).find("Restored Index"), std::string::npos);
}

TEST_F(IndexFixerTest, DamagedIndexKeepsItsRecordAndRefusesWriters) {
  interruptedUpdate(IndexUpdateRecord::kNotReadable);  // rewritten in place
  {
    TextDB reader;
    EXPECT_EQ(reader.openAt(dir.path().c_str(), TextDB::kRead, ixfInfo), -1);
    EXPECT_STREQ(reader.lockHolderText(), "(Indexing was interrupted.  Index is unusable.)");
  }
  // The second attempt shows that a failed repair does not clear the way for the next writer.
  for (int attempt = 0; attempt < 2; ++attempt) {
    TextDB writer;
    EXPECT_EQ(writer.openAt(dir.path().c_str(), kWriter, ixfInfo), -1);
    EXPECT_STREQ(writer.lockHolderText(), "(Indexing was interrupted.  Index is unusable.)");
    EXPECT_GT(fileSize(dir.file("INDEX_X.IX").c_str()), 0);  // the evidence stays
  }

  // A record with update number 0 marks the index damaged too.
  writeFileAt(dir.file("INDEX_X.IX"), "Lexhound Index FInfo 25 0 0 2 0\n");
  // The flags are 0 now, so the damage comes from the update number alone: open requires at least
  // 1.
  IndexFixer fixer;
  EXPECT_EQ(fixer.fix(dir.path().c_str()), -1);
  EXPECT_TRUE(fixer.isDamaged());
}

TEST_F(IndexFixerTest, UnreadableRecordIsAFailedRepair) {
  IndexFixer fixer;
  // SetUp writes no update record, so open fails and fix returns before it touches a file.
  EXPECT_EQ(fixer.open(dir.path().c_str()), -1);
  EXPECT_EQ(fixer.fix(dir.path().c_str()), -1);
  writeFileAt(dir.file("INDEX_X.IX"), "++++++++++++ 25 1 0 2 0\n");
  EXPECT_EQ(fixer.fix(dir.path().c_str()), -1);
  TextDB writer;  // the lock itself ignores a record it cannot read
  EXPECT_EQ(writer.openAt(dir.path().c_str(), kWriter, ixfInfo), 0);
}

}  // namespace
