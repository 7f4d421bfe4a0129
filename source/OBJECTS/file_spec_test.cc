/*
 * Builds selection records over small folder trees and compares the lines written, their order and
 * both counters with what was put on disk. Most tests fill the fixed fields and the zero-separated
 * lists of a record, hand it to a FileSpec and list into a string stream. Others check that the
 * object owns its lists, that refused names reach the callback, and that a missing entry is
 * logged. The records point into local strings, which have to live until the FileSpec has been
 * built.
 */
#include "OBJECTS/file_spec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "OBJECTS/abort_checker.h"
#include "OBJECTS/debug_log.h"
#include "support/temp_dir.h"

namespace {

using lxtest::splitLines;

void setField(char* field, const std::string& text) {
  // Zeroing all 512 bytes and copying at most 511 leaves a terminator in place; a longer text is
  // cut.
  std::memset(field, 0, 512);
  std::strncpy(field, text.c_str(), 511);
}

TEST(FileSpec, AssignKeepsItsOwnCopiesOfThePatternLists) {
  // The length 13 is needed to keep the inner zeros: 5 + 1 + 5 + 1 characters plus the literal's
  // own terminator, which serves as the empty entry that ends the list.
  std::string include("*.txt\0*.doc\0", 13);
  std::string exclude("*/old/*\0", 9);
  lxhFileSpec rec;
  rec.includeFilters = include.c_str();
  rec.excludeFilters = exclude.c_str();
  FileSpec spec(nullptr, rec);
  include.assign(include.size(), 'z');  // the caller's texts may go away
  ASSERT_EQ(spec.includes().count(), 2);
  EXPECT_STREQ(spec.includes().at(1), "*.doc");
  // The field holds both patterns, but as a C string it ends at the first zero, so only "*.txt" is
  // compared.
  EXPECT_STREQ(spec.record().includeFilters, "*.txt");
  EXPECT_NE(spec.record().includeFilters, include.c_str());
  EXPECT_FALSE(spec.hasNoIncludeFilter());
  spec.setIncludeFilters(" ");
  EXPECT_TRUE(spec.hasNoIncludeFilter());
  spec.clear();
  EXPECT_EQ(spec.excludes().count(), 0);
  EXPECT_TRUE(spec.hasNoIncludeFilter());
}

TEST(FileSpec, ListsFolderDirectoryListExtraFoldersAndFileList) {
  lxtest::TempDir t;
  t.write("main/m.txt", "mm");
  t.write("main/m.doc", "d");
  t.write("listed/l.txt", "l");
  t.write("listed/sub/deep.txt", "deep");
  std::string single = t.write("single.txt", "single");
  t.write("empty.txt", "");
  t.write("extra/e.txt", "eee");
  std::string named = t.write("named.doc", "named");
  // One line names a folder with its subfolders, one a single file, and the blank line must be
  // ignored rather than taken for a folder.
  t.write("dirs.lst", t.file("listed") + "<+>\n" + single + "\n\n");
  t.write("files.lst", named + "\n" + t.file("missing.doc") + "\n");
  // The first zero ends the folder name, the second ends the list.
  std::string extra = t.file("extra") + std::string(1, '\0') + std::string(1, '\0');
  std::string include("*.txt\0", 7);

  lxhFileSpec rec;
  rec.includeFilters = include.c_str();
  rec.dirs = extra.c_str();
  setField(rec.dir, t.file("main"));
  setField(rec.dirListName, t.file("dirs.lst"));
  setField(rec.fileListName, t.file("files.lst"));
  FileSpec spec(nullptr, rec);
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  ASSERT_EQ(spec.listFiles(out, false, true, files, bytes), 0);
  // The order is that of the sources: folder, directory list, extra folders, file list. main/m.doc
  // fails the "*.txt" pattern, while named.doc appears despite it; missing.doc leaves no line.
  EXPECT_EQ(splitLines(out.str()),
            (std::vector<std::string>{
                "2 " + t.file("main/m.txt"), "1 " + t.file("listed/l.txt"), "4 " + t.file("listed/sub/deep.txt"),
                "6 " + single, "3 " + t.file("extra/e.txt"),
                "5 " + named,  // file lists are not filtered
            }));
  EXPECT_EQ(files, 6);
  EXPECT_EQ(bytes, 2 + 1 + 4 + 6 + 3 + 5);
}

TEST(FileSpec, AFolderIsListedOnceHoweverItIsSpelt) {
  lxtest::TempDir t;
  t.write("d/a.txt", "a");
  t.write("d/sub/b.txt", "bb");
  t.write("e/c.txt", "ccc");
  char before[4096], base[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(t.path().c_str()), 0);
  // Asked of the system after the change of folder, because the temporary path may run through a
  // symbolic link and then differ from the name that relative paths resolve to.
  ASSERT_NE(getcwd(base, sizeof base), nullptr);
  const std::string d = std::string(base) + "/d";
  // The same folder as a relative name, with "./", a doubled and a trailing
  // separator; one file twice; the folder again with its subfolders, which
  // covers every other spelling and its subfolder.
  t.write("dirs.lst", "./d\n/" + d + "\n" + d + "/\n" + d + "/./sub\ne/./c.txt\n" + base + "/e//c.txt\n");
  std::string extra = d + "<+>" + std::string(2, '\0');
  lxhFileSpec rec;
  setField(rec.dir, "d");
  setField(rec.dirListName, "dirs.lst");
  rec.dirs = extra.c_str();
  FileSpec spec(nullptr, rec);
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  const int listed = spec.listFiles(out, false, false, files, bytes);
  // The working folder belongs to the whole process, so it is put back before an assertion can
  // leave the test.
  ASSERT_EQ(chdir(before), 0);
  ASSERT_EQ(listed, 0);
  // The four spellings and subfolders of d from the record's folder and the directory list give
  // way to the extra folder with "<+>", which is listed last. That is why c.txt, named twice in
  // the directory list, comes first and once.
  EXPECT_EQ(splitLines(out.str()),
            (std::vector<std::string>{std::string(base) + "/e/c.txt", d + "/a.txt", d + "/sub/b.txt"}));
  EXPECT_EQ(files, 3);
  EXPECT_EQ(bytes, 3 + 1 + 2);
}

TEST(FileSpec, AFolderListsAndCountsOnlyTheNamesItCanList) {
  // A folder with good.txt and "edge ": one file listed, and one counted
  // with its bytes (the refused one was counted too).
  lxtest::TempDir t;
  const std::string good = t.write("docs/good.txt", "xyz");
  const std::string edge = t.write("docs/edge ", "12345");
  lxhFileSpec rec;
  setField(rec.dir, t.file("docs"));
  std::vector<std::string> refused;
  FileSpec spec(nullptr, rec);
  spec.setRefusedNameCallback(
      [](void* ctx, const char* name, RefusedFile) { static_cast<std::vector<std::string>*>(ctx)->push_back(name); },
      &refused);
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  ASSERT_EQ(spec.listFiles(out, false, false, files, bytes), 0);
  EXPECT_EQ(splitLines(out.str()), std::vector<std::string>{good});
  EXPECT_EQ(refused, std::vector<std::string>{edge});
  EXPECT_EQ(files, 1);
  // Only the 3 bytes of good.txt count; the 5 bytes of the refused file must not be added.
  EXPECT_EQ(bytes, 3);
}

TEST(FileSpec, WithoutIncludePatternsEverythingIsListed) {
  lxtest::TempDir t;
  t.write("main/a", "1");
  t.write("main/b.x", "2");
  lxhFileSpec rec;
  setField(rec.dir, t.file("main"));
  // The record names no patterns, so the include list is empty and listFiles falls back to "*",
  // which also takes a name without an extension.
  FileSpec spec(nullptr, rec);
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  spec.listFiles(out, false, false, files, bytes);
  EXPECT_EQ(splitLines(out.str()), (std::vector<std::string>{t.file("main/a"), t.file("main/b.x")}));
}

TEST(FileSpec, UnreadableListsAreSkippedAndTheAbortCheckStopsEverything) {
  lxtest::TempDir t;
  for (int i = 0; i < 4; ++i) t.write("main/f" + std::to_string(i), "x");
  t.write("extra/e", "x");
  std::string extra = t.file("extra") + std::string(2, '\0');
  lxhFileSpec rec;
  setField(rec.dir, t.file("main"));
  setField(rec.dirListName, t.file("no-such.lst"));
  setField(rec.fileListName, t.file("no-such-either.lst"));
  rec.dirs = extra.c_str();
  {
    FileSpec spec(nullptr, rec);
    std::ostringstream out;
    int32_t files = 0, bytes = 0;
    EXPECT_EQ(spec.listFiles(out, false, false, files, bytes), 0);
    // Four files from main and one from extra: the two unreadable lists cost nothing but their own
    // entries.
    EXPECT_EQ(files, 5);
  }
  struct Stopper : AbortChecker {
    int calls = 0;
    // Says stop from the fourth call on.
    int checkAbort() override { return ++calls > 3; }
  } stopper;
  FileSpec spec(&stopper, rec);
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  // Three checks pass and three files of main are written; the fourth check stops the folder
  // listing. listFiles then returns at once, so the extra folder is not reached and the checker is
  // not asked again.
  EXPECT_EQ(spec.listFiles(out, false, false, files, bytes), -1);
  EXPECT_EQ(files, 3);  // the counters hold what was listed
  EXPECT_EQ(splitLines(out.str()).size(), 3u);
  EXPECT_EQ(stopper.calls, 4);  // nothing after the stop
}

}  // namespace

