// Indexing a real Linux folder as a user's would be: names that differ only
// in case, a name holding '>', a named pipe, a very long line and the index
// folder inside the folder indexed; updated again and again, every document
// is found exactly once, with its own words.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "API/lxh_api.h"
#include "API/lxh_index_info.h"
#include "API/lxh_job_records.h"
#include "support/engine_index.h"
#include "support/temp_dir.h"

namespace {

class LinuxFolder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(engine_.start(), 0); }
  // The index job over the folder and its subfolders; its result.
  int16_t index(bool create) {
    lxhIndexJob job;
    std::snprintf(job.indexName, sizeof job.indexName, "%s", "Folder");
    std::snprintf(job.indexPath, sizeof job.indexPath, "%s", indexFolder().c_str());
    std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s<+>", docs_.path().c_str());
    job.create = create ? 1 : 0;
    job.add = 1;
    job.relativePaths = 1;  // as a script's CREATE makes it
    job.addToLibrary = 0;
    int16_t r = 5;
    lxhsDoIndexJob(&job, &r);
    return r;
  }
  std::string indexFolder() const { return docs_.file("ix"); }
  // The documents found, each with the word count of its record.
  std::map<std::string, int32_t> found(const std::string& request, const std::string& conditions = "") {
    std::map<std::string, int32_t> out;
    for (const RetrievedFile& f : lxtest::searchIndex(indexFolder(), request, conditions).documents) {
      EXPECT_EQ(out.count(f.fileName), 0u) << f.fileName << " found twice for " << request;
      out[f.fileName] = f.wordCount;
    }
    return out;
  }

  lxtest::EngineIndex engine_;  // the engine, up while the test runs
  lxtest::TempDir docs_;
};

// "wa", "wb", ... "wzz": words of letters only, all different.
std::string wordNumber(int n) {
  std::string w = "w";
  do {
    w += static_cast<char>('a' + n % 26);
    n /= 26;
  } while (n > 0);
  return w;
}

TEST_F(LinuxFolder, EveryDocumentIsFoundOnceWithItsOwnWordsUpdateAfterUpdate) {
  // Each document: "quartz" and a word of its own.
  const std::map<std::string, std::string> own = {
      {"Report.txt", "capitalname"}, {"report.txt", "smallname"}, {"Docs/x.txt", "capitalfolder"},
      {"docs/x.txt", "smallfolder"}, {"a>b.txt", "greaterthan"},
  };
  for (const auto& [name, word] : own) docs_.write(name, "quartz " + word + "\n");
  // One line of 60 KB, its own word at its very end.
  std::string line = "quartz";
  int32_t words = 1;
  for (int i = 0; line.size() < 60000; ++i, ++words) line += " " + wordNumber(i);
  line += " longlineend";
  ++words;
  const std::string longFile = docs_.write("long.txt", line + "\n");
  const std::string pipe = docs_.file("feed.pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

  for (int run = 0; run < 3; ++run) {                // made, then updated twice
    ASSERT_EQ(index(run == 0), 0) << "run " << run;  // a pipe opened would wait for ever
    std::map<std::string, int32_t> all = found("quartz");
    std::vector<std::string> names;
    for (const auto& [name, count] : all) names.push_back(name);
    std::vector<std::string> expected = {longFile};
    for (const auto& [name, word] : own) expected.push_back(docs_.file(name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "run " << run;
    for (const auto& [name, word] : own) {
      const std::map<std::string, int32_t> one = found(word);
      EXPECT_EQ(one.size(), 1u) << word << ", run " << run;
      EXPECT_EQ(one.count(docs_.file(name)), 1u) << word << ", run " << run;
    }
    // The long line keeps every word, its last one too.
    EXPECT_EQ(all[longFile], words) << "run " << run;
    EXPECT_EQ(found("longlineend").count(longFile), 1u);
    EXPECT_EQ(found(wordNumber(6000)).count(longFile), 1u);
    // The file named with '>' is a file to its file conditions too.
    EXPECT_EQ(found("quartz", "xfilter (name \"" + docs_.file("a>b.txt") + "\")").size(), 1u);
  }
  // Nothing was read twice, and none of the index's own files is a document.
  lxhIndexInfo info;
  int16_t r = -1;
  lxhsGetIndexInfo(indexFolder().c_str(), &info, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(info.docCount, 6);
  EXPECT_EQ(info.obsoleteCount, 0);
  // The pipe is a problem file of each run.
  const std::string log = lxtest::readFile(indexFolder() + "/INDEXLOG.DAT");
  EXPECT_NE(log.find(pipe + " in " + docs_.path()), std::string::npos) << log;
}

TEST_F(LinuxFolder, AScriptCreatingAKnownNameElsewhereLeavesTheFirstIndexWhole) {
  docs_.write("a.txt", "harbour\n");
  const std::string first = docs_.file("first"), second = docs_.file("second");
  auto run = [&](const std::string& folder, const std::string& name) {
    const std::string script =
        docs_.write(name + ".lxs", "LEXHOUND SCRIPT\nSET INDEXNAME x\nSET INDEXPATH " + folder + "\nSET DOCPATH " +
                                       docs_.path() + "\nSET FILTER *.txt\nCREATE\nADD\n");
    int16_t r = 7;
    lxhsRunScript(script.c_str(), &r);
    return r;
  };
  ASSERT_EQ(run(first, "one"), 0);
  ASSERT_EQ(run(second, "two"), 0);  // the same name, in the same library
  lxhIndexInfo info;
  int16_t r = -1;
  lxhsGetIndexInfo(first.c_str(), &info, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(info.docCount, 1);
  lxhsGetIndexInfo(second.c_str(), &info, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(info.docCount, 1);
}

}  // namespace
