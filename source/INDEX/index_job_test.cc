/*
 * Runs jobs with a scripted caller and checks what reaches it: the order of messages, the abort
 * answers taken into the cancel flag, the progress figures, and the text left in INDEXLOG.DAT and
 * History.ix. Recorder plays the caller, noting message codes and handing out prepared answers.
 * Jobs whose end matters sit in an inner block, because the destructor sends 1003 and closes the
 * log; codes and files are read after the block.
 */
#include "INDEX/index_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Binary mode keeps the bytes as written, so the tests can tell CR LF in History.ix from the bare
// LF in INDEXLOG.DAT.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Must be declared before its job and so outlive it: the job's destructor still calls back with
// 1003.
struct Recorder {
  std::vector<int32_t> codes;
  std::vector<int32_t> answers;  // answers to 1001 in turn; then 0
  size_t next = 0;
  static int32_t callback(void* data, ReportMessage* m) {
    auto* r = static_cast<Recorder*>(data);
    r->codes.push_back(m->code);
    // A status message carries the address of the progress record in word4, the 1001 query carries
    // 0. The script advances on 1001 alone, so status messages use up no answer.
    if (m->code != lxhReportAbortQuery) {
      EXPECT_NE(m->word4, 0);
      EXPECT_EQ(reinterpret_cast<IndexProgressInfo*>(m->word4)->code, m->code);
      return 0;
    }
    EXPECT_EQ(m->word4, 0);
    return r->next < r->answers.size() ? r->answers[r->next++] : 0;
  }
};

TEST(IndexJobTest, EveryMessageButTheLastIsFollowedByAnAbortPoll) {
  Recorder r;
  lxhIndexJob record;
  record.pReportCallBack = &Recorder::callback;
  record.pReportData = &r;
  {
    CIndexJob job(record);
    job.reportProgress(lxhReportIndexBegin);
    job.reportProgress(lxhReportFilesListed);
    job.reportProgress(lxhReportIndexEnd);
    EXPECT_EQ(job.cancelFlag(), 0);
  }
  // Three messages give three pairs; the seventh code, 1003, comes from the destructor at the end
  // of the block.
  const std::vector<int32_t> expected = {lxhReportIndexBegin, lxhReportAbortQuery, lxhReportFilesListed,
                                         lxhReportAbortQuery, lxhReportIndexEnd,   lxhReportAbortQuery,
                                         lxhReportJobEnd};
  EXPECT_EQ(r.codes, expected);
}

TEST(IndexJobTest, AbortAnswers) {
  struct Case {
    int32_t answer;
    int32_t flag;
    size_t pollsAfter;
  };
  // -2 is final: later polls no longer reach the callback.
  const Case cases[] = {{0, 0, 2}, {-1, -1, 2}, {-2, -2, 1}, {5, 5, 2}};
  for (const Case& c : cases) {
    Recorder r;
    r.answers = {c.answer};
    lxhIndexJob record;
    record.pReportCallBack = &Recorder::callback;
    record.pReportData = &r;
    CIndexJob job(record);
    EXPECT_EQ(job.askAbort(), c.flag);
    EXPECT_EQ(job.cancelFlag(), c.flag);
    // The script is used up by now, so the second question is answered 0, and askAbort() returns
    // that 0 even after -1 or 5. After -2 the callback is not reached and -2 comes back.
    EXPECT_EQ(job.askAbort(), c.answer == -2 ? -2 : 0);
    size_t polls = 0;
    for (int32_t code : r.codes) polls += code == lxhReportAbortQuery;
    EXPECT_EQ(polls, c.pollsAfter) << c.answer;
  }
  lxhIndexJob silent;  // no callback: nothing asked, nothing changes
  CIndexJob job(silent);
  EXPECT_EQ(job.askAbort(), 0);
  job.reportProgress(lxhReportIndexBegin);
  EXPECT_EQ(job.checker().checkAbort(), 0);
}

