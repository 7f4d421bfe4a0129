/*
 * Checks the exact bytes of the highlight file, the replacing of what already stands at the output
 * name, and the answers for names that cannot be written. Each test uses a temporary folder of its
 * own, and the expected text is spelled out or built up beside the calls.
 */
#include "SEARCH/pdf_highlight_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <string>

#include "OBJECTS/engine_dirs.h"
#include "support/temp_dir.h"

namespace {

// Names that begin with a dot are not counted, which leaves out the entries "." and "..".
int filesIn(const std::string& folder) {
  int n = 0;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++n;
  closedir(dir);
  return n;
}

TEST(PdfHighlightFile, WritesNameHitsAndPageMapExactly) {
  lxtest::TempDir dir;
  PdfHighlightFile file;
  file.setFileName("/docs/report.pdf");
  file.addHit(12);
  file.addHit(7);
  file.addHit(300);
  file.addPageMapEntry(0, 0);
  // The arguments are word number, then position, but the line has the position first: "4096 150".
  file.addPageMapEntry(150, 4096);
  std::string out = dir.file("hl.txt");
  ASSERT_EQ(file.write(out.c_str()), 0);
  EXPECT_EQ(lxtest::readFile(out),
            "Lexhound Highlight File\r\n[File]\r\n/docs/report.pdf\r\n[Hits]\r\n3\r\n"
            "12\r\n7\r\n300\r\n[PageMap]\r\n2\r\n0 0\r\n4096 150\r\n");
  EXPECT_EQ(filesIn(dir.path()), 1);  // no work file left behind
}

TEST(PdfHighlightFile, EmptyDocumentHasZeroCounts) {
  lxtest::TempDir dir;
  PdfHighlightFile file;
  std::string out = dir.file("empty.txt");
  ASSERT_EQ(file.write(out.c_str()), 0);
  // The blank line after [File] is the empty file name; both lists still write their count of 0.
  EXPECT_EQ(lxtest::readFile(out), "Lexhound Highlight File\r\n[File]\r\n\r\n[Hits]\r\n0\r\n[PageMap]\r\n0\r\n");
}

TEST(PdfHighlightFile, ManyEntriesGrowTheArrays) {
  lxtest::TempDir dir;
  PdfHighlightFile file;
  std::string expectHits, expectMap;
  // 57 hits and 2 * 57 = 114 map slots go well beyond the 20 and 40 that the constructor hands to
  // the arrays.
  for (int i = 0; i < 57; ++i) {
    file.addHit(i * 3);
    file.addPageMapEntry(i * 10, i * 100 + 1);
    expectHits += std::to_string(i * 3) + "\r\n";
    expectMap += std::to_string(i * 100 + 1) + " " + std::to_string(i * 10) + "\r\n";
  }
  file.setFileName("x");
  EXPECT_EQ(file.hitCount(), 57);
  EXPECT_EQ(file.pageMapCount(), 57);
  std::string out = dir.file("many.txt");
  ASSERT_EQ(file.write(out.c_str()), 0);
  EXPECT_EQ(lxtest::readFile(out), "Lexhound Highlight File\r\n[File]\r\nx\r\n[Hits]\r\n57\r\n" + expectHits +
                                       "[PageMap]\r\n57\r\n" + expectMap)
      << "name";
}

TEST(PdfHighlightFile, ReplacesAnEarlierFileAndALinkWithoutFollowingIt) {
  lxtest::TempDir dir;
  std::string victim = dir.write("victim.txt", "keep me");
  std::string out = dir.file("~lxpdf.tmp");
  ASSERT_EQ(symlink(victim.c_str(), out.c_str()), 0);
  PdfHighlightFile file;
  file.setFileName("a.pdf");
  ASSERT_EQ(file.write(out.c_str()), 0);
  EXPECT_EQ(lxtest::readFile(victim), "keep me");
  struct stat st;
  // lstat looks at the name itself and would report a link as a link, so a regular file here shows
  // that the link was replaced.
  ASSERT_EQ(lstat(out.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  file.setFileName("b.pdf");
  // Now a regular file stands at the name, and a second write of the same object has to replace
  // that as well.
  ASSERT_EQ(file.write(out.c_str()), 0);
  EXPECT_NE(lxtest::readFile(out).find("\r\nb.pdf\r\n"), std::string::npos);
}

TEST(PdfHighlightFile, FailedCreateIsReported) {
  lxtest::TempDir dir;
  PdfHighlightFile file;
  // The folder does not exist, so the work file cannot be created beside the output and write
  // fails before any text goes out.
  EXPECT_EQ(file.write(dir.file("missing/sub/hl.txt").c_str()), -1);
  EXPECT_EQ(file.write(""), -1);
  EXPECT_EQ(file.write(nullptr), -1);
}

TEST(PdfHighlightFile, DefaultNameLivesInThePrivateFolder) {
  lxtest::TempDir dir;
  lx::setPrivateDirectory(dir.path().c_str());
  DString name;
  PdfHighlightFile::defaultOutputName(name);
  // Reset before the check, because the setting is held outside this test and would otherwise
  // still name a folder that goes away with it.
  lx::setPrivateDirectory(nullptr);
  EXPECT_EQ(std::string(name.text()), dir.file("~lxpdf.tmp"));
}

}  // namespace
