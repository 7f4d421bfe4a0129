/*
 * Checks the life of an open index: file names and sizes, locking between readers and writers,
 * key-file copies of shared updates, parking, alphabet and options files, interrupted updates and
 * size limits. The fixture writes a small index by hand, so that a test can choose header values
 * and put files in states that an update or a killed process would leave. Many tests depend on
 * block ends: a TextDB closes when it is destroyed, and only then is a writer's header on disk and
 * its lock free for the next open. Lock pauses are recorded instead of waited for, which lets
 * tests count attempts.
 */
#include "INDEX/text_db.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "API/lxh_index_info.h"
#include "INDEX/index_fixer.h"
#include "IO/file.h"
#include "IO/open_mode.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/option_globals.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/text_utils.h"
#include "tests/support/captured_messages.h"
#include "tests/support/failing_os_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Replaces the whole file. A failed ASSERT here leaves only this function; the calling test goes
// on.
void writeFileAt(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// At namespace scope because the sleep hook is a plain function pointer and cannot carry a fixture
// with it.
std::vector<int32_t> gSleeps;  // pauses asked for, in milliseconds
void recordSleep(int32_t ms) { gSleeps.push_back(ms); }

// A read-only open gets the shared bit added, so kReader shows up as kRead | kShared in access().
// For a writer the bit must be asked for, and it decides between locking readers out and working
// beside them.
constexpr uint32_t kReader = TextDB::kRead;
constexpr uint32_t kWriter = TextDB::kRead | TextDB::kWrite | TextDB::kCreate;
constexpr uint32_t kSharedWriter = kWriter | TextDB::kShared;

// Gives each test its own folder with a small complete index: 5 documents, one word and two noise
// words. The tests rely on these numbers.
class TextDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSleeps.clear();
    lx::setIndexSleep(&recordSleep);
    makeIndex(dir_.path());
  }
  void TearDown() override { lx::setIndexSleep(nullptr); }

  // The files an index directory has after creation.
  static void makeIndex(const std::string& dir, int16_t version = IndexInfo::kVersion) {
    IndexInfo h;
    h.initNew("Test Index", "tester");
    h.Version = version;
    // Must agree with the records appended to INDEX_D.IX below: a count that does not fit the
    // document file is reported as damage on opening.
    h.DocCount = 5;
    // Stays 0 although the key file gets one word. The key file takes its count from the header,
    // so a writer that adds one more word leaves 1 and not 2, as WriteLockRaisesUpdates checks.
    h.WordCount = 0;
    ASSERT_EQ(h.write((dir + "/INDEX_I.IX").c_str()), 0);
    KeyFile k;
    ASSERT_EQ(k.create((dir + "/INDEX_K.IX").c_str(), 512), 0);
    k.add(kkWord, "hello", 25);
    k.close();
    // 25 bytes with the line end; the noise file has 10. FileSizes counts on both lengths.
    writeFileAt(dir + "/INDEX_R.IX", "Lexhound Index File (R)\r\n");
    writeFileAt(dir + "/INDEX_N.IX", "the\r\nand\r\n");
    // The lock is taken on this file, so it must exist even though it is empty.
    writeFileAt(dir + "/INDEX_U.IX", "");
    // Record 0 and one for each of the 5 documents.
    vlrFile d;
    ASSERT_EQ(d.openFile((dir + "/INDEX_D.IX").c_str(), 7, true), 0);
    for (int32_t n = 0; n <= 5; ++n) {
      d.clearRecord();
      // Each record holds its own number, so a test can tell that the record it read is the one it
      // asked for.
      d.setLong(0, n);
      d.appendRecord(n);
    }
    d.close();
  }
  std::unique_ptr<IndexInfo> readHeader() {
    // Reads the file on disk and not the copy in an open TextDB, so it shows what has really been
    // written by a close.
    auto h = std::make_unique<IndexInfo>();
    h->read(dir_.file("INDEX_I.IX").c_str());
    return h;
  }

  lxtest::TempDir dir_;
};

TEST_F(TextDBTest, ComponentFileNames) {
  struct Case {
    uint32_t bit;
    const char* name;
  };
  const Case cases[] = {
      {16, "INDEX_K.IX"},      {32, "INDEX_R.IX"},        {64, "INDEX_I.IX"},        {128, "INDEX_D.IX"},
      {256, "INDEX_U.IX"},     {512, "INDEX_X.IX"},       {1024, "INDEX_DI.IX"},     {2048, "INDEX_N.IX"},
      {4096, "INDEX_L.IX"},    {8192, "INDEX_S.IX"},      {16384, "INDEX_T.IX"},     {32768, "INDEX_O.IX"},
      {0x10000, "INDEX_A.IX"}, {0x20000, "INDEX_P.IX"},   {0x40000, "INDEX_M.IX"},   {0x80000, "INDEX_F.IX"},
      {0x100000, "CNCL.TMP"},  {0x200000, "MERGETMP.IX"}, {0x400000, "TOINDEX.TMP"}, {0x800000, "FILELIST.TMP"},
  };
  XString name;
  for (const Case& c : cases) {
    TextDB::makeFileName("/ix", c.bit, name);
    EXPECT_EQ(std::string(name.text()), std::string("/ix/") + c.name) << c.bit;
    // A directory that already ends in '/' must not get a second one.
    TextDB::makeFileName("/ix/", c.bit, name);
    EXPECT_EQ(std::string(name.text()), std::string("/ix/") + c.name) << c.bit;
  }
  struct KeyCase {
    uint32_t version;
    const char* name;
  };
  const KeyCase keys[] = {{0, "/ix/INDEX_K.IX"}, {1, "/ix/IXK1.IX"}, {42, "/ix/IXK42.IX"}};
  for (const KeyCase& k : keys) {
    TextDB::makeKeyFileName("/ix", k.version, name);
    EXPECT_STREQ(name.text(), k.name);
  }
  lxtest::CapturedMessages messages;
  // 48 is 16 + 32, two file bits at once, so it names no single file.
  TextDB::makeFileName("/ix", 48, name);
  EXPECT_TRUE(messages.contains("ERROR Illegal index file type: 48"));
}

