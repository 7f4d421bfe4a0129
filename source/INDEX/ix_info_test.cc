/*
 * Builds a small index folder by hand, from a header, a newly created key file and two stub files,
 * then fills an IxInfo from it and compares figures and text lines. A second case takes a folder
 * with no index and a name that is not known. Each test has its own temporary folder.
 */
#include "INDEX/ix_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "IO/key_file.h"
#include "IO/vlr_file.h"
#include "OBJECTS/xstring.h"
#include "tests/support/temp_dir.h"

namespace {

// ASSERT_NE leaves just this helper when the open fails: the failure is recorded, but the calling
// test goes on.
void writeFileAt(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

TEST(IxInfoTest, LinesOfAnIndex) {
  lxtest::TempDir dir;
  IndexInfo h;
  h.initNew("Info Index", "tester");
  h.Version = 525;
  h.DocCount = 1500;
  h.ObsoleteCount = 20;
  h.WordCount = 1234567;
  h.CaseInsensitive = 1;
  h.AccentInsensitive = 0;
  h.RelativePaths = 0;
  h.FlagsValid = 1;
  h.Compressed = 0;
  ASSERT_EQ(h.write(dir.file("INDEX_I.IX").c_str()), 0);
  KeyFile k;
  ASSERT_EQ(k.create(dir.file("INDEX_K.IX").c_str(), 512), 0);
  k.close();
  writeFileAt(dir.file("INDEX_R.IX"), "Lexhound Index File (R)\r\n");
  writeFileAt(dir.file("INDEX_U.IX"), "");

  IxInfo info;
  ASSERT_EQ(info.fill(nullptr, dir.path().c_str()), 0);
  EXPECT_EQ(info.versionMajor, 5);
  EXPECT_EQ(info.versionMinor, 25);
  EXPECT_EQ(info.liveDocs, 1480);
  XString line(512);
  info.getLine(line, 1);
  // rfind with start 0 can match at the beginning alone, so this is a starts-with test.
  EXPECT_EQ(std::string(line.text()).rfind(" Type:       ", 0), 0u);
  EXPECT_NE(std::string(line.text()).find(" (absolute paths)"), std::string::npos);
  const int length = info.getLine(line, 2);
  EXPECT_EQ(length, line.length());
  EXPECT_EQ(std::string(line.text()).rfind(" Directory:  " + dir.path(), 0), 0u);
  info.getLine(line, 4);
  EXPECT_NE(std::string(line.text()).find("   Obsolete documents:     20 "), std::string::npos);
  info.getLine(line, 5);
  // With Compressed at 0 the left column is 24 blanks, which keeps the right column in place.
  EXPECT_STREQ(line.text(), (" Compressed: " + std::string(24, ' ') + "   Total documents:     1,500").c_str());
  info.getLine(line, 6);
  EXPECT_STREQ(line.text(), " Version:    Lexhound  5.25             Total words:     1,234,567");
  info.getLine(line, 7);
  EXPECT_EQ(std::string(line.text()).rfind(" Size:       ", 0), 0u);
  EXPECT_NE(std::string(line.text()).find(" bytes"), std::string::npos);
  info.getLine(line, 8);
  EXPECT_STREQ(line.text(), "???????");
}

TEST(IxInfoTest, FolderWithoutIndexAndUnknownName) {
  lxtest::TempDir dir;
  IxInfo info;
  EXPECT_EQ(info.fill(nullptr, dir.path().c_str()), -1);
  XString line(512);
  info.getLine(line, 1);
  EXPECT_STREQ(line.text(), "[Unable to access index]");
  for (int n = 2; n <= 7; ++n) EXPECT_EQ(info.getLine(line, n), 0) << n;
  EXPECT_EQ(info.fill("No Such Index Anywhere", nullptr), -1);
}

}  // namespace
