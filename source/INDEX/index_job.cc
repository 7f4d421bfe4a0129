/*
 * Runs an index job from start to end: creates the index if asked, adds or removes documents,
 * compresses, and keeps the caller, the debug log, INDEXLOG.DAT and History.ix informed. execute
 * drives the phases in that order; adding and compressing start only while the result is not -1
 * and the cancel flag is 0. Progress messages go through reportProgress, which hands the caller
 * the shared IndexProgress figures and then checks for an abort. The disk and index-full checks
 * set the same cancel flag, so one value holds back the phases that follow.
 */
#include "INDEX/index_job.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "API/lxh_report_codes.h"
#include "INDEX/compressor.h"
#include "INDEX/index_library.h"
#include "INDEX/index_maker.h"
#include "INDEX/indexer.h"
#include "INDEX/job_dumps.h"
#include "INDEX/text_db.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/state_stack.h"
#include "OBJECTS/text_utils.h"

namespace {

// 2095104 KB times 1024 is exactly kBytesCap and still fits an int32_t; 2097152 KB would give 2^31
// and overflow.
constexpr int32_t kKBCap = 2095104;         // KB at which byte figures are capped
constexpr int32_t kBytesCap = 0x7FE00000;   // 2,145,386,496
constexpr int32_t kLowDiskBytes = 2097152;  // below this the job stops
constexpr int32_t kHistoryKeep = 29920;     // bytes of old history kept
constexpr int32_t kBuildNumber = 5255;

int64_t nowSeconds() { return static_cast<int64_t>(time(nullptr)); }

void dateTimeNow(XString& out) {
  DateTime now;
  now.setNow();
  appendDateTime(out, now);
}

// The factor is 1/1024 and the cast cuts the fraction off, so 2047 bytes give 1 KB.
int32_t kbOf(double total) { return static_cast<int32_t>(total * 0.0009765625); }

}  // namespace

IndexProgress::IndexProgress() { reset(); }

// Copies s into owner and stores the address of that copy in field, one of the text pointers of
// info. Change such a text through here: assigning to the owner alone could leave info pointing at
// a buffer no longer in use.
void IndexProgress::setText(DString& owner, void* field, const char* s) {
  owner.assign(s ? s : "");
  const char* text = owner.text();
  std::memcpy(field, &text, sizeof text);
}

void IndexProgress::reset() {
  std::memset(&info, 0, sizeof info);
  fileName_.clear();
  fileType_.clear();
  additional_.clear();
  fileLocation_.clear();
  indexPath_.clear();
  indexName_.clear();
  indexRoot_.clear();
  // The memset left these pointers null. They are set to the emptied strings because readers such
  // as logFileProblem look at the first character without a null test.
  info.fileName = fileName_.text();
  info.fileType = fileType_.text();
  info.additionalInfo = additional_.text();
  info.fileLocation = fileLocation_.text();
  info.indexPath = indexPath_.text();
  info.indexName = indexName_.text();
  info.indexRoot = indexRoot_.text();
  mergeFileLimit = sorterBufferSize = mergeSpaceLeft = trackCount = 0;
  savedStep_ = 0;
  toIndexTotal_ = indexedTotal_ = indexedAtStore_ = 0;
}

void IndexProgress::setIndex(const char* name, const char* path) {
  setText(indexName_, &info.indexName, name);
  setText(indexPath_, &info.indexPath, path);
  // A blank path gives an empty root; refreshDiskSpace then sets the free space to -1, which
  // isDiskFull does not take for a full disk.
  PathName p(path ? path : "");
  XString root;
  if (!p.isBlank()) p.getRoot(root);
  setText(indexRoot_, &info.indexRoot, root.text());
  refreshDiskSpace();
}

// KB are derived from the running sum, so small files are not lost: two files of 600 bytes give
// 1200 / 1024 = 1 KB, while each alone would give 0. The byte figure is KB times 1024, not the
// exact sum.
void IndexProgress::addFileToIndex(double bytes) {
  toIndexTotal_ += bytes;
  info.filesToIndex += 1;
  info.KBToIndex = kbOf(toIndexTotal_);
  info.bytesToIndex = info.KBToIndex >= kKBCap ? kBytesCap : info.KBToIndex * 1024;
}

