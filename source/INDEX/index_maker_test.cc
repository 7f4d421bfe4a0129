/*
 * Makes and deletes real indexes in temp folders and checks the files, the header fields and the
 * library entries that result. Tests mostly go through the fixture's make(), which sets path and
 * name on a maker and runs it. The index library, the folder settings and the sleep hook belong to
 * the engine, so SetUp and TearDown set and clear them around each test. Where the maker asks a
 * question, a CapturedMessages object in scope supplies the answer and keeps the text.
 */
#include "INDEX/index_maker.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "INDEX/doc_info.h"
#include "INDEX/index_library.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "IO/key_file.h"
#include "IO/vlr_file.h"
#include "OBJECTS/engine_dirs.h"
#include "support/captured_messages.h"
#include "support/temp_dir.h"

namespace {

// A folder that cannot be opened gives an empty set. Being sorted, sets compare equal whatever
// order readdir() returns.
std::set<std::string> filesIn(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

bool isDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Replaces the engine's sleep between tries, so that tests do not spend real time waiting.
void noWait(int32_t) {}

// Private and home folders in temp folders, an own library file there and
// a master noise list in the home folder.
class IndexMakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::setIndexSleep(&noWait);
    lx::setPrivateDirectory(work.path().c_str());
    lx::setHomeDirectory(home.path().c_str());
    // The library is one object for the whole process, so entries from an earlier test would
    // otherwise count in this one.
    lx::indexLibrary().clear();
    lx::indexLibrary().setFileName(work.file("IXLIB.ILB").c_str());
    // The list repeats a word in another case and ends with a blank line, so tests can tell lines
    // written from keys stored.
    home.write("LEXHOUND.NOI", "The\r\nand\r\nof\r\nTHE\r\n\r\n");
  }
  void TearDown() override {
    lx::indexLibrary().clear();
    lx::setPrivateDirectory(nullptr);
    lx::setHomeDirectory(nullptr);
    lx::setIndexSleep(nullptr);
  }
  // Pass a maker to set its options first; without one the defaults apply, which include adding
  // the index to the library.
  int32_t make(const std::string& dir, const char* name, IndexMaker* maker = nullptr) {
    IndexMaker own(nullptr);
    IndexMaker& m = maker ? *maker : own;
    m.path = dir.c_str();
    m.name = name;
    return m.make();
  }

  lxtest::TempDir work;
  lxtest::TempDir home;
  lxtest::TempDir data;
};