TEST_F(TextDBTest, FileSizes) {
  const int32_t refs = TextDB::fileSize(dir_.path().c_str(), ixfRefs);
  EXPECT_EQ(refs, 25);
  EXPECT_EQ(TextDB::fileSize(dir_.path().c_str(), ixfFilters), 0);
  const int32_t all = TextDB::sumFileSizes(dir_.path().c_str(), ixfAllFiles);
  const int32_t some = TextDB::sumFileSizes(dir_.path().c_str(), ixfRefs | ixfNoise);
  // 25 bytes of INDEX_R.IX and 10 of INDEX_N.IX.
  EXPECT_EQ(some, 25 + 10);
  EXPECT_GT(all, some + 863);
}

TEST_F(TextDBTest, OpenReadsHeaderAndFiles) {
  TextDB db;
  ASSERT_EQ(db.openAt(dir_.path().c_str(), kReader, ixfFullOpen), 0) << db.lockHolderText();
  EXPECT_EQ(db.openFiles(), ixfFullOpen);
  EXPECT_EQ(db.access(), kReader | TextDB::kShared);
  EXPECT_STREQ(db.info().Name, "Test Index");
  // No options file names a document root here, so the index directory itself serves as one.
  EXPECT_STREQ(db.docRoot(), dir_.path().c_str());
  EXPECT_TRUE(db.noiseList().isNoise("the"));
  EXPECT_EQ(db.keyFile().find(kkWord, "hello"), 0);
  // No document key was ever added: the 5 comes from the header's DocCount.
  EXPECT_EQ(db.keyFile().getKeyCount(kkDocName), 5);
  EXPECT_EQ(TextDB::safeCast(&db), &db);
  EXPECT_GT(db.refs().file()->keptBlocks(), 0);  // a reader keeps the lists' blocks
  EXPECT_EQ(db.close(ixfAllFiles), ixfFullOpen);
  EXPECT_EQ(db.openFiles(), 0u);
  EXPECT_EQ(readHeader()->Updates, 1u);  // readers never raise it

  TextDB none;
  EXPECT_EQ(none.openAt(dir_.file("nothing").c_str(), kReader, ixfFullOpen), -1);
  EXPECT_STREQ(none.lockHolderText(), "Index not found");
}

// Reads counted through the system calls while the index in dir opens.
int readsOfOpen(TextDB& db, const std::string& dir) {
  // Lives only as long as this call, so reads made later through db are not counted. The index
  // stays open for the caller.
  lxtest::FailingOsFileCalls calls;
  EXPECT_EQ(db.openAt(dir.c_str(), kReader, ixfFullOpen), 0) << db.lockHolderText();
  return calls.reads;
}

TEST_F(TextDBTest, AParkedIndexHoldsNothingAndIsTakenUpWhileUnchanged) {
  TextDB fresh;
  const int freshReads = readsOfOpen(fresh, dir_.path());
  // Closed before the checks below, since its share locks would make the files look in use while
  // db is parked.
  fresh.close(ixfAllFiles);

  TextDB db;
  readsOfOpen(db, dir_.path());
  const int32_t handles = File::openFileCount();
  ASSERT_EQ(db.park(), 0);
  EXPECT_TRUE(db.isParked());
  // Fewer but not none: the lock is let go of, while the component files keep their handles.
  EXPECT_LT(File::openFileCount(), handles);
  for (const char* name : {"INDEX_D.IX", "INDEX_K.IX", "INDEX_R.IX", "INDEX_U.IX"})
    EXPECT_FALSE(lx::fileInUse(dir_.file(name).c_str())) << name;
  EXPECT_EQ(TextDB::isLocked(dir_.path().c_str()), 0);
  EXPECT_EQ(db.park(), -1);  // once

  const int takenUpReads = readsOfOpen(db, dir_.path());
  EXPECT_FALSE(db.isParked());
  // Taking up reads only the stamp again, where a fresh open reads the files themselves.
  EXPECT_LT(takenUpReads, freshReads);
  EXPECT_EQ(db.openFiles(), ixfFullOpen);
  // The kept handles are used again. A larger number would mean that files were opened a second
  // time beside them.
  EXPECT_EQ(File::openFileCount(), handles);
  EXPECT_EQ(db.keyFile().find(kkWord, "hello"), 0);
  EXPECT_EQ(db.keyFile().getValue(), 25u);
  EXPECT_TRUE(db.noiseList().isNoise("the"));
  EXPECT_EQ(db.info().DocCount, 5u);
  EXPECT_EQ(TextDB::isLocked(dir_.path().c_str()), 1);
}

