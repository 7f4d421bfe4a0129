/*
 * Checks how the folder settings, the type table and the path classes combine into file paths. The
 * tests set the process-wide folders, mostly to temporary directories, build paths and compare
 * their texts with ones put together by hand. The fixture blanks both folders after each test, so
 * the tests do not depend on their order. The last test also puts real files in the work folder,
 * as the numbered paths look at what exists there.
 */
#include "OBJECTS/engine_dirs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "IO/file.h"
#include "OBJECTS/message_channel.h"
#include "tests/support/temp_dir.h"

namespace {

std::string currentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

class EngineDirs : public ::testing::Test {
 protected:
  void TearDown() override {
    lx::setHomeDirectory(nullptr);
    lx::setPrivateDirectory(nullptr);
  }
};

}  // namespace

// Works out the expected temporary folder separately from the engine: TMPDIR when set and not
// empty, else "/tmp". Trailing slashes are dropped so that "/X.DAT" can be appended, but a lone
// "/" is kept.
std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string t = dir && *dir ? dir : "/tmp";
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  return t;
}

TEST_F(EngineDirs, BlankPrivateFolderIsTheTempFolderBlankHomeTheCurrentOne) {
  // The stored texts stay blank; only the paths built from them fall back to another folder.
  EXPECT_STREQ(lx::privateDirectory(), "");
  EXPECT_STREQ(lx::homeDirectory(), "");
  EXPECT_EQ(std::string(PrivateDirPath("X.DAT").text()), tempFolder() + "/X.DAT");
  EXPECT_EQ(std::string(HomeDirPath("IXLIB.ILB").text()), currentFolder() + "/IXLIB.ILB");
}

