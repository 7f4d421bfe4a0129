/*
 * Fills job records by hand, dumps them and checks the text. The index job is compared as a whole,
 * so a changed label, blank or order fails the test; the search job is checked in pieces, which
 * leaves its pointer lines out of the comparison.
 */
#include "INDEX/job_dumps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "API/lxh_job_records.h"
#include "tests/support/temp_dir.h"

TEST(JobDumps, IndexJobWithItsFileSpec) {
  lxtest::TempDir dir;
  // The list has CR LF line ends, and the expected text has neither character.
  std::string list = dir.write("dirs.txt", "/data/a\r\n/data/b c\r\n");
  lxhIndexJob job;
  job.create = 1;
  job.addToLibrary = 1;
  job.caseSensitive = 1;
  job.add = 1;
  job.compress = 1;
  std::strcpy(job.indexPath, "/ix/one");
  std::strcpy(job.indexName, "One");
  job.flags = lxhIndexJob::lxhAlwaysAdd;
  // The literal's own closing zero follows the written one and forms the empty string that ends
  // the set.
  job.toAdd.includeFilters = "*.txt\0*.doc\0";
  job.toAdd.dirs = "/x\0/y\0";
  std::strcpy(job.toAdd.dir, "/data<+>");
  std::strcpy(job.toAdd.dirListName, list.c_str());
  DString out;
  dumpIndexJob(out, job);
  // The blanks before ")" and at line ends count: each option, action and set member brings one
  // after it.
  const std::string want =
      "Actions:           Create(addToLibrary caseSensitive ) Add Compress \n"
      "IndexPath:         /ix/one\n"
      "IndexName:         One\n"
      "Options:           allowConcurrentAccess=no lxhAlwaysAdd \n"
      "Files to Index:   \n"
      "        Directories: /x /y \n"
      "        Directory:  \"/data<+>\"\n"
      "        Directories in " +
      list +
      " = \"/data/a\" \"/data/b c\"\n"
      "        Include:    *.txt *.doc \n"
      "        Exclude:    \n";
  EXPECT_EQ(std::string(out.text()), want);
}

TEST(JobDumps, SearchJobFields) {
  lxhSearchJob job;
  std::strcpy(job.request, "apple and pear");
  // 0x30 must come out as 30; a decimal dump would show 48.
  job.searchFlags = 0x30;
  job.action.searchIndexes = 1;
  job.indexesToSearch = "/ix/one\0/ix/two\0";
  DString out;
  dumpSearchJob(out, job);
  const std::string text = out.text();
  EXPECT_EQ(text.rfind("SearchJob:\n    request:              apple and pear\n", 0), 0u);
  EXPECT_NE(text.find("    searchFlags:          30\n"), std::string::npos);
  EXPECT_NE(text.find("    action.searchFiles:   No\n    action.searchIndexes: Yes\n"), std::string::npos);
  EXPECT_NE(text.find("    indexesToSearch:      /ix/one /ix/two \nEnd\n"), std::string::npos);
  // The file section must be missing altogether when searchFiles is 0.
  EXPECT_EQ(text.find("Files to Search"), std::string::npos);
}