TEST(IndexJobTest, ProgressFigures) {
  IndexProgress p;
  // 2,095,104 KB is 2,145,386,496 bytes, just below the largest signed 32-bit value
  // (2,147,483,647), and both figures must still be exact.
  p.addFileToIndex(2095104.0 * 1024);
  EXPECT_EQ(p.info.KBToIndex, 2095104);
  EXPECT_EQ(p.info.bytesToIndex, 2145386496);
  EXPECT_EQ(p.info.filesToIndex, 1);
  p.reset();
  p.addFileToIndex(100 * 1024);
  p.addFileIndexed(50 * 1024);
  EXPECT_EQ(p.info.bytesToIndex, 102400);
  EXPECT_EQ(p.info.KBIndexed, 50);
  p.computePercent();
  EXPECT_EQ(p.info.percentDone, 35);  // 70% of half read, nothing stored yet
  // Reading counts for 70 percent and storing for 30: with half the bytes read, 0.5 * 70 = 35, and
  // a finished merge adds 0.5 * 30 = 15.
  p.info.mergePercentDone = 100;
  p.computePercent();
  EXPECT_EQ(p.info.percentDone, 50);  // the read half stored as well
  p.info.step = ixStepReadingFiles;
  // Saves the reading step for endStoring() to put back. The figures at the last store are taken
  // at the end: 50 KB, or 51,200 bytes.
  p.beginStoring();
  EXPECT_EQ(p.info.step, ixStepStoringWords);
  EXPECT_EQ(p.info.mergePercentDone, 0);
  p.endStoring();
  EXPECT_EQ(p.info.step, ixStepReadingFiles);
  EXPECT_EQ(p.info.KBIndexedAtStore, 50);
  EXPECT_EQ(p.info.bytesIndexedAtStore, 51200);
}