// An open of some files takes up only those; the others stay parked, held
// by nothing, until an open asks for them, and one that changed meanwhile
// is opened afresh.
TEST_F(TextDBTest, AParkedIndexTakesUpOnlyTheFilesAskedFor) {
  const std::string dir = dir_.path();
  auto inUse = [&](const char* name) { return lx::fileInUse(dir_.file(name).c_str()); };
  TextDB db;
  readsOfOpen(db, dir);
  ASSERT_EQ(db.park(), 0);

  ASSERT_EQ(db.openAt(dir.c_str(), kReader, ixfDocOnly), 0) << db.lockHolderText();
  // False as soon as one open has taken up anything, although the key and reference files are
  // still parked; those are tracked by their own bits.
  EXPECT_FALSE(db.isParked());
  EXPECT_TRUE(inUse("INDEX_D.IX"));
  EXPECT_TRUE(inUse("INDEX_U.IX"));
  EXPECT_FALSE(inUse("INDEX_K.IX"));
  EXPECT_FALSE(inUse("INDEX_R.IX"));
  ASSERT_EQ(db.docFile().readRecord(3), 0);
  EXPECT_EQ(db.docFile().getLong(0), 3);
  // Parks a mix: the document file is let go of again, while the key and reference files were
  // never taken up in between.
  ASSERT_EQ(db.park(), 0);
  for (const char* name : {"INDEX_D.IX", "INDEX_K.IX", "INDEX_R.IX", "INDEX_U.IX"})
    EXPECT_FALSE(inUse(name)) << name;

  // Other key and reference files under the same header while parked.
  KeyFile other;
  // Built under another name and renamed over the old one, so the parked handle still leads to the
  // old file and the name to the new one. The header is untouched and the stamp therefore equal;
  // only the check of each file can notice the change.
  ASSERT_EQ(other.create((dir + "/INDEX_K.NEW").c_str(), 512), 0);
  other.add(kkWord, "other", 9);
  other.close();
  ASSERT_EQ(std::rename((dir + "/INDEX_K.NEW").c_str(), (dir + "/INDEX_K.IX").c_str()), 0);
  const std::string refs = "Lexhound Index File (R)\r\nother lists";
  writeFileAt(dir + "/INDEX_R.NEW", refs);
  ASSERT_EQ(std::rename((dir + "/INDEX_R.NEW").c_str(), (dir + "/INDEX_R.IX").c_str()), 0);

  ASSERT_EQ(db.openAt(dir.c_str(), kReader, ixfFullOpen), 0) << db.lockHolderText();
  EXPECT_EQ(db.openFiles(), ixfFullOpen);
  for (const char* name : {"INDEX_D.IX", "INDEX_K.IX", "INDEX_R.IX", "INDEX_U.IX"})
    EXPECT_TRUE(inUse(name)) << name;
  EXPECT_EQ(db.keyFile().find(kkWord, "other"), 0);
  EXPECT_EQ(db.keyFile().getValue(), 9u);
  // "hello" was in the replaced file only. Finding it would mean that the old handle was taken up
  // again.
  EXPECT_NE(db.keyFile().find(kkWord, "hello"), 0);
  std::string read(refs.size(), '\0');
  ASSERT_EQ(db.refs().seek(0), 0);
  EXPECT_EQ(db.refs().read(read.data(), static_cast<int32_t>(read.size())), static_cast<int32_t>(read.size()));
  EXPECT_EQ(read, refs);
  // The document file did not change and must still work beside the two opened afresh.
  ASSERT_EQ(db.docFile().readRecord(5), 0);
  EXPECT_EQ(db.docFile().getLong(0), 5);
}

// What changes while an index is parked is seen by the next open, as an
// index opened afresh sees it.
TEST_F(TextDBTest, AParkedIndexSeesEveryChange) {
  // One change made to a parked index. The parked index is then compared with one opened afresh,
  // so a case needs no expected numbers; word may be null when the change adds no key.
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> change;
    const char* word;  // found after the change
  };
  const Case cases[] = {
      {"an update",
       [](const std::string& dir) {
         TextDB writer;
         ASSERT_EQ(writer.openAt(dir.c_str(), kWriter, ixfFullOpen), 0);
         // The writer closes at the end of the lambda, which puts the raised Updates into the
         // header and so changes the stamp.
         writer.keyFile().add(kkWord, "world", 40);
       },
       "world"},
      {"the index made again",
       [](const std::string& dir) {
         // The names are collected first, so that nothing is removed while the directory is still
         // being walked.
         std::vector<std::string> files;
         for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().string());
         for (const std::string& f : files) std::remove(f.c_str());
         makeIndex(dir);
         KeyFile k;
         ASSERT_EQ(k.open((dir + "/INDEX_K.IX").c_str(), kOpenRead | kOpenWrite), 0);
         // A word the first index never had: a parked index that went on with its old files would
         // fail to find it.
         k.add(kkWord, "again", 7);
       },
       "again"},
      {"the noise words", [](const std::string& dir) { writeFileAt(dir + "/INDEX_N.IX", "hello\r\n"); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lxtest::TempDir dir;
    makeIndex(dir.path());
    TextDB db;
    readsOfOpen(db, dir.path());
    ASSERT_EQ(db.park(), 0);
    c.change(dir.path());
    // Opened before db is taken up again. Both are readers, so their locks do not get in each
    // other's way.
    TextDB fresh;
    readsOfOpen(fresh, dir.path());
    readsOfOpen(db, dir.path());
    EXPECT_EQ(db.info().Updates, fresh.info().Updates);
    EXPECT_EQ(db.keyFile().getKeyCount(kkWord), fresh.keyFile().getKeyCount(kkWord));
    if (c.word != nullptr) {
      EXPECT_EQ(db.keyFile().find(kkWord, c.word), 0);
    }
    // The noise case is the one that turns these two round: "hello" becomes a noise word and "the"
    // stops being one.
    EXPECT_EQ(db.noiseList().isNoise("hello"), fresh.noiseList().isNoise("hello"));
    EXPECT_EQ(db.noiseList().isNoise("the"), fresh.noiseList().isNoise("the"));
  }
}

TEST_F(TextDBTest, OnlyAReaderWithoutDamageIsParked) {
  TextDB closed;
  EXPECT_EQ(closed.park(), -1);
  {
    TextDB writer;
    ASSERT_EQ(writer.openAt(dir_.path().c_str(), kWriter, ixfFullOpen), 0);
    // Letting go of a writer's lock would let others in during its update, so park must refuse and
    // leave the files open.
    EXPECT_EQ(writer.park(), -1);
    EXPECT_EQ(writer.openFiles(), ixfFullOpen);  // nothing let go
  }
  TextDB damaged;
  readsOfOpen(damaged, dir_.path());
  damaged.markDamaged();
  EXPECT_EQ(damaged.park(), -1);

  // A parked reader opened for writing is opened afresh.
  TextDB db;
  readsOfOpen(db, dir_.path());
  ASSERT_EQ(db.park(), 0);
  // This reader still holds its share lock, and a plain writer is refused at once beside any
  // reader. The parked db holds nothing and needs no closing.
  damaged.close(ixfAllFiles);
  ASSERT_EQ(db.openAt(dir_.path().c_str(), kWriter, ixfFullOpen), 0) << db.lockHolderText();
  EXPECT_FALSE(db.isParked());
  // Works only if the key file was really opened again for writing and not taken up on its
  // read-only handle.
  db.keyFile().add(kkWord, "written", 3);
  db.close(ixfAllFiles);
  TextDB reader;
  readsOfOpen(reader, dir_.path());
  EXPECT_EQ(reader.keyFile().find(kkWord, "written"), 0);
}