void IndexProgress::addFileIndexed(double bytes) {
  indexedTotal_ += bytes;
  info.filesRead += 1;
  info.KBIndexed = kbOf(indexedTotal_);
  info.bytesIndexed = info.KBIndexed >= kKBCap ? kBytesCap : info.KBIndexed * 1024;
}

void IndexProgress::refreshDiskSpace() {
  if (info.indexRoot == nullptr || info.indexRoot[0] == 0) {
    info.diskAvailKB = info.diskAvailBytes = -1;  // not known
    return;
  }
  info.diskAvailKB = freeDiskSpaceKB(info.indexPath[0] ? info.indexPath : info.indexRoot);
  if (info.diskAvailKB < 0) {
    info.diskAvailBytes = -1;
    return;
  }
  info.diskAvailBytes = info.diskAvailKB > kKBCap ? kBytesCap : info.diskAvailKB * 1024;
}

// Reading a file counts for 70 percent of its size and storing its words for 30. With 1000 KB to
// index, 400 read, 200 of them at the last store and the merge at 50 percent, stored is 30 percent
// of 100 + 200, or 90; with 280 for reading that makes 370 of 1000, so 37 percent.
void IndexProgress::computePercent() {
  const int32_t stored =
      percentOf(percentOf(info.KBIndexed - info.KBIndexedAtStore, info.mergePercentDone) + info.KBIndexedAtStore, 30);
  info.percentDone = percent(stored + percentOf(info.KBIndexed, 70), info.KBToIndex);
}

void IndexProgress::startClock() { startTime = nowSeconds(); }

// Only one step is remembered, so each call needs its endStoring before the next; a second call in
// between would save the storing step itself.
void IndexProgress::beginStoring() {
  savedStep_ = info.step;
  info.step = ixStepStoringWords;
  info.mergePercentDone = 0;
}

// Everything read so far now counts as stored. This keeps the percentage steady: a merge at 100
// percent gave KBIndexed as the stored amount, and so does KBIndexedAtStore with the merge back at
// 0.
void IndexProgress::endStoring() {
  info.step = savedStep_;
  info.bytesIndexedAtStore = info.bytesIndexed;
  info.KBIndexedAtStore = info.KBIndexed;
  indexedAtStore_ = indexedTotal_;
  info.mergePercentDone = 0;
}

CIndexJob::CIndexJob(const lxhIndexJob& job, const IndexerSettings& settings)
    : settings_(settings), checker_(&CIndexJob::askAbortCallback, this, 100, 0) {
  // A byte copy: whatever the job points to, such as the callback data, stays the caller's and
  // must outlive this object.
  std::memcpy(static_cast<void*>(&job_), &job, sizeof job_);
  job_.abortState = 0;
  checker_.callCount = 0;
  checker_.answer = 0;
}

CIndexJob::~CIndexJob() {
  // The callback is called once more from here, also when execute returned early or failed.
  reportProgress(lxhReportJobEnd);
  openIndexLog(nullptr);
}

int CIndexJob::askAbortCallback(void* job) { return static_cast<CIndexJob*>(job)->askAbort(); }

// kAbortNow is final and the caller is not asked again; with other values the next answer replaces
// the flag. Without a callback the flag can still be set by isDiskFull or isIndexFull, and is
// returned as it stands.
int32_t CIndexJob::askAbort() {
  int32_t& flag = cancelFlag();
  if (flag == kAbortNow || job_.pReportCallBack == nullptr) return flag;
  ReportMessage m(lxhReportAbortQuery);
  flag = job_.pReportCallBack(job_.pReportData, &m);
  if (flag == kAbortNow) {
    debugLog("Indexing aborted (immediate)");
  } else if (flag == kAbortKeep) {
    debugLog("Indexing aborted");
  } else if (flag != 0) {
    debugLogNumber("Indexing aborted.  CancelFlag = ", flag);
    debugLog("--->> (pReportCallBack returned an invalid value) <<--- ");
  }
  return flag;
}

