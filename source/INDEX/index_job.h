// CIndexJob: runs one index job on the caller's thread and is the one door
// through which its status messages reach the caller. After each message but
// 1003 the caller is asked 1001 (abort?) at once; the answer becomes the
// job's cancel flag (the record's abortState): 0 go on, -1 stop and keep what
// is done, -2 stop at once. The flag only moves away from 0.
//
// INDEXLOG.DAT (in the index folder, rewritten by every job):
//   <date and time>\n
//   <problem text><file name> in <location>[\n    Additional information: <text>]\n ...
// History.ix (newest entry first, kept near 30,000 bytes):
//   ***** <date and time> ***** (5255)\n<entry>\n<older content>
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "API/lxh_job_records.h"
#include "INDEX/indexer_settings.h"
#include "OBJECTS/abort_checker.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/xstring.h"

// The job's progress figures behind IndexProgressInfo, and the strings its
// text fields point to.
class IndexProgress {
 public:
  IndexProgress();
  IndexProgress(const IndexProgress&) = delete;
  IndexProgress& operator=(const IndexProgress&) = delete;

  // Stores name and path, derives the root folder, refreshes the disk figures.
  void setIndex(const char* name, const char* path);
  void reset();
  void addFileToIndex(double bytes);
  void addFileIndexed(double bytes);
  void computePercent();
  void refreshDiskSpace();
  void startClock();
  void beginStoring();
  void endStoring();
  void setFileName(const char* s) { setText(fileName_, &info.fileName, s); }
  void setFileType(const char* s) { setText(fileType_, &info.fileType, s); }
  void setAdditionalInfo(const char* s) { setText(additional_, &info.additionalInfo, s); }
  void setFileLocation(const char* s) { setText(fileLocation_, &info.fileLocation, s); }
  void setIndexName(const char* s) { setText(indexName_, &info.indexName, s); }

  IndexProgressInfo info;        // the record sent with every message
  int32_t mergeFileLimit = 0;    // merge-file size limit
  int32_t sorterBufferSize = 0;  // word sorter's buffer
  int32_t mergeSpaceLeft = 0;    // room left in the merge file
  int32_t trackCount = 0;        // tracks in the merge file
  int64_t startTime = 0;         // calendar seconds at message 3001

 private:
  // field: the address of a text field in the packed record.
  static void setText(DString& owner, void* field, const char* s);

  DString fileName_, fileType_, additional_, fileLocation_, indexPath_, indexName_, indexRoot_;
  int32_t savedStep_ = 0;    // step saved during a word store
  double toIndexTotal_ = 0;  // running byte totals
  double indexedTotal_ = 0;
  double indexedAtStore_ = 0;  // indexed total when the last store ended
};

// What compression takes from the engine's options, handed in when the job
// starts.
struct CompressSettings {
  int32_t tableBytes = 0;       // "cibs=" in the userName option: bytes of the id table; 0 when absent
  bool diagnostics = false;     // "cibs=" was given: the table is logged, checked and written out
  std::string diagnosticsFile;  // where: COMPRESS.TMP in the private folder
};

class CIndexJob {
 public:
  // Copies the record and the job's settings; cancel flag 0; checker
  // polling every 101st call.
  explicit CIndexJob(const lxhIndexJob& job, const IndexerSettings& settings = IndexerSettings());
  // Sends 1003 and closes INDEXLOG.DAT.
  ~CIndexJob();
  CIndexJob(const CIndexJob&) = delete;
  CIndexJob& operator=(const CIndexJob&) = delete;

  // Runs the job: create, update (add and removals), compress, in that
  // order. 0 or -1; the cancel flag tells whether it was stopped.
  int execute();
  // The update step (add, remove listed, remove deleted).
  int doAdd();

  // Sends one status message with the progress record, then polls 1001
  // (not after 1003). Without a report callback only the problem files of
  // 3010, 3011 and 3014 are logged.
  void reportProgress(int32_t code);
  // Sends 1001 and returns the new cancel flag (-2 is final: not asked again).
  int32_t askAbort();
  // 1 when the job must stop for want of disk space (error 159, flag -2).
  int isDiskFull();
  // Adds a line about the current file to INDEXLOG.DAT and the debug log.
  void logFileProblem(const char* text);
  // Closes an open log; with a folder, starts a new INDEXLOG.DAT there.
  void openIndexLog(const char* folder);
  // Reports a numbered error to the job's error handler.
  void reportError(int32_t code, const char* text, const char* arg = nullptr);

  int32_t& cancelFlag() { return job_.abortState; }
  lxhIndexJob& job() { return job_; }
  const IndexerSettings& settings() const { return settings_; }
  IndexProgress& progress() { return progress_; }
  AbortChecker& checker() { return checker_; }
  uint16_t overfull = 0;   // index or disk past the hard limit
  uint16_t indexFull = 0;  // the index-full error was reported
  // The last word position an index stores (its position lists hold 31
  // bits): the words of a document past it are not indexed and the
  // document is reported (3010). Lowered only by tests.
  static constexpr uint32_t kMaxWordPosition = INT32_MAX;
  uint32_t wordPositionLimit = kMaxWordPosition;
  CompressSettings compressSettings;

 private:
  static int askAbortCallback(void* job);
  void describeMessage(int32_t code);
  // The INDEXLOG.DAT line of 3010, 3011 and 3014.
  void logProblemOf(int32_t code);

  lxhIndexJob job_;           // private copy of the caller's record
  IndexerSettings settings_;  // the job's
  std::ofstream indexLog_;    // INDEXLOG.DAT, when open
  AbortChecker checker_;
  IndexProgress progress_;
};

class TextDB;
// 1 when the index is past its size limit: the job stops (-1, or -2 past the
// hard limit) after error 11; 0 otherwise.
int isIndexFull(CIndexJob& job, TextDB& db);

// Puts entry at the front of History.ix in folder (see above); nothing when
// the file cannot be written.
void appendHistory(const char* entry, const char* folder);