TEST_F(TextDBTest, SetBelowSixteenFailsWithoutLock) {
  lxtest::CapturedMessages messages;
  TextDB db;
  // The component files start at bit 16, so a set of 8 asks for none of them.
  EXPECT_EQ(db.openAt(dir_.path().c_str(), kReader, 8), -1);
  EXPECT_TRUE(messages.contains("ERROR TextDB::open(flags < 16)"));
  TextDB writer;
  // A plain writer needs the index to itself, so its success proves that the failed open left no
  // lock behind.
  EXPECT_EQ(writer.openAt(dir_.path().c_str(), kWriter, ixfInfo), 0);  // nothing held
}

TEST_F(TextDBTest, WriteLockRaisesUpdates) {
  // The lock names the user the options give (whatever an earlier start of
  // the engine in this process left there).
  struct Restore {
    // Copied when the object is made and put back by its destructor, so the options are restored
    // even when an ASSERT leaves the test early.
    lx::OptionGlobals saved = lx::optionGlobals();
    ~Restore() { lx::optionGlobals() = saved; }
  } restore;
  copyString(lx::optionGlobals().userName, "lock tester", sizeof lx::optionGlobals().userName);
  {
    TextDB db;
    ASSERT_EQ(db.openAt(dir_.path().c_str(), kWriter, ixfFullOpen), 0);
    // The new header has 1; taking the write lock raises it to 2.
    EXPECT_EQ(db.info().Updates, 2u);
    // A writer keeps no blocks of the reference file, unlike the reader in
    // OpenReadsHeaderAndFiles.
    EXPECT_EQ(db.refs().file()->keptBlocks(), 0);
    db.keyFile().add(kkWord, "world", 40);
  }
  const auto h = readHeader();
  EXPECT_EQ(h->Updates, 2u);
  EXPECT_EQ(h->WordCount, 1u);  // the count the key file kept (set from the header's 0)
  EXPECT_EQ(lxtest::readFile(dir_.file("INDEX_U.IX")), "Lexhound Lock File\nlock tester\n");
}

// Opens the index twice for each pair of access kinds. The locks must also work between two TextDB
// objects of one process, so nothing may depend on the opens being in different processes.
TEST_F(TextDBTest, LockMatrixInOneProcessWithRetries) {
  struct Case {
    uint32_t first, second;
    bool granted;
    size_t sleeps;
    const char* name;
  };
  const Case cases[] = {
      {kReader, kReader, true, 0, "reader beside reader"},
      {kReader, kWriter, false, 0, "writer beside reader: no retry"},
      {kWriter, kReader, false, 6, "reader beside writer: 7 attempts"},
      {kWriter, kWriter, false, 0, "writer beside writer"},
      {kSharedWriter, kReader, true, 0, "reader beside shared writer"},
      {kReader, kSharedWriter, true, 0, "shared writer beside reader"},
      {kSharedWriter, kSharedWriter, false, 0, "shared writer beside shared writer"},
  };
  for (const Case& c : cases) {
    TextDB first;
    ASSERT_EQ(first.openAt(dir_.path().c_str(), c.first, ixfInfo), 0) << c.name;
    gSleeps.clear();
    TextDB second;
    EXPECT_EQ(second.openAt(dir_.path().c_str(), c.second, ixfInfo) == 0, c.granted) << c.name;
    // 7 attempts have 6 pauses between them, none after the last. A refused writer does not retry
    // and has 0.
    EXPECT_EQ(gSleeps.size(), c.sleeps) << c.name;
    for (int32_t ms : gSleeps) EXPECT_EQ(ms, 250);
    if (!c.granted) {
      // With a start position of 0, rfind tests for a prefix: the reason of a refused lock is a
      // message in parentheses.
      EXPECT_EQ(std::string(second.lockHolderText()).rfind("(", 0), 0u) << c.name;
    }
  }
}

TEST_F(TextDBTest, LockMatrixBetweenTwoProcesses) {
  struct Case {
    uint32_t first, second;
    bool granted;
    int sleeps;
  };
  const Case cases[] = {
      {kReader, kReader, true, 0},
      {kWriter, kReader, false, 6},
      {kReader, kWriter, false, 0},
      {kSharedWriter, kReader, true, 0},
  };
  for (const Case& c : cases) {
    TextDB first;
    ASSERT_EQ(first.openAt(dir_.path().c_str(), c.first, ixfInfo), 0);
    // The child gets copies of the parent's memory, so what it adds to gSleeps never reaches the
    // parent; the result has to travel in the exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gSleeps.clear();
      TextDB second;
      const int ok = second.openAt(dir_.path().c_str(), c.second, ixfInfo) == 0 ? 1 : 0;
      // Packs both results into one number: granted without a pause gives 100, refused after 6
      // pauses gives 6. The largest possible sum stays below the 255 an exit status can hold.
      // _exit runs no destructors, so the child does not close its inherited copy of first.
      _exit(ok * 100 + static_cast<int>(gSleeps.size()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), (c.granted ? 100 : 0) + c.sleeps) << c.first << "/" << c.second;
  }
}