TEST(IndexJobTest, IndexLogAndHistory) {
  lxtest::TempDir dir;
  lxhIndexJob record;
  {
    CIndexJob job(record);
    job.openIndexLog(dir.path().c_str());
    job.progress().setFileName("a.doc");
    job.progress().setFileLocation("/data");
    // No additional text is set yet, so this entry must end right after the location; the next one
    // gets the indented second line.
    job.logFileProblem("Binary file not indexed:    ");
    job.progress().setAdditionalInfo("bad header");
    job.logFileProblem("File could not be accessed: ");
  }
  const std::string log = readFile(dir.file("INDEXLOG.DAT"));
  EXPECT_NE(log.find("\nBinary file not indexed:    a.doc in /data\n"), std::string::npos) << log;
  EXPECT_NE(log.find("File could not be accessed: a.doc in /data\n    Additional information: bad header\n"),
            std::string::npos);

  appendHistory("first entry", dir.path().c_str());
  appendHistory("Restored Index", dir.path().c_str());
  const std::string history = readFile(dir.file("History.ix"));
  // A backward search from position 0 can match nowhere but at the start, so this proves that the
  // file begins with an entry header.
  ASSERT_EQ(history.rfind("***** ", 0), 0u);
  const size_t restored = history.find("Restored Index\r\n");
  const size_t first = history.find("first entry\r\n");
  ASSERT_NE(restored, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(restored, first);  // newest first
  EXPECT_NE(history.find(" ***** (5255)\r\n"), std::string::npos);
}

TEST(IndexJobTest, UnknownIndexNameFailsBeforeAnyMessageButTheLast) {
  Recorder r;
  lxhIndexJob record;
  record.pReportCallBack = &Recorder::callback;
  record.pReportData = &r;
  snprintf(record.indexName, sizeof record.indexName, "%s", "No Such Index 7Q");
  // Asks for an update without create, so the job depends on finding the name and fails before its
  // first status message.
  record.removeDeleted = 1;
  {
    CIndexJob job(record);
    EXPECT_EQ(job.execute(), -1);
  }
  EXPECT_EQ(r.codes, std::vector<int32_t>{lxhReportJobEnd});
}

TEST(IndexJobTest, CreateAndUpdateWithHistory) {
  lxtest::TempDir dir;
  // answer goes to the second poll, summary is text the history must hold, and updated tells
  // whether the job got as far as listing files.
  struct Case {
    int32_t answer;
    const char* summary;
    bool updated;
  };
  const Case cases[] = {{0, "Indexing completed. ", true},
                        {-1, "Index job aborted (save)", false},
                        {5, "Indexing completed. ", false}};  // an invalid answer stops like -1
  int n = 0;
  for (const Case& c : cases) {
    // n goes up here, before the name is built: folder ix0 belongs to "Job Index 1".
    const std::string path = dir.file("ix" + std::to_string(n++));
    Recorder r;
    r.answers = {0, c.answer};  // after 3001 and after 3003
    lxhIndexJob record;
    record.pReportCallBack = &Recorder::callback;
    record.pReportData = &r;
    snprintf(record.indexName, sizeof record.indexName, "Job Index %d", n);
    snprintf(record.indexPath, sizeof record.indexPath, "%s", path.c_str());
    record.create = 1;
    record.addToLibrary = 0;
    record.removeDeleted = 1;
    int result;
    {
      CIndexJob job(record);
      result = job.execute();
      EXPECT_EQ(job.cancelFlag(), c.answer) << c.answer;
    }
    // A stopped job returns 0 as well; the stop shows in the cancel flag and in the absence of the
    // file list message.
    EXPECT_EQ(result, 0) << c.answer;
    ASSERT_GE(r.codes.size(), 5u);
    EXPECT_EQ(r.codes[0], lxhReportIndexBegin);
    EXPECT_EQ(r.codes[1], lxhReportAbortQuery);
    EXPECT_EQ(r.codes[2], lxhReportIndexCreated);
    EXPECT_EQ(r.codes.back(), lxhReportJobEnd);
    const bool sawCheck = std::find(r.codes.begin(), r.codes.end(), lxhReportFilesListed) != r.codes.end();
    EXPECT_EQ(sawCheck, c.updated) << c.answer;
    // Leaves out the last code, 1003, which has no poll. The pairs are checked just for the job
    // that ran through.
    for (size_t i = 0; i + 1 < r.codes.size(); ++i) {
      if (r.codes[i] != lxhReportAbortQuery && c.answer == 0) {
        EXPECT_EQ(r.codes[i + 1], lxhReportAbortQuery) << i;
      }
    }
    const std::string history = readFile(path + "/History.ix");
    const size_t summary = history.find(c.summary);
    EXPECT_NE(summary, std::string::npos) << history;
    EXPECT_LT(summary, history.find("Job Index"));  // newest entry first
  }
}

TEST(IndexJobTest, ASilentJobStillLogsItsProblemFiles) {
  lxtest::TempDir dir;
  {
    lxhIndexJob record;  // no report callback
    CIndexJob job(record);
    job.openIndexLog(dir.path().c_str());
    job.progress().setFileName("a.doc");
    job.progress().setFileLocation("/data");
    // lxhReportFileDone logs nothing.
    for (int32_t code : {lxhReportFileFailed, lxhReportFileBinary, lxhReportFileEncrypted, lxhReportFileDone})
      job.reportProgress(code);
  }
  // The problem lines follow the order of the codes in the loop, one each, since no additional
  // text was set that would add a second line.
  const std::vector<std::string> lines = lxtest::splitLines(readFile(dir.file("INDEXLOG.DAT")));
  ASSERT_EQ(lines.size(), 4u);  // the date, then one line per problem
  EXPECT_EQ(lines[1], "File could not be accessed: a.doc in /data");
  EXPECT_EQ(lines[2], "Binary file not indexed:    a.doc in /data");
  EXPECT_EQ(lines[3], "Encrypted file not indexed: a.doc in /data");
}

}  // namespace