TEST_F(EngineDirs, NamesJoinTheirFolder) {
  lxtest::TempDir home;
  lxtest::TempDir work;
  lx::setHomeDirectory(home.path().c_str());
  // The trailing slash checks that joining does not double it, and that an empty name gives back
  // the folder with its slash.
  lx::setPrivateDirectory((work.path() + "/").c_str());
  EXPECT_EQ(std::string(lx::homeDirectory()), home.path());
  struct Case {
    std::string got;
    std::string want;
  };
  // The paths are temporaries, so their texts are copied into std::string here before they are
  // destroyed.
  const Case cases[] = {
      {HomeDirPath("FIELDS.DAT").text(), home.file("FIELDS.DAT")},
      {PrivateDirPath("fileseg.dat").text(), work.file("fileseg.dat")},
      {PrivateDirPath("XTMP/a.tmp").text(), work.file("XTMP/a.tmp")},
      {PrivateDirPath("../up.txt").text(), work.path().substr(0, work.path().rfind('/')) + "/up.txt"},
      {PrivateDirPath("/abs/name.log").text(), "/abs/name.log"},
      {PrivateDirPath("").text(), work.path() + "/"},  // the folder as set
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // folders are independent
  lx::setPrivateDirectory("");
  EXPECT_EQ(std::string(PrivateDirPath("a").text()), tempFolder() + "/a");
  EXPECT_EQ(std::string(HomeDirPath("a").text()), home.file("a"));
}

TEST_F(EngineDirs, FolderTextIsClippedTo511Chars) {
  // The folder is 601 characters long, a slash and 600 letters, so 90 of them must be cut to leave
  // 511.
  std::string longFolder = "/" + std::string(600, 'd');
  lx::setPrivateDirectory(longFolder.c_str());
  EXPECT_EQ(std::string(lx::privateDirectory()), longFolder.substr(0, 511));
  PrivateDirPath p("name");  // never longer than a PathName holds
  EXPECT_LE(p.length(), 511);
}

TEST_F(EngineDirs, FileNamesForTypes) {
  struct Case {
    int32_t type, number;
    const char* want;
  };
  const Case cases[] = {
      {1, 0, "~LXINUSE.TMP"},    {2, 0, "DESKTOP.DAT"},    {4, 0, "~LXSRT.TMP"},    {5, 0, "~LXSWAP.TMP"},
      {11, 0, "~LXSRCHD.TMP"},   {12, 0, "~LXSRCHI.TMP"},  {13, 4, "~X4.DAT"},      {14, 0, "SHISTORY.DAT"},
      {15, 0, "~LXFLIST.TMP"},   {16, 0, "~LXSRTLS.TMP"},  {17, 3, "SRCH3.SRS"},    {18, 0, "~LXHITS.TMP"},
      {19, 255, "~LXV00ff.TMP"}, {21, 16, "~LXP0010.TMP"}, {22, 7, "RPT7.SRP"},     {23, 0, "LEXHOUND.NOI"},
      {24, 0, "DISKTREE.DAT"},   {25, 0, "LEXHOUND.SET"},  {27, 0, "LEXHOUND.HLP"}, {29, 2, "~LXDIR2.TMP"},
      {30, 0, "IXLIB.ILB"},      {31, 0, "WPCHARS.DAT"},   {32, 0, "~LXCLIP.TMP"},  {33, 1, "~LXKW1.TMP"},
      {34, 0, "~LXTOIX.TMP"},    {35, 0, "ENGLISH.ABC"},   {36, 0, "INDEXLOG.DAT"}, {37, 0, "~LXSRCH.TMP"},
      {39, 0, "LEXHOUND.MSG"},   {45, 0, "LXHWIN.HLP"},    {46, 0, "LEXHOUND.MNU"}, {47, 0, "LXHWIN.MNU"},
      {48, 0, "LEXHOUND.CRS"},   {49, 0, "MACROS.DAT"},    {50, 0, "FILETYPE.DAT"}, {51, 0, "APPS.DAT"},
      {52, 0, "OPTIONS.DAT"},    {53, 0, "SRCHDIRS.DAT"},  {54, 0, "SRCHIX.DAT"},
  };
  // Keeps this list as long as the engine's table, so a type added there needs a case here too.
  EXPECT_EQ(sizeof cases / sizeof cases[0], 39u);
  for (const Case& c : cases) {
    XString name(64);
    EXPECT_EQ(fileNameForType(name, c.type, c.number), 0) << c.type;
    EXPECT_STREQ(name.text(), c.want) << c.type;
  }
}

namespace {
// The handler is a plain function that ignores its context argument, so what it receives is kept
// in globals.
int gPosted = 0;
std::string gLastPosted;
void recordError(void*, const char* text) {
  ++gPosted;
  gLastPosted = text;
}
}  // namespace

TEST_F(EngineDirs, UnknownTypeGivesAnEmptyNameAndOneMessage) {
  // Only the error handler is replaced. The saved set goes back before the expectations on the
  // results, so a failure there cannot leave the recorder installed for later tests.
  MessageHandlers saved;
  lx::userChannel().getHandlers(saved);
  MessageHandlers h = saved;
  h.error = recordError;
  lx::userChannel().setHandlers(h);
  gPosted = 0;
  XString name(64);
  // Old content shows that a failed lookup empties the output rather than leaving it untouched.
  name = "old";
  EXPECT_EQ(fileNameForType(name, 99, 0), -1);
  lx::userChannel().setHandlers(saved);
  EXPECT_STREQ(name.text(), "");
  EXPECT_EQ(gPosted, 1);
  EXPECT_NE(gLastPosted.find("Unable to find name for type 99"), std::string::npos);
}

TEST_F(EngineDirs, TypedPathsAndAbsoluteRelativeForms) {
  lxtest::TempDir home;
  lxtest::TempDir work;
  lx::setHomeDirectory(home.path().c_str());
  lx::setPrivateDirectory(work.path().c_str());
  EXPECT_EQ(std::string(PrivateDirPath(17, 3).text()), work.file("SRCH3.SRS"));
  EXPECT_EQ(std::string(HomeDirPath(52).text()), home.file("OPTIONS.DAT"));
  char out[16];
  makeAbsolutePath(out, sizeof out, "/a/b", "../c/d.txt");
  EXPECT_STREQ(out, "/a/c/d.txt");
  // Six bytes hold five characters and the closing NUL, so "/x/yyyy" is cut to "/x/yy".
  makeAbsolutePath(out, 6, "/a/b", "/x/yyyy");
  EXPECT_STREQ(out, "/x/yy");  // cut at the size
  char rel[64];
  makeRelativePath(rel, sizeof rel, "/a/b", "/a/b/c/d.txt");
  EXPECT_STREQ(rel, "c/d.txt");
  // A URL cannot be expressed relative to a folder, so it must come back unchanged.
  makeRelativePath(rel, sizeof rel, "/a/b", "http://h/x");
  EXPECT_STREQ(rel, "http://h/x");
}

TEST_F(EngineDirs, NumberedFilesRotateAndFallBackToAUniqueName) {
  lxtest::TempDir work;
  lx::setPrivateDirectory(work.path().c_str());
  // The last number of a rotation of 20: the next is (19 + 1) % 20 = 0, and as the folder is still
  // empty that name is taken at once.
  int16_t counter = 19;
  EXPECT_EQ(std::string(NumberedPrivateDirPath(17, counter, 20).text()), work.file("SRCH0.SRS"));
  EXPECT_EQ(counter, 0);
  // All twenty present and held open so that none can be deleted.
  File held[20];
  for (int i = 0; i < 20; ++i) {
    std::string name = work.write("SRCH" + std::to_string(i) + ".SRS", "r");
    ASSERT_EQ(held[i].open(name.c_str(), kOpenRead), 0);
  }
  // The search tries 6 to 19, then 0 to 5, finds each of the twenty files held, and falls back to
  // number 20 + 1 = 21.
  counter = 5;
  NumberedPrivateDirPath taken(17, counter, 20);
  EXPECT_EQ(std::string(taken.text()), work.file("SRCH21.SRS"));
  for (File& f : held) f.close();
  // Now the next one can be deleted and is taken.
  counter = 5;
  EXPECT_EQ(std::string(NumberedPrivateDirPath(17, counter, 20).text()), work.file("SRCH6.SRS"));
  // The constructor deletes the old file but creates no new one, so the name it hands out is free.
  EXPECT_FALSE(PathName(work.file("SRCH6.SRS").c_str()).exists());
}