TEST_F(TextDBTest, SharedUpdateCopiesKeyFileAndCkfRenamesItBack) {
  TextDB reader;
  ASSERT_EQ(reader.openAt(dir_.path().c_str(), kReader, ixfFullOpen), 0);
  {
    TextDB writer;
    ASSERT_EQ(writer.openAt(dir_.path().c_str(), kSharedWriter, ixfFullOpen), 0) << writer.lockHolderText();
    // The header's key file has version 0, so the copy gets 0 + 1 and is named IXK1.IX.
    EXPECT_EQ(writer.pendingKeyFileVersion(), 1u);
    EXPECT_EQ(access(dir_.file("IXK1.IX").c_str(), F_OK), 0);
    ASSERT_EQ(writer.keyFile().add(kkWord, "fresh", 77), 0);
    EXPECT_EQ(reader.keyFile().find(kkWord, "fresh"), -1);  // readers keep the old file
  }
  // The header took the copy's version when the writer closed at the end of the block, not when
  // the copy was made.
  EXPECT_EQ(readHeader()->KeyFileVersion, 1u);
  // A reader that still has the plain key file open would keep CKF from renaming the copy over it.
  reader.close(ixfAllFiles);
  {
    TextDB again;
    ASSERT_EQ(again.openAt(dir_.path().c_str(), kReader, ixfFullOpen), 0);
    EXPECT_EQ(again.keyFile().find(kkWord, "fresh"), 0);
    EXPECT_STREQ(again.keyFile().fileName(), dir_.file("IXK1.IX").c_str());
  }
  TextDB::CKF(dir_.path().c_str());
  // Back at version 0, which again stands for INDEX_K.IX; the word added in the copy must have
  // come along.
  EXPECT_EQ(readHeader()->KeyFileVersion, 0u);
  EXPECT_EQ(access(dir_.file("IXK1.IX").c_str(), F_OK), -1);
  TextDB last;
  ASSERT_EQ(last.openAt(dir_.path().c_str(), kReader, ixfFullOpen), 0);
  EXPECT_EQ(last.keyFile().find(kkWord, "fresh"), 0);
  EXPECT_STREQ(last.keyFile().fileName(), dir_.file("INDEX_K.IX").c_str());
}

TEST_F(TextDBTest, AKeyFileCopyRenamedBackBeforeItsHeaderWasWrittenIsOpened) {
  {
    TextDB writer;
    ASSERT_EQ(writer.openAt(dir_.path().c_str(), kSharedWriter, ixfFullOpen), 0) << writer.lockHolderText();
    ASSERT_EQ(writer.keyFile().add(kkWord, "fresh", 77), 0);
  }
  ASSERT_EQ(readHeader()->KeyFileVersion, 1u);
  // CKF killed between its rename and its header write.
  ASSERT_EQ(std::rename(dir_.file("IXK1.IX").c_str(), dir_.file("INDEX_K.IX").c_str()), 0);
  {
    TextDB reader;
    ASSERT_EQ(reader.openAt(dir_.path().c_str(), kReader, ixfFullOpen), 0) << reader.lockHolderText();
    EXPECT_EQ(reader.keyFile().find(kkWord, "fresh"), 0);
    EXPECT_STREQ(reader.keyFile().fileName(), dir_.file("INDEX_K.IX").c_str());
  }
  // Both kinds of writer must find the renamed file: the shared one copies it first, the plain one
  // writes in the key file it opens. The shared writer comes first, so the plain one starts from
  // what that update left.
  for (uint32_t writerAccess : {kSharedWriter, kWriter}) {
    TextDB writer;
    ASSERT_EQ(writer.openAt(dir_.path().c_str(), writerAccess, ixfFullOpen), 0) << writer.lockHolderText();
    EXPECT_EQ(writer.keyFile().find(kkWord, "fresh"), 0) << writerAccess;
    ASSERT_EQ(writer.keyFile().add(kkWord, "later", 78), 0);
  }
  TextDB::CKF(dir_.path().c_str());
  EXPECT_EQ(readHeader()->KeyFileVersion, 0u);
  TextDB last;
  ASSERT_EQ(last.openAt(dir_.path().c_str(), kReader, ixfFullOpen), 0);
  EXPECT_EQ(last.keyFile().find(kkWord, "fresh"), 0);
  EXPECT_EQ(last.keyFile().find(kkWord, "later"), 0);
}

TEST_F(TextDBTest, AReaderTakesTheCopyItsHeaderNamesOverAnOlderPlainFile) {
  // Two shared updates: the plain file stays (a reader kept CKF from
  // renaming), the first copy is gone, the header names the second.
  {
    TextDB writer;
    ASSERT_EQ(writer.openAt(dir_.path().c_str(), kSharedWriter, ixfFullOpen), 0);
    ASSERT_EQ(writer.keyFile().add(kkWord, "first", 1), 0);
  }
  {
    TextDB writer;
    ASSERT_EQ(writer.openAt(dir_.path().c_str(), kSharedWriter, ixfFullOpen), 0);
    ASSERT_EQ(writer.keyFile().add(kkWord, "second", 2), 0);
  }
  ASSERT_EQ(readHeader()->KeyFileVersion, 2u);
  // Done by hand here. INDEX_K.IX is still there and has neither new word, so a reader falling
  // back to it too readily would lose both updates.
  ASSERT_EQ(std::remove(dir_.file("IXK1.IX").c_str()), 0);
  TextDB reader;
  ASSERT_EQ(reader.openAt(dir_.path().c_str(), kReader, ixfFullOpen), 0);
  EXPECT_STREQ(reader.keyFile().fileName(), dir_.file("IXK2.IX").c_str());
  EXPECT_EQ(reader.keyFile().find(kkWord, "second"), 0);
}

