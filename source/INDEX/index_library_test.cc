/*
 * Checks IndexLibrary through its public calls and through the exact bytes it leaves on disk. The
 * fixture points the engine's private and home folders at temp folders, so relative names,
 * create() and loadAll() resolve inside the test. Each test then builds its own IndexLibrary,
 * fills it by add() or from files written beforehand, and compares positions, names and saved
 * text. The two folder settings are the state shared through the engine, and TearDown resets them
 * after each test.
 */
#include "INDEX/index_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "OBJECTS/engine_dirs.h"
#include "support/captured_messages.h"
#include "support/temp_dir.h"

namespace {

// Private and home folders in temp folders for the length of a test.
class IndexLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::setPrivateDirectory(work.path().c_str());
    lx::setHomeDirectory(home.path().c_str());
  }
  void TearDown() override {
    lx::setPrivateDirectory(nullptr);
    lx::setHomeDirectory(nullptr);
  }
  std::string own() const { return work.file("IXLIB.ILB"); }

  // Fixture members are destroyed after TearDown, so the engine has stopped pointing at these
  // folders by the time the objects go.
  lxtest::TempDir work;
  lxtest::TempDir home;
};

TEST_F(IndexLibraryTest, AddKeepsNameOrderAndWritesTheFile) {
  IndexLibrary lib;
  lib.setFileName(own().c_str());
  ASSERT_EQ(lib.add("  zebra ", "/data/z"), 0);
  ASSERT_EQ(lib.add("Apple", "/data/a"), 0);
  ASSERT_EQ(lib.add("mango", "/data/m"), 0);
  // The name is already taken apart from its case, so the entry is refused although its path is
  // new; the count below stays 3.
  EXPECT_EQ(lib.add("APPLE", "/data/other"), -1);
  ASSERT_EQ(lib.getCount(), 3);
  // Positions follow the name order, not the order of adding: zebra came first and ends at 2,
  // without the blanks around it.
  EXPECT_STREQ(lib.getName(0), "Apple");
  EXPECT_STREQ(lib.getName(1), "mango");
  EXPECT_STREQ(lib.getName(2), "zebra");
  EXPECT_EQ(lib.getName(3), nullptr);
  EXPECT_EQ(lib.getPath(-1), nullptr);
  // add() has already saved, so nothing is pending even though the test never asks for a save.
  EXPECT_FALSE(lib.isChanged());
  // The format is a title line, the number of entries, then one quoted name and path per line,
  // with CR LF line ends.
  EXPECT_EQ(lxtest::readFile(own()),
            "Lexhound Index Library\r\n3\r\n"
            "\"Apple\", \"/data/a\"\r\n\"mango\", \"/data/m\"\r\n\"zebra\", \"/data/z\"\r\n");

  ASSERT_EQ(lib.remove("MANGO"), 0);
  // The first removal took the entry, so the same name in another case now finds nothing; the file
  // below was rewritten with a count of 2.
  EXPECT_EQ(lib.remove("mango"), -1);
  EXPECT_EQ(lxtest::readFile(own()),
            "Lexhound Index Library\r\n2\r\n\"Apple\", \"/data/a\"\r\n\"zebra\", \"/data/z\"\r\n");
}

TEST_F(IndexLibraryTest, NamesIgnoreCaseAndBlanksPathsAreExact) {
  IndexLibrary lib;
  lib.setFileName(own().c_str());
  lib.add("Project Files", "/Data/Proj");
  lib.add("Other", "/data/proj");  // another folder: paths are bytes
  // Sorting puts Other at 0 and Project Files at 1, so the expected numbers here are the reverse
  // of the order of adding.
  EXPECT_EQ(lib.findByName("  project FILES  "), 1);
  // The whole name must match; the beginning of one is not enough.
  EXPECT_EQ(lib.findByName("project"), -1);
  EXPECT_EQ(lib.findByPath("/Data/Proj"), 1);
  EXPECT_EQ(lib.findByPath("/data/proj"), 0);
  EXPECT_EQ(lib.findByPath("/DATA/PROJ"), -1);
  EXPECT_STREQ(lib.getNameByPath("/Data/Proj"), "Project Files");
  EXPECT_STREQ(lib.getNameByPath("/data/proj"), "Other");
  EXPECT_STREQ(lib.getPathByName("PROJECT files"), "/Data/Proj");
  EXPECT_EQ(lib.getPathByName("none"), nullptr);
  lib.setCurrentByName("project files");
  EXPECT_EQ(lib.current(), 1);
  // Only 0 and 1 are valid with two entries, so 7 falls back to the first entry instead of keeping
  // the previous choice of 1.
  lib.setCurrent(7);
  EXPECT_EQ(lib.current(), 0);
}