TEST_F(IndexMakerTest, ANewIndexHasItsFilesUpdatesTwoAndTheNoiseWordsAsKeys) {
  const std::string dir = data.file("first");
  IndexMaker maker(nullptr);
  // The written NUL ends the last pattern and the literal's own NUL ends the list.
  maker.fileSpec.includeFilters = "*.txt\0*.doc\0";
  maker.fileSpec.excludeFilters = "*.bak\0";
  std::strcpy(maker.fileSpec.dir, "/docs<+>");
  ASSERT_EQ(make(dir, "First Index", &maker), 0);

  EXPECT_EQ(filesIn(dir),
            (std::set<std::string>{"INDEX_I.IX", "INDEX_O.IX", "INDEX_D.IX", "INDEX_DI.IX", "INDEX_K.IX", "INDEX_R.IX",
                                   "INDEX_A.IX", "INDEX_N.IX", "INDEX_S.IX", "INDEX_L.IX", "INDEX_U.IX"}));
  IndexInfo header;
  ASSERT_EQ(header.read((dir + "/INDEX_I.IX").c_str()), 0);
  // The maker starts the header at 1 and taking the write lock raises it to 2.
  EXPECT_EQ(header.Updates, 2u);
  EXPECT_EQ(header.Version, 525);
  EXPECT_EQ(header.Signature, 411u);
  EXPECT_EQ(header.WordCount, 3u);  // the, and, of
  EXPECT_EQ(header.CaseInsensitive, 1);
  EXPECT_EQ(header.RelativePaths, 1);
  EXPECT_STREQ(header.EngineTag, "Lexhound_5");
  EXPECT_GT(header.Created, 0u);

  EXPECT_EQ(lxtest::readFile(dir + "/INDEX_R.IX"), "Lexhound Index File (R)\r\n");
  // Four lines against a word count of 3: both spellings of "the" are listed but share one key.
  // The blank line of the master list is gone.
  EXPECT_EQ(lxtest::readFile(dir + "/INDEX_N.IX"), "the\r\nand\r\nof\r\nthe\r\n");
  EXPECT_EQ(lxtest::readFile(dir + "/INDEX_S.IX"), "I *.txt *.doc\nE *.bak\n");
  EXPECT_EQ(lxtest::readFile(dir + "/INDEX_L.IX"), "/docs<+>\n");

  KeyFile keys;
  ASSERT_EQ(keys.open((dir + "/INDEX_K.IX").c_str(), 1), 0);
  for (const char* w : {"the", "and", "of"}) {
    ASSERT_EQ(keys.find(kkWord, w), 0) << w;
    EXPECT_EQ(keys.getValue(), 0u) << w;
  }
  // Keys are stored in mapped form and compared exactly, so the spelling of the master list is not
  // found.
  EXPECT_NE(keys.find(kkWord, "The"), 0);
  keys.close();

  vlrFile docs;
  ASSERT_EQ(docs.openFile((dir + "/INDEX_D.IX").c_str(), 1, true), 0);
  EXPECT_EQ(docs.getRecordCount(), 1);
  DocInfo zero;
  EXPECT_EQ(zero.read(docs, 0), 0);
  EXPECT_EQ(zero.IndexedBy, 5255u);
  docs.close();

  EXPECT_STREQ(lx::indexLibrary().getPathByName("first index"), dir.c_str());
  // A lock left behind by make() would keep the index from being replaced or deleted later.
  EXPECT_FALSE(TextDB::isLocked(dir.c_str()));
}

TEST_F(IndexMakerTest, NamesAndBlankPaths) {
  {
    lxtest::CapturedMessages messages;
    IndexMaker maker(nullptr);
    // Adding to the library is on by default, and a library index cannot do without a name.
    EXPECT_NE(make(data.file("x"), "   ", &maker), 0);
    EXPECT_TRUE(messages.contains("you must enter a name"));
  }
  IndexMaker outside(nullptr);
  outside.addToLibrary = 0;
  ASSERT_EQ(make(data.file("plain"), "", &outside), 0);
  IndexInfo header;
  header.read(data.file("plain/INDEX_I.IX").c_str());
  EXPECT_STREQ(header.Name, "Index");
  EXPECT_EQ(lx::indexLibrary().getCount(), 0);
  // Filter files are written for library indexes only.
  EXPECT_EQ(filesIn(data.file("plain")).count("INDEX_S.IX"), 0u);

  ASSERT_EQ(make(data.file("star"), "My*Index?"), 0);
  EXPECT_GE(lx::indexLibrary().findByName("MyIndex"), 0);

  ASSERT_EQ(make("", "Project 2000 files"), 0);
  // A blank path is derived from the name and lies in the private folder, which is work here, not
  // data.
  EXPECT_TRUE(isDir(work.file("Project2")));
  EXPECT_STREQ(lx::indexLibrary().getPathByName("Project 2000 files"), work.file("Project2").c_str());

  // A name beginning with byte 1 stays outside the library.
  ASSERT_EQ(make(data.file("hidden"), "\x01Hidden"), 0);
  EXPECT_EQ(lx::indexLibrary().findByName("Hidden"), -1);
  EXPECT_TRUE(isDir(data.file("hidden")));
}