// A reader opens the header and document file first and the key file after
// (as a search does). An update that ends in between, and whose clean-up
// removes the key file that header named, leaves the reader the index as
// the update left it: the newer header, key file and documents together.
TEST_F(TextDBTest, AReaderWhoseKeyFileAnUpdateRetiredSeesTheIndexAfterThatUpdate) {
  // Runs one whole shared update: a word, some documents and, as the writer closes, the new
  // header. It can run while a reader has the index open.
  auto update = [&](const char* word, int32_t documents) {
    TextDB writer;
    ASSERT_EQ(writer.openAt(dir_.path().c_str(), kSharedWriter, ixfFullOpen), 0) << writer.lockHolderText();
    ASSERT_EQ(writer.keyFile().add(kkWord, word, 9), 0);
    for (int32_t i = 0; i < documents; ++i) {
      // The raised count is also the new record's number: from 5 the first document becomes record
      // 6.
      const int32_t id = static_cast<int32_t>(++writer.info().DocCount);
      writer.docFile().clearRecord();
      writer.docFile().setLong(0, id);
      ASSERT_EQ(writer.docFile().appendRecord(id), 0);
    }
  };
  update("first", 1);
  const uint32_t docsBefore = readHeader()->DocCount;
  ASSERT_EQ(readHeader()->KeyFileVersion, 1u);

  TextDB reader;
  // The key file is left out on purpose. The reader now has a header naming version 1 but nothing
  // that keeps IXK1.IX from being removed.
  ASSERT_EQ(reader.openAt(dir_.path().c_str(), kReader, ixfInfo | ixfDocFile | ixfRefs), 0);
  ASSERT_EQ(reader.info().DocCount, docsBefore);
  update("second", 3);
  TextDB::CKF(dir_.path().c_str());  // the reader holds no key file: the first copy goes
  ASSERT_EQ(access(dir_.file("IXK1.IX").c_str(), F_OK), -1);
  const uint32_t docsAfter = readHeader()->DocCount;
  // The first update made 6 documents of 5, the second makes 9.
  ASSERT_EQ(docsAfter, docsBefore + 3);

  lxtest::CapturedMessages messages;
  // The header in memory still names the removed IXK1.IX. The open must read the header again,
  // find version 2 there and open the document file again too, or the new words would lead to
  // documents the reader does not know.
  ASSERT_EQ(reader.open(kReader, ixfKeyFile), 0) << reader.lockHolderText();
  EXPECT_FALSE(reader.isDamaged());
  EXPECT_STREQ(reader.keyFile().fileName(), dir_.file("IXK2.IX").c_str());
  EXPECT_EQ(reader.keyFile().find(kkWord, "second"), 0);
  EXPECT_EQ(reader.info().DocCount, docsAfter);
  // Record 9 was written after this reader's first open, so reading it shows that documents and
  // count belong together.
  ASSERT_EQ(reader.docFile().readRecord(static_cast<int32_t>(docsAfter)), 0);
  EXPECT_EQ(reader.docFile().getLong(0), static_cast<int32_t>(docsAfter));
  EXPECT_EQ(reader.info().Name, std::string("Test Index"));
}

TEST_F(TextDBTest, CkfDeletesObsoleteKeyFiles) {
  // The header has version 0, so no header names this file and CKF may remove it; the plain key
  // file must stay.
  writeFileAt(dir_.file("IXK3.IX"), "old");
  TextDB::CKF(dir_.path().c_str());
  EXPECT_EQ(access(dir_.file("IXK3.IX").c_str(), F_OK), -1);
  EXPECT_EQ(access(dir_.file("INDEX_K.IX").c_str(), F_OK), 0);
}

TEST_F(TextDBTest, VersionLimits) {
  struct Case {
    int16_t version;
    bool ok;
  };
  // Versions 400 to 599 are accepted; the cases lie on both sides of each bound.
  const Case cases[] = {{399, false}, {400, true}, {599, true}, {600, false}};
  for (const Case& c : cases) {
    lxtest::TempDir d;
    makeIndex(d.path(), c.version);
    lxtest::CapturedMessages messages;
    {
      TextDB db;
      // Opened as a writer because a writer's close writes the header: this shows that the version
      // survives it, in a refused index as well as an accepted one.
      EXPECT_EQ(db.openAt(d.path().c_str(), kWriter, ixfInfo) == 0, c.ok) << c.version;
      EXPECT_EQ(messages.contains("incompatible format"), !c.ok) << c.version;
    }
    IndexInfo h;
    ASSERT_EQ(h.read((d.path() + "/INDEX_I.IX").c_str()), 0);
    EXPECT_EQ(h.Version, c.version);  // written back unchanged
  }
}

TEST_F(TextDBTest, OptionsFileAndDocRoot) {
  {
    TextDB db;  // a write open writes INDEX_O.IX beside the header
    ASSERT_EQ(db.openAt(dir_.path().c_str(), kWriter, ixfInfo), 0);
    db.info().CaseInsensitive = 0;
  }
  // Appends to the file the writer has just written, so the switches stored there are kept beside
  // the new line.
  writeFileAt(dir_.file("INDEX_O.IX"), lxtest::readFile(dir_.file("INDEX_O.IX")) + "DocRoot = /srv/docs\r\n");
  TextDB db;
  ASSERT_EQ(db.openAt(dir_.path().c_str(), kReader, ixfInfo), 0);
  EXPECT_EQ(db.info().CaseInsensitive, 0);  // the header's FlagsValid 0 lost to the options
  EXPECT_STREQ(db.docRoot(), "/srv/docs");
  // The switch read from the options must also reach the alphabet: with CaseInsensitive 0 it may
  // not lower-case.
  EXPECT_EQ(db.alphabet().flags() & Alphabet::kLowerCase, 0u);
}