TEST_F(IndexLibraryTest, ReadingRenamesDuplicateNamesAndDropsDuplicatePaths) {
  const std::string first = work.write("one.ilb",
                                       "lexhound index library\r\n2\r\n"
                                       "\"Docs\", \"/x/docs\"\r\n\"Mail\", \"/x/mail\"\r\n");
  // This file has bare LF line ends, a count of 9 over four lines, and a last line without a path.
  // It is still read: the entries come from the lines present, and the line without a path is
  // skipped.
  const std::string second = work.write("two.ilb",
                                        "Lexhound Index Library\n9\n"
                                        "\"docs\", \"/y/docs\"\n\"Other\", \"/x/mail\"\n"
                                        "\"DOCS\", \"/z/docs\"\n"
                                        "lonely\n");
  IndexLibrary lib;
  ASSERT_EQ(lib.read(first.c_str(), false), 0);
  ASSERT_EQ(lib.read(second.c_str(), true), 0);
  // Two entries come from the first file and two from the second. Other is dropped because /x/mail
  // already belongs to Mail.
  ASSERT_EQ(lib.getCount(), 4);
  EXPECT_STREQ(lib.getName(0), "Docs");
  // The number rises until the name is free: docs meets Docs and becomes #2, then DOCS finds both
  // taken and becomes #3. The spelling from the file is kept.
  EXPECT_STREQ(lib.getName(1), "docs #2");
  EXPECT_STREQ(lib.getName(2), "DOCS #3");
  EXPECT_STREQ(lib.getName(3), "Mail");
  EXPECT_STREQ(lib.getPath(2), "/z/docs");
  EXPECT_TRUE(lib.isShared(1));
  EXPECT_FALSE(lib.isShared(0));
  EXPECT_EQ(lib.findByName("Other"), -1);
  // Reading a shared library leaves the file name alone, so later saves still go to the own
  // library.
  EXPECT_STREQ(lib.fileName(), first.c_str());
}

TEST_F(IndexLibraryTest, SharedEntriesAreNeverWritten) {
  const std::string shared = home.write("team.ilb", "Lexhound Index Library\r\n1\r\n\"Team\", \"/t\"\r\n");
  IndexLibrary lib;
  lib.setFileName(own().c_str());
  ASSERT_EQ(lib.read(shared.c_str(), true), 0);
  ASSERT_EQ(lib.add("Mine", "/m"), 0);
  EXPECT_EQ(lib.getCount(), 2);
  // getCount() includes the shared entry and ownCount() leaves it out; the count line written to
  // the file is the own one.
  EXPECT_EQ(lib.ownCount(), 1);
  EXPECT_EQ(lxtest::readFile(own()), "Lexhound Index Library\r\n1\r\n\"Mine\", \"/m\"\r\n");
  EXPECT_EQ(lxtest::readFile(shared), "Lexhound Index Library\r\n1\r\n\"Team\", \"/t\"\r\n");
}

TEST_F(IndexLibraryTest, WrongTitleAndMissingFilesAreNotRead) {
  IndexLibrary lib;
  lib.setFileName(own().c_str());
  lib.add("Kept", "/k");
  const std::string bad = work.write("bad.ilb", "Some Other List\r\n1\r\n\"A\", \"/a\"\r\n");
  EXPECT_EQ(lib.read(bad.c_str(), true), -1);
  EXPECT_EQ(lib.read(work.file("absent.ilb").c_str(), true), -1);
  EXPECT_EQ(lib.getCount(), 1);
  // Nor as the own library: the entries and the file name stay.
  EXPECT_EQ(lib.read(bad.c_str(), false), -1);
  EXPECT_EQ(lib.getCount(), 1);
  EXPECT_EQ(std::string(lib.fileName()), own());
  // A relative name is looked for in the private folder, then the home folder.
  home.write("homelib.ilb", "Lexhound Index Library\r\n1\r\n\"H\", \"/h\"\r\n");
  // The private folder has no homelib.ilb, so the search goes on to the home folder and adds H
  // beside Kept.
  EXPECT_EQ(lib.read("homelib.ilb", true), 0);
  EXPECT_GE(lib.findByName("h"), 0);
  EXPECT_EQ(lib.getCount(), 2);
}

TEST_F(IndexLibraryTest, RelativePathsRoundTripToTheSameAbsolutePath) {
  const std::string index = work.path() + "/indexes/first";
  IndexLibrary lib;
  lib.setRelativePaths(true);
  lib.setFileName(own().c_str());
  ASSERT_EQ(lib.add("First", index.c_str()), 0);
  ASSERT_EQ(lib.add("Elsewhere", "/opt/elsewhere"), 0);
  const std::string text = lxtest::readFile(own());
  // The index lies below the folder of the library file, so that leading part is left out;
  // /opt/elsewhere lies outside it and is written in full.
  EXPECT_NE(text.find("\"First\", \"indexes/first\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"Elsewhere\", \"/opt/elsewhere\""), std::string::npos) << text;
  IndexLibrary back;
  // The reader is not told about relative paths, yet it gives back the absolute path.
  ASSERT_EQ(back.read(own().c_str(), false), 0);
  EXPECT_STREQ(back.getPathByName("first"), index.c_str());
  EXPECT_STREQ(back.getPathByName("elsewhere"), "/opt/elsewhere");
}