// lxhReportIndexBegin has to come first, as it starts the clock from which later messages take
// their elapsed seconds. The callback receives a pointer to the live figures, not a copy, so they
// must be up to date before the call.
void CIndexJob::reportProgress(int32_t code) {
  if (job_.pReportCallBack == nullptr) {
    // A silent job still keeps its log of problem files.
    logProblemOf(code);
    return;
  }
  IndexProgressInfo& info = progress_.info;
  if (code == lxhReportIndexBegin)
    progress_.startClock();
  else
    info.elapsedSeconds = static_cast<int32_t>(nowSeconds() - progress_.startTime);
  info.code = code;
  ReportMessage m(code);
  m.word4 = reinterpret_cast<intptr_t>(&info);
  job_.pReportCallBack(job_.pReportData, &m);
  if (debugLogIsActive()) describeMessage(code);
  if (code != lxhReportJobEnd) {
    // Raising the count to the poll interval makes the abort query due now instead of some calls
    // later. The job-end message skips this, as nothing is left to stop.
    checker_.callCount = checker_.pollInterval;
    checker_.checkAbort();
  }
  logProblemOf(code);
}

void CIndexJob::logProblemOf(int32_t code) {
  if (code == lxhReportFileFailed)
    logFileProblem(lx::engineMessageText(299));
  else if (code == lxhReportFileBinary)
    logFileProblem(lx::engineMessageText(297));
  else if (code == lxhReportFileEncrypted)
    logFileProblem(lx::engineMessageText(298));
}

// File messages are described by their code; the other codes fall through to a text chosen by the
// current step, and a step without a text logs nothing.
void CIndexJob::describeMessage(int32_t code) {
  const IndexProgressInfo& info = progress_.info;
  XString s(1024);
  switch (code) {
    case lxhReportFileBegin:
      debugLogString("Indexing File: ", info.fileName);
      debugLogString("Location: ", info.fileLocation);
      debugLogString("Type:     ", info.fileType);
      debugLogNumber("Size:     ", info.fileSize);
      return;
    case lxhReportFileProgress:
      s.appendLong(info.fileBytesDone).appendText(" bytes ");
      s.appendLong(info.fileWordCount).appendText(" words ");
      debugLog(s.text());
      return;
    case lxhReportFileDone: debugLogStrings("File ", info.fileName, " done"); return;
    case lxhReportFileFailed: debugLog("File open failed"); return;
    case lxhReportFileBinary: debugLog("File is binary"); return;
    default: break;
  }
  switch (info.step) {
    case ixStepBegin:
      s.appendText("Begin Indexing: index = ").appendText(info.indexName).appendText(" in ");
      s.appendText(info.indexPath);
      break;
    case ixStepCreatingIndex:
      s.appendText("Creating Index: index = ").appendText(info.indexName).appendText(" in ");
      s.appendText(info.indexPath);
      break;
    case ixStepCheckingFiles:
      s.appendText("Checking Files: ").appendLong(info.filesChecked).appendText(" of ");
      s.appendLong(info.filesFound);
      break;
    case ixStepStoringWords: s.appendText("Storing words in index"); break;
    case ixStepMerging:
      s.appendText("Merging: ").appendLong(info.percentDone).appendText(" percent done indexing");
      break;
    case ixStepCompressing:
      s.appendText("Compressing: ").appendLong(info.compressPercentDone);
      s.appendText(" percent done compressing ");
      break;
    case ixStepDone:
      s.appendText("Done indexing ").appendLong(info.binaryFiles).appendText(" binary files skipped");
      s.appendLong(info.inaccessibleFiles).appendText(" open failures ");
      s.appendLong(info.encryptedFiles).appendText(" encrypted files skipped");
      break;
    default: return;
  }
  debugLog(s.text());
}

// Once overfull is set the answer stays 1, so error 159 is reported only once from here. Free
// space of 2047 KB is 2,096,128 bytes and stops the job, while 2048 KB is just enough; -1, not
// known, lets it go on.
int CIndexJob::isDiskFull() {
  if (overfull) return 1;
  progress_.refreshDiskSpace();
  const int32_t avail = progress_.info.diskAvailBytes;
  if (avail >= 0 && avail < kLowDiskBytes) {
    cancelFlag() = kAbortNow;
    overfull = 1;
    reportError(159, lx::engineMessageText(159), progress_.info.indexRoot);
    return 1;
  }
  return 0;
}