// Every open reads the alphabet file as it is now: a rewrite of the same
// size and modification date is seen, and a removed file gives the default.
TEST_F(TextDBTest, AlphabetFollowsTheFile) {
  const std::string path = dir_.file("INDEX_A.IX");
  auto writeWithSpace = [&path](uint8_t code) {
    Alphabet a;
    a.setSpace(code);
    ASSERT_EQ(a.writeFile(path.c_str()), 0);
    // The same fixed time for each write. Together with the equal size it leaves the contents as
    // the only difference between the two files.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  };
  auto classesAfterOpen = [this](std::string& out) {
    TextDB db;
    ASSERT_EQ(db.openAt(dir_.path().c_str(), kReader, ixfInfo), 0);
    // The classes of 'q' and 'z' as two characters; whichever letter was written as a space tells
    // which file was read.
    out = {static_cast<char>(db.alphabet().charClass['q']), static_cast<char>(db.alphabet().charClass['z'])};
  };
  const std::string letters = {static_cast<char>(lxhAlphabet::kLetter), static_cast<char>(lxhAlphabet::kLetter)};
  std::string classes;

  writeWithSpace('q');
  const int64_t size = lxtest::readFile(path).size();
  for (int pass = 0; pass < 2; ++pass) {  // an unchanged file, opened twice
    classesAfterOpen(classes);
    EXPECT_EQ(classes, std::string({static_cast<char>(lxhAlphabet::kSpace), letters[0]})) << pass;
  }
  writeWithSpace('z');
  // Guards the point of the test: with different sizes the rewrite could be noticed without
  // reading the file.
  ASSERT_EQ(static_cast<int64_t>(lxtest::readFile(path).size()), size);
  classesAfterOpen(classes);
  EXPECT_EQ(classes, std::string({letters[0], static_cast<char>(lxhAlphabet::kSpace)}));
  ASSERT_EQ(std::remove(path.c_str()), 0);
  classesAfterOpen(classes);
  EXPECT_EQ(classes, letters);
}

// An alphabet file older than two seconds is kept once read: each open
// still gets the map of its own header's flags, and a rewrite is read again.
TEST_F(TextDBTest, AKeptAlphabetTakesEachOpensFlags) {
  const std::string path = dir_.file("INDEX_A.IX");
  Alphabet written;
  written.setSpace('q');
  ASSERT_EQ(written.writeFile(path.c_str()), 0);
  // Lets the file grow older than two seconds, the age from which its contents are kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  auto openWith = [this](int16_t caseInsensitive, std::string& out) {
    {
      // The switch lives in the header, so a writer has to store it and close before the reader
      // below opens.
      TextDB w;
      ASSERT_EQ(w.openAt(dir_.path().c_str(), kWriter, ixfInfo), 0);
      w.info().CaseInsensitive = caseInsensitive;
    }
    TextDB db;
    ASSERT_EQ(db.openAt(dir_.path().c_str(), kReader, ixfInfo), 0);
    ASSERT_EQ(db.info().CaseInsensitive, caseInsensitive);
    const Alphabet& a = db.alphabet();
    // The third character shows the case map: 'A' maps to 'a' in a case-insensitive index and to
    // itself otherwise.
    out = {static_cast<char>(a.charClass['q']), static_cast<char>(a.charClass['z']),
           static_cast<char>(a.characterMap()['A'])};
  };
  const char space = static_cast<char>(lxhAlphabet::kSpace), letter = static_cast<char>(lxhAlphabet::kLetter);
  std::string seen;
  // Alternates the switch while the file stays the same, so a map left over from the previous open
  // would show at the next step.
  for (int16_t caseInsensitive : {1, 0, 1, 0}) {
    openWith(caseInsensitive, seen);
    EXPECT_EQ(seen, std::string({space, letter, caseInsensitive ? 'a' : 'A'})) << caseInsensitive;
  }
  Alphabet rewritten;
  rewritten.setSpace('z');
  ASSERT_EQ(rewritten.writeFile(path.c_str()), 0);
  // The rewritten file must replace the kept one: now 'z' is the space and 'q' a letter again.
  openWith(1, seen);
  EXPECT_EQ(seen, std::string({letter, space, 'a'}));
}

TEST_F(TextDBTest, UpdateRecord) {
  writeFileAt(dir_.file("INDEX_X.IX"), "");
  {
    TextDB db;  // empty: no fixer
    EXPECT_EQ(db.openAt(dir_.path().c_str(), kReader, ixfInfo), 0);
  }
  writeFileAt(dir_.file("INDEX_X.IX"), "Lexhound Index FInfo 25 1 0 5 1\n");
  {
    TextDB db;
    EXPECT_EQ(db.openAt(dir_.path().c_str(), kReader, ixfInfo), -1);
    EXPECT_STREQ(db.lockHolderText(), "(Indexing was interrupted.  Index is unusable.)");
    // The record refuses a reader the way a held lock does, so it goes through all 7 attempts. The
    // open before it had no pause to add.
    EXPECT_EQ(gSleeps.size(), 6u);
  }
  {
    TextDB db;  // rewritten in place: beyond repair, writers refused too
    EXPECT_EQ(db.openAt(dir_.path().c_str(), kWriter, ixfInfo), -1);
    EXPECT_STREQ(db.lockHolderText(), "(Indexing was interrupted.  Index is unusable.)");
  }
  // Only the last field differs from the record above, 0 in place of 1, and with it a reader is
  // let in.
  writeFileAt(dir_.file("INDEX_X.IX"), "Lexhound Index FInfo 25 1 0 5 0\n");
  TextDB readable;
  EXPECT_EQ(readable.openAt(dir_.path().c_str(), kReader, ixfInfo), 0);
  // The last field is 1 again, but the record does not begin with the known text and so does not
  // count as one.
  writeFileAt(dir_.file("INDEX_X.IX"), "++++++++++++ 25 1 0 5 1\n");
  TextDB ignored;
  EXPECT_EQ(ignored.openAt(dir_.path().c_str(), kReader, ixfInfo), 0);
}