TEST_F(IndexLibraryTest, AFailedSaveKeepsTheOldFileAndPosts152) {
  IndexLibrary lib;
  lib.setFileName(own().c_str());
  ASSERT_EQ(lib.add("Old", "/old"), 0);
  const std::string before = lxtest::readFile(own());
  // A folder where the temporary file must go makes the save fail.
  ASSERT_EQ(::mkdir((own() + ".~tmp").c_str(), 0700), 0);
  // The entry inside keeps the folder from being removed as an empty one, so the obstacle stays in
  // the way of the save.
  ASSERT_EQ(::mkdir((own() + ".~tmp/x").c_str(), 0700), 0);
  lxtest::CapturedMessages messages;
  lib.add("New", "/new");
  EXPECT_TRUE(messages.contains("Unable to save index library")) << messages.texts().size();
  EXPECT_EQ(lxtest::readFile(own()), before);
  // The new entry exists in memory but not on disk, so the library still counts as changed.
  EXPECT_TRUE(lib.isChanged());
}

TEST_F(IndexLibraryTest, CreateSwitchesToANewEmptyLibrary) {
  IndexLibrary lib;
  lib.setFileName(own().c_str());
  lib.add("Old", "/old");
  lxtest::CapturedMessages messages;
  ASSERT_EQ(lib.create("second", false), 0);
  EXPECT_EQ(lib.getCount(), 0);
  // The bare name gets the extension .ILB and is placed in the private folder.
  EXPECT_STREQ(lib.fileName(), work.file("second.ILB").c_str());
  EXPECT_EQ(lxtest::readFile(work.file("second.ILB")), "Lexhound Index Library\r\n0\r\n");
  EXPECT_TRUE(messages.contains("created"));
  // The library exists now: the question is answered no, nothing changes.
  lib.add("Entry", "/e");
  messages.clear();
  EXPECT_EQ(lib.create("second", true), -1);
  EXPECT_FALSE(messages.texts().empty());
  // Entry is still there, so a refused create() does not empty the library it was called on.
  EXPECT_EQ(lib.getCount(), 1);
}

TEST_F(IndexLibraryTest, LoadAllAddsTheHomeLibraryToTheSharedList) {
  work.write("IXLIB.ILB", "Lexhound Index Library\r\n1\r\n\"Own\", \"/own\"\r\n");
  home.write("ixlib.ilb", "Lexhound Index Library\r\n1\r\n\"Home\", \"/home\"\r\n");
  // The comma in this file name is why its path is quoted in the shared list, where commas
  // separate the names.
  const std::string extra = home.write("a,b.ilb", "Lexhound Index Library\r\n1\r\n\"Extra\", \"/extra\"\r\n");
  IndexLibrary lib;
  DString shared(("\"" + extra + "\"").c_str());
  bool changed = false;
  lib.loadAll("", shared, &changed);
  EXPECT_TRUE(changed);
  // The home library is appended after a comma, without quotes since its path has no comma.
  EXPECT_EQ(std::string(shared.text()), "\"" + extra + "\"," + home.file("ixlib.ilb"));
  EXPECT_EQ(lib.getCount(), 3);
  EXPECT_FALSE(lib.isShared(lib.findByName("own")));
  EXPECT_TRUE(lib.isShared(lib.findByName("home")));
  EXPECT_TRUE(lib.isShared(lib.findByName("extra")));
  // The file on disk is IXLIB.ILB, so it was found in spite of its case; the name reported keeps
  // the lower-case default.
  EXPECT_STREQ(lib.fileName(), work.file("ixlib.ilb").c_str());

  // Already listed: the option stays as it is.
  IndexLibrary again;
  again.loadAll("", shared, &changed);
  // The flag was still true from the first call, so this shows that loadAll() also sets it to
  // false.
  EXPECT_FALSE(changed);
  EXPECT_EQ(again.getCount(), 3);
}

TEST_F(IndexLibraryTest, LoadAllFallsBackToTheHomeLibrary) {
  home.write("ixlib.ilb", "Lexhound Index Library\r\n1\r\n\"Home\", \"/home\"\r\n");
  IndexLibrary lib;
  DString shared("");
  lib.loadAll("mine.ilb", shared);
  ASSERT_EQ(lib.getCount(), 1);
  // With no mine.ilb in the private folder, the home entries are taken as own ones, while the file
  // name stays mine.ilb in the private folder.
  EXPECT_FALSE(lib.isShared(0));
  EXPECT_STREQ(lib.fileName(), work.file("mine.ilb").c_str());
  EXPECT_TRUE(shared.isBlank());
}

}  // namespace