TEST_F(IndexMakerTest, OverwritingAsksAndANoLeavesTheOldIndex) {
  const std::string dir = data.file("docs");
  ASSERT_EQ(make(dir, "Docs"), 0);
  // A file that is not part of the index, to show that replacing leaves it alone.
  data.write("docs/keep.txt", "mine");
  const std::string before = lxtest::readFile(dir + "/INDEX_I.IX");
  {
    lxtest::CapturedMessages messages;  // answers no
    EXPECT_EQ(make(dir, "Docs"), -1);
    EXPECT_TRUE(messages.contains("already exists"));
  }
  EXPECT_EQ(lxtest::readFile(dir + "/INDEX_I.IX"), before);

  // With the replace flag the index is made again; other files stay.
  IndexMaker maker(nullptr);
  ASSERT_EQ(maker.make(dir.c_str(), "Docs", true), 0);
  EXPECT_EQ(lxtest::readFile(dir + "/keep.txt"), "mine");
  IndexInfo header;
  header.read((dir + "/INDEX_I.IX").c_str());
  // The header was made anew: a continued one would have gone beyond 2.
  EXPECT_EQ(header.Updates, 2u);

  // The folder is another index's: refused.
  lxtest::CapturedMessages messages;
  // The folder is listed under Docs, so another name is refused with a message, not with a
  // question.
  EXPECT_NE(make(dir, "Other"), 0);
  EXPECT_TRUE(messages.contains("already contains"));
}

TEST_F(IndexMakerTest, ANameKnownAtAnotherFolderMovesAndLeavesThatIndexWhole) {
  const std::string first = data.file("first"), second = data.file("second");
  ASSERT_EQ(make(first, "Docs"), 0);
  // Names and header bytes are noted now to prove later that the move did not touch the first
  // index.
  const std::set<std::string> files = filesIn(first);
  const std::string header = lxtest::readFile(first + "/INDEX_I.IX");
  {
    lxtest::CapturedMessages no;
    EXPECT_EQ(make(second, "docs"), -1);
    EXPECT_TRUE(no.contains("already exists"));
  }
  // The question comes before the new folder is created, so the answer no leaves nothing behind.
  EXPECT_FALSE(isDir(second));
  EXPECT_STREQ(lx::indexLibrary().getPathByName("Docs"), first.c_str());
  {
    // The argument makes this object answer yes.
    lxtest::CapturedMessages yes(1);
    ASSERT_EQ(make(second, "docs"), 0);
  }
  EXPECT_STREQ(lx::indexLibrary().getPathByName("Docs"), second.c_str());
  // The entry moved: a second one for the same name would give 2.
  EXPECT_EQ(lx::indexLibrary().getCount(), 1);
  EXPECT_EQ(lx::indexLibrary().findByPath(first.c_str()), -1);
  // The first index is as it was and still opens by its path.
  EXPECT_EQ(filesIn(first), files);
  EXPECT_EQ(lxtest::readFile(first + "/INDEX_I.IX"), header);
  TextDB db;
  EXPECT_EQ(db.openAt(first.c_str(), TextDB::kRead, ixfFullOpen), 0);
}

TEST_F(IndexMakerTest, DeletionKeepsOrRemovesTheFolder) {
  const std::string kept = data.file("kept");
  IndexMaker maker(nullptr);
  std::strcpy(maker.fileSpec.dir, "/src");
  ASSERT_EQ(make(kept, "Kept", &maker), 0);
  ASSERT_EQ(IndexMaker::deleteIndex(kept.c_str(), true), 0);
  // Only the two files of the file selection are left when the folder is kept.
  EXPECT_EQ(filesIn(kept), (std::set<std::string>{"INDEX_L.IX", "INDEX_S.IX"}));
  EXPECT_EQ(lx::indexLibrary().findByName("Kept"), -1);

  const std::string gone = data.file("gone");
  ASSERT_EQ(make(gone, "Gone"), 0);
  // Without the removal of TMP and its contents, the index folder would not be empty and would
  // stay.
  data.write("gone/TMP/INDEX_K.IX", "x");
  ASSERT_EQ(IndexMaker::deleteIndexByName("gone", false), 0);
  EXPECT_FALSE(isDir(gone));
  // The library entry went with the index, so the name now leads nowhere.
  EXPECT_EQ(IndexMaker::deleteIndexByName("gone", false), -1);
}