void CIndexJob::reportError(int32_t code, const char* text, const char* arg) {
  lxhErrorHandler::addMessage(job_.errorHandler, code, text, arg, nullptr);
}

void CIndexJob::logFileProblem(const char* text) {
  const IndexProgressInfo& info = progress_.info;
  std::string line(text ? text : "");
  line += info.fileName;
  line += " in ";
  line += info.fileLocation;
  if (info.additionalInfo[0] != 0) {
    line += "\n    Additional information: ";
    line += info.additionalInfo;
  }
  if (indexLog_.is_open()) {
    indexLog_ << line << '\n';
    // Written out line by line, so that the problems met so far are in the file even if the
    // process ends early.
    indexLog_.flush();
  }
  debugLog(line.c_str());
}

// Closes the log in use first; with a null or blank folder that is all it does. Truncating limits
// the file to one job. In a folder that does not exist yet the open fails quietly, and execute
// tries again once the index is created.
void CIndexJob::openIndexLog(const char* folder) {
  if (indexLog_.is_open()) indexLog_.close();
  PathName dir(folder ? folder : "");
  if (dir.isBlank()) return;
  PathName name(dir);
  name.appendComponent("INDEXLOG.DAT");
  indexLog_.open(name.text(), std::ios::out | std::ios::trunc | std::ios::binary);
  if (!indexLog_.is_open()) return;
  XString stamp;
  dateTimeNow(stamp);
  indexLog_ << stamp.text() << '\n';
}

// Puts the newest entry first. The old text is read before "wb" empties the file, and only its
// first kHistoryKeep bytes are written back, so the oldest entries drop off the end, possibly in
// mid-line. Each line feed of the entry becomes "\r\n".
void appendHistory(const char* entry, const char* folder) {
  PathName name(folder ? folder : "");
  if (name.isBlank()) return;
  name.appendComponent("History.ix");
  std::vector<char> old(kHistoryKeep);
  size_t oldBytes = 0;
  if (FILE* in = fopen(name.text(), "rb")) {
    oldBytes = fread(old.data(), 1, old.size(), in);
    fclose(in);
  }
  FILE* out = fopen(name.text(), "wb");
  if (out == nullptr) return;
  XString head(1024);
  head.appendText("***** ");
  dateTimeNow(head);
  head.appendText(" ***** (").appendLong(kBuildNumber).appendText(")\r\n");
  fputs(head.text(), out);
  for (const char* p = entry ? entry : ""; *p; ++p) {
    if (*p == '\n') fputc('\r', out);
    fputc(*p, out);
  }
  fputs("\r\n", out);
  fwrite(old.data(), 1, oldBytes, out);
  fclose(out);
}

int isIndexFull(CIndexJob& job, TextDB& db) {
  debugLog("isIndexFull...");
  if (!db.isFull()) {
    debugLog("   returning false");
    return 0;
  }
  XString line("********* Index full, cancelling indexing...  *************** ");
  line.appendLong(job.cancelFlag()).appendChar(' ').appendLong(job.indexFull);
  debugLog(line.text());
  // Has to test the flags before they are set below, so that the error is reported once and not
  // for a job that is already being cancelled.
  if (job.cancelFlag() == 0 && job.indexFull == 0) job.reportError(11, lx::engineMessageText(11));
  job.cancelFlag() = db.isOverfull() ? kAbortNow : kAbortKeep;
  // This also makes isDiskFull return 1 without measuring the disk.
  if (db.isOverfull()) job.overfull = 1;
  job.checker().answer = 1;
  job.indexFull = 1;
  debugLogNumber("new cancelFlag = ", job.cancelFlag());
  return 1;
}

int CIndexJob::doAdd() {
  debugLog("CIndexJob::doAdd...");
  Indexer indexer(*this);
  const int result = indexer.addDocs();
  debugLog("CIndexJob::doAdd... Done");
  return result;
}