TEST_F(TextDBTest, ASecondWriterBesideALiveUpdateIsToldTheIndexIsLocked) {
  TextDB live;
  ASSERT_EQ(live.openAt(dir_.path().c_str(), kSharedWriter, ixfFullOpen), 0);
  live.info().DocCount = 9;  // documents the live update has stored so far
  // Writes INDEX_X.IX for an update that is still running under its lock.
  IndexUpdateRecord record(live, 0);
  const std::string written = lxtest::readFile(dir_.file("INDEX_X.IX"));
  ASSERT_FALSE(written.empty());
  // The lock must be tried before the record is looked at. In the other order the second writer
  // would take the live record for an interrupted update and repair the index under the first one.
  for (uint32_t access : {kWriter, kSharedWriter}) {
    TextDB second;
    EXPECT_EQ(second.openAt(dir_.path().c_str(), access, ixfFullOpen), -1);
    lxtest::CapturedMessages messages;
    second.reportOpenError(nullptr, true);
    EXPECT_TRUE(messages.contains("Unable to access index in directory " + dir_.path() + " -- access denied"));
    EXPECT_FALSE(messages.contains("interrupted"));
    // Nothing was repaired under the live update.
    EXPECT_EQ(lxtest::readFile(dir_.file("INDEX_X.IX")), written);
  }
  TextDB reader;  // the live update lets readers on
  EXPECT_EQ(reader.openAt(dir_.path().c_str(), kReader, ixfInfo), 0);
  reader.close(ixfAllFiles);
  // Ends the record as a finished update does. Without this call it would stay behind, which the
  // next test makes use of.
  record.release();
}

TEST_F(TextDBTest, AWriterRepairsAnInterruptedUpdateUnderItsLock) {
  {
    TextDB dead;
    ASSERT_EQ(dead.openAt(dir_.path().c_str(), kSharedWriter, ixfFullOpen), 0);
    IndexUpdateRecord left(dead, 0);  // kept: the update never ended
    // Set after the record was made, so the record still belongs to 5 documents while the header
    // is closed with 9. The repair has to bring the count back to 5.
    dead.info().DocCount = 9;
  }
  ASSERT_GT(fileSize(dir_.file("INDEX_X.IX").c_str()), 0);
  TextDB writer;
  ASSERT_EQ(writer.openAt(dir_.path().c_str(), kWriter, ixfInfo), 0);
  // A negative size means that the file is absent: the repair has removed the record.
  EXPECT_LT(fileSize(dir_.file("INDEX_X.IX").c_str()), 0);
  EXPECT_EQ(writer.info().DocCount, 5u);
}

TEST_F(TextDBTest, IsLockedAndReportOpenError) {
  EXPECT_EQ(TextDB::isLocked(dir_.file("none").c_str()), 0);
  EXPECT_EQ(TextDB::isLocked(dir_.path().c_str()), 0);
  {
    TextDB reader;
    ASSERT_EQ(reader.openAt(dir_.path().c_str(), kReader, ixfInfo), 0);
    // A single reader is enough to count as locked, since it would keep a plain writer out.
    EXPECT_EQ(TextDB::isLocked(dir_.path().c_str()), 1);
  }
  TextDB writer;
  ASSERT_EQ(writer.openAt(dir_.path().c_str(), kWriter, ixfInfo), 0);
  TextDB refused;
  ASSERT_EQ(refused.openAt(dir_.path().c_str(), kReader, ixfInfo), -1);
  lxtest::CapturedMessages messages;
  EXPECT_EQ(refused.reportOpenError(nullptr, true), -1);
  EXPECT_TRUE(messages.contains("Unable to access index in directory " + dir_.path()));
}

TEST_F(TextDBTest, SafeCastRefusesForeignHandles) {
  // Zeroed and 1200 bytes long, so safeCast has real memory to look at and finds no signature 411
  // in it.
  int foreign[300] = {};
  EXPECT_EQ(TextDB::safeCast(foreign), nullptr);
  EXPECT_EQ(TextDB::safeCast(nullptr), nullptr);
  TextDB closed;
  EXPECT_EQ(TextDB::safeCast(&closed), nullptr);  // no header read: signature 0
}

TEST_F(TextDBTest, FillIndexInfo) {
  TextDB db;
  ASSERT_EQ(db.openAt(dir_.path().c_str(), kReader, ixfInfo), 0);
  // These values change only the header in memory; a reader does not write it back.
  db.info().Fragmentation = 0;
  db.info().ObsoleteCount = 2;
  db.info().Created = 86400;  // 1970-01-02 00:00:00 UTC
  lxhIndexInfo info;
  info.updated.year = 1999;
  db.fillIndexInfo(info);
  // Cancelled documents are taken off: 5 in the header less 2 obsolete.
  EXPECT_EQ(info.docCount, 3);
  EXPECT_EQ(info.fragmentCount, 0);
  EXPECT_EQ(info.obsoleteCount, 2);
  EXPECT_STREQ(info.indexName, "Test Index");
  EXPECT_EQ(int{info.created.year}, 1970);
  EXPECT_EQ(info.created.day, 2);
  EXPECT_EQ(info.created.hour, 0);
  EXPECT_EQ(int{info.updated.year}, 1999);  // a 0 date leaves the field
  EXPECT_EQ(info.accentSensitive, 0);
  EXPECT_EQ(info.caseSensitive, 0);
  EXPECT_EQ(info.relativePaths, 1);
  EXPECT_STREQ(info.headerText, "Lexhound_5");
  EXPECT_GT(info.indexSize, 863);
}

TEST_F(TextDBTest, SizeLimits) {
  TextDB db;
  ASSERT_EQ(db.openAt(dir_.path().c_str(), kWriter, ixfRefs | ixfInfo), 0);
  EXPECT_FALSE(db.isFull());
  // Closed before the length is changed, so that the next open sees the file at its new size.
  db.close(ixfRefs);
  // Makes the file longer without writing data; where the file system supports holes it takes next
  // to no disk space.
  ASSERT_EQ(truncate(dir_.file("INDEX_R.IX").c_str(), TextDB::kMaxFileLength), 0);
  ASSERT_EQ(db.open(kWriter, ixfRefs), 0);
  // The limit itself is still allowed; one byte more, tried below, makes the index full.
  EXPECT_FALSE(db.isFull());
  db.close(ixfRefs);
  ASSERT_EQ(truncate(dir_.file("INDEX_R.IX").c_str(), TextDB::kMaxFileLength + 1), 0);
  ASSERT_EQ(db.open(kWriter, ixfRefs), 0);
  EXPECT_TRUE(db.isFull());
  // 1950000001 is above the limit for full but still under the 2000000000 for overfull.
  EXPECT_FALSE(db.isOverfull());
}

}  // namespace