TEST_F(IndexMakerTest, AFolderWithoutAnIndexIsNotEmptied) {
  // Component names alone do not make an index; with no INDEX_I.IX here, nothing may be deleted.
  data.write("plain/INDEX_K.IX", "not an index of ours");
  data.write("plain/INDEX_S.IX", "I *\n");
  EXPECT_EQ(IndexMaker::deleteIndex(data.file("plain").c_str(), false), -1);
  EXPECT_EQ(filesIn(data.file("plain")), (std::set<std::string>{"INDEX_K.IX", "INDEX_S.IX"}));
}

TEST_F(IndexMakerTest, AFailedComponentCreateFailsTheCreation) {
  const std::string dir = data.file("broken");
  // A folder in the place of the key file makes its creation fail.
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir + "/INDEX_K.IX").c_str(), 0700), 0);
  lxtest::CapturedMessages messages;
  EXPECT_EQ(make(dir, "Broken"), -1);
  EXPECT_EQ(lx::indexLibrary().findByName("Broken"), -1);
  // The reference file comes after the key file, so its absence shows that the loop stopped at the
  // failure.
  EXPECT_EQ(filesIn(dir).count("INDEX_R.IX"), 0u);
  // With the obstacle gone the index can be made.
  ASSERT_EQ(::rmdir((dir + "/INDEX_K.IX").c_str()), 0);
  // The failed run left its header behind, so this run finds an index there, deletes it and starts
  // again.
  EXPECT_EQ(make(dir, "Broken"), 0);
}

// The engine's own alphabet is upper-cased for requests once an alphabet
// file is read; the noise words must still take the form the open index
// gives the words of its documents.
TEST_F(IndexMakerTest, NoiseWordsTakeTheFormTheIndexGivesItsWords) {
  Alphabet& engine = lx::defaultAlphabet();
  Alphabet saved;
  // The engine's alphabet is shared by the whole process, so it is copied here and put back at the
  // end.
  saved.assign(engine);
  engine.setAccentFolding(true);
  engine.setUpperCase(true);
  // Case-insensitive, The and THE fold into one word; case-sensitive, each must be found in its
  // own spelling, as both are in the master list.
  for (const uint8_t caseSensitive : {uint8_t{0}, uint8_t{1}}) {
    const std::string dir = data.file(caseSensitive ? "exact" : "folded");
    IndexMaker maker(nullptr);
    maker.caseSensitive = caseSensitive;
    ASSERT_EQ(make(dir, caseSensitive ? "Exact" : "Folded", &maker), 0);
    TextDB index;
    ASSERT_EQ(index.openAt(dir.c_str(), TextDB::kRead, ixfInfo | ixfNoise), 0);
    index.openAlphabet();
    for (const char* word : {"The", "THE", "and", "of"}) {
      XString mapped(64);
      // Maps the word through the opened index's own alphabet, so the lookup uses the form its
      // documents would get.
      index.alphabet().mapWord(mapped, word);
      EXPECT_TRUE(index.noiseList().isNoise(mapped.text())) << word << " as " << mapped.text();
    }
    XString other(64);
    index.alphabet().mapWord(other, "harbour");
    // A word outside the list, to rule out a noise list that accepts everything.
    EXPECT_FALSE(index.noiseList().isNoise(other.text()));
    index.close(ixfAllFiles);
  }
  engine.assign(saved);
}

TEST_F(IndexMakerTest, WithoutAMasterNoiseListTheIndexHasNoNoiseWords) {
  // The private folder has no list either, so both places searched come up empty.
  std::remove(home.file("LEXHOUND.NOI").c_str());
  const std::string dir = data.file("quiet");
  ASSERT_EQ(make(dir, "Quiet"), 0);
  IndexInfo header;
  header.read((dir + "/INDEX_I.IX").c_str());
  EXPECT_EQ(header.WordCount, 0u);
  // The index's own list is opened only after the master has been found, so not even an empty file
  // is left.
  EXPECT_EQ(filesIn(dir).count("INDEX_N.IX"), 0u);
}

}  // namespace