namespace {

TEST(FileSpec, AMissingFileOfTheFileListIsLoggedAndSkipped) {
  lxtest::TempDir t;
  std::string present = t.write("present.doc", "p");
  std::string missing = t.file("missing.doc");
  t.write("files.lst", present + "\n" + missing + "\n");
  lxhFileSpec rec;
  setField(rec.fileListName, t.file("files.lst"));
  FileSpec spec(nullptr, rec);
  std::string log = t.file("engine.log");
  lxhsDebugLogEx(log.c_str(), 0);
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  spec.listFiles(out, false, false, files, bytes);
  lxhsDebugLogEx("", 0);
  EXPECT_EQ(splitLines(out.str()), (std::vector<std::string>{present}));
  std::vector<std::string> logged = splitLines(lxtest::readFile(log));
  // Looks for a line that starts with the label and ends with the name, whatever stands between.
  // The size test comes first because the subtraction below it would wrap around for a line
  // shorter than the name.
  auto hasLine = [&](const std::string& label, const std::string& name) {
    for (const std::string& l : logged)
      if (l.rfind(label, 0) == 0 && l.size() >= name.size() &&
          l.compare(l.size() - name.size(), name.size(), name) == 0)
        return true;
    return false;
  };
  EXPECT_TRUE(hasLine("File not added to list because it does not exist: ", missing));
  EXPECT_TRUE(hasLine("   from file list: ", present));
  // The "from file list" line is logged only once the file has been found, so the missing name
  // must not appear under that label.
  EXPECT_FALSE(hasLine("   from file list: ", missing));
}

}  // namespace