int CIndexJob::execute() {
  // Created before any work, so that reportJobFaults can judge the whole job by it at the end.
  const lx::FaultWatch faults;
  DString dump(2048);
  dumpIndexJob(dump, job_);
  if (dump.length() > 2000) dump.setLength(2000);
  debugLog(dump.text());

  PathName path(job_.indexPath);
  // A job without a path is looked up by its name. When the library does not know the name, the
  // job ends before the begin message and without a history entry. For a new index a blank path is
  // left for IndexMaker.
  if (path.isBlank() && !job_.create) {
    const char* found = lx::indexLibrary().getPathByName(job_.indexName);
    if (found == nullptr) return -1;
    std::snprintf(job_.indexPath, sizeof job_.indexPath, "%s", found);
  } else if (!path.isBlank()) {
    path.makeFullPath();
    std::snprintf(job_.indexPath, sizeof job_.indexPath, "%s", path.text());
  }

  progress_.setIndex(job_.indexName, job_.indexPath);
  progress_.info.step = ixStepBegin;
  reportProgress(lxhReportIndexBegin);
  openIndexLog(job_.indexPath);

  int result = 0;
  if (job_.create) {
    debugLogString("Creating index ", job_.indexPath);
    progress_.info.step = ixStepCreatingIndex;
    IndexMaker maker(job_.errorHandler);
    maker.name.assign(job_.indexName);
    maker.path.assign(job_.indexPath);
    maker.fileSpec.copy(job_.toAdd);
    maker.caseSensitive = job_.caseSensitive ? 1 : 0;
    maker.accentSensitive = job_.accentSensitive ? 1 : 0;
    maker.relativePaths = job_.relativePaths ? 1 : 0;
    maker.addToLibrary = job_.addToLibrary ? 1 : 0;
    maker.noiseListName = settings_.noiseListName;
    result = maker.make() == 0 ? 0 : -1;
    if (result == 0) reportProgress(lxhReportIndexCreated);
    // The folder of a new index exists only now: start its problem log.
    if (result == 0 && !indexLog_.is_open()) openIndexLog(job_.indexPath);
    debugLogString(result == 0 ? "Index successfully created in " : "Index NOT created in ", job_.indexPath);
    if (const char* found = lx::indexLibrary().getPathByName(job_.indexName))
      std::snprintf(job_.indexPath, sizeof job_.indexPath, "%s", found);
  }
  // Waits until after the creation because the history lies in the index folder, which a new index
  // does not have before. The dump was taken before the path was completed, so it shows the job as
  // it was given.
  appendHistory(dump.text(), job_.indexPath);

  if (result != -1 && cancelFlag() == 0 && (job_.add || job_.removeDeleted || job_.removeListed)) {
    progress_.info.step = ixStepCheckingFiles;
    result = doAdd();
  }
  progress_.info.step = ixStepCompressing;
  // The result of the compression replaces that of the add phase, which cannot be -1 here.
  if (result != -1 && cancelFlag() == 0 && job_.compress) result = compressIndex(*this);
  openIndexLog(nullptr);
  // Damage met in the index, or a failed internal check, fails the job.
  if (reportJobFaults(faults, job_.errorHandler, job_.indexPath) != 0) result = -1;

  std::string summary;
  if (cancelFlag() == kAbortNow)
    summary = "Index job aborted (immediate)";
  else if (cancelFlag() == kAbortKeep)
    summary = "Index job aborted (save)";
  else
    summary = "Indexing completed. ";
  summary += "\n";
  auto line = [&summary](const char* label, int32_t n, bool show) {
    if (show) summary += std::string(label) + std::to_string(n) + "\n";
  };
  const IndexProgressInfo& info = progress_.info;
  line("   Docs indexed:       ", info.docsIndexed, info.docsIndexed > 0);
  line("   Docs removed:       ", info.docsRemoved, info.docsRemoved > 0);
  line("   Inaccessible files: ", info.inaccessibleFiles, info.inaccessibleFiles != 0);
  line("   Binary files:       ", info.binaryFiles, info.binaryFiles != 0);
  line("   Encrypted files:    ", info.encryptedFiles, info.encryptedFiles != 0);
  appendHistory(summary.c_str(), job_.indexPath);

  progress_.info.step = ixStepDone;
  // A job that only creates an index ends without this message; the job-end message still follows
  // from the destructor.
  if (result != -1 && (job_.add || job_.compress)) reportProgress(lxhReportIndexEnd);
  return result;
}
