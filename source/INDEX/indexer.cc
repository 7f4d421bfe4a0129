/*
 * Runs one update of an index: finds the files that are new or changed, indexes them and cancels
 * documents that were replaced or removed. addDocs drives it: setup opens the index and the work
 * files, listFilesSelected writes the candidates, and checkFilesSelected keeps those to be read
 * and lists their old versions for cancelling. The removal steps add to the same cancel list. Old
 * versions are cancelled only after the sorter has merged the new words, so a failed merge leaves
 * them in place. The job's cancel flag is shared by all steps and ends their loops.
 */
#include "INDEX/indexer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

#include "OBJECTS/file_spec.h"
#include "OBJECTS/text_utils.h"

#include "API/lxh_report_codes.h"
#include "API/viewer_records.h"
#include "IMPORT/word_reader.h"
#include "INDEX/cancel_file.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_fixer.h"
#include "INDEX/index_job.h"
#include "IO/index_info.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/xstring.h"

// The work files hold one path to a line and are trimmed when read back, so a line break would
// split a name and a blank at an end would be lost: "a.txt " would come back as "a.txt". The test
// for an empty name also makes name[n - 1] valid.
bool lx::isSafeWorkFileName(const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  if (strpbrk(name, "\r\n") != nullptr) return false;
  const size_t n = strlen(name);
  return name[0] != ' ' && name[0] != '\t' && name[n - 1] != ' ' && name[n - 1] != '\t';
}

// The first 10240 KB count in full, the rest by half, and 2048 is added. For 20480 KB that is
// 10240 + 5120 + 2048 = 17408; a negative amount counts as 0 and gives 2048.
int32_t lx::spaceNeededKB(int32_t kbToIndex) {
  const int32_t kb = kbToIndex > 0 ? kbToIndex : 0;
  return std::min(kb, 10240) + std::max(kb - 10240, 0) / 2 + 2048;
}

void lx::showFileName(const char* name, XString& out) {
  out.clear();
  if (name == nullptr) return;
  const size_t n = strlen(name);
  // Quotes are added only where a blank or tab at an end would go unseen. A blank, the letter a
  // and a tab come out as a quote, the blank, a, \t and a quote.
  const bool quote = n > 0 && (name[0] == ' ' || name[n - 1] == ' ' || name[0] == '\t' || name[n - 1] == '\t');
  if (quote) out.appendChar('"');
  for (const char* p = name; *p; ++p) {
    if (*p == '\n')
      out.appendText("\\n");
    else if (*p == '\r')
      out.appendText("\\r");
    else if (*p == '\t')
      out.appendText("\\t");
    else
      out.appendChar(*p);
  }
  if (quote) out.appendChar('"');
}

Indexer::Indexer(CIndexJob& job) : job_(job), wordLimit_(job.wordPositionLimit) {
  // A stop or timeout left over from an earlier run would otherwise end this one at its first test
  // of the flag.
  job_.cancelFlag() = 0;
  job_.checker().answer = 0;
  job_.checker().timedOut = 0;
  allowConcurrent_ = job.job().allowConcurrentAccess;
}

Indexer::~Indexer() {
  // Reached with the file still open when the update ended before cancelDocs, which closes it and
  // sets the pointer to null.
  if (cancelOut_ != nullptr) fclose(cancelOut_);
}

void Indexer::log(const char* text) { debugLogString("Indexer::", text); }

// Besides answering, this marks the open index as damaged, so it has to be called before db_ is
// closed. addDocs asks after each stage that reads records or keys.
bool Indexer::metDamage() {
  if (!faults_.sawDamage()) return false;
  db_.markDamaged();
  return true;
}

int Indexer::setup() {
  log("setup...");
  uint32_t access = TextDB::kRead | TextDB::kWrite;
  if (allowConcurrent_) access |= TextDB::kShared;
  if (db_.openAt(job_.job().indexPath, access, ixfFullOpen) != 0) {
    // When the user has cancelled, the failed open is not reported as an error.
    if (job_.cancelFlag() == 0) db_.reportOpenError(job_.job().errorHandler, false);
    return -1;
  }
  XString name(520);
  db_.getFileName(ixfFileList, name);
  fileListPath_.assign(name.text());
  db_.getFileName(ixfToIndex, name);
  toIndexPath_.assign(name.text());
  db_.getFileName(ixfCancel, name);
  cancelPath_.assign(name.text());
  // Kept so that isOwnFile can recognise the index folder by identity; if stat fails, update work
  // files are not told from ordinary files.
  indexFolderKnown_ = ::stat(db_.directory(), &indexFolder_) == 0;
  // Opened here, and emptied of any former content, because the file check and both removal steps
  // append to it.
  cancelOut_ = fopen(cancelPath_.text(), "wb");
  if (cancelOut_ == nullptr) {
    job_.reportError(3, "$E Unable to open temporary file.");
    return -1;
  }
  IndexProgress& p = job_.progress();
  // The reset comes first, as it would wipe the figures set below. Cancelled documents still count
  // in DocCount: with 10 given out and 3 obsolete, 7 are shown.
  p.reset();
  p.info.docsRemoved = 0;
  p.info.wordsInIndex = db_.keyFile().getKeyCount(kkWord);
  p.info.docsInIndex = static_cast<int32_t>(db_.info().DocCount - db_.info().ObsoleteCount);
  p.setIndex(db_.info().Name, job_.job().indexPath);
  log("setup done");
  return 0;
}

void Indexer::writeCancelEntry(int32_t id, int32_t subDocCount, const char* key) {
  appendCancelEntry(cancelOut_, id, subDocCount, key);
}

// doc may be filled even when the answer is false, so callers must not use it then.
bool Indexer::lookUpDocument(DocInfo& doc, const char* name) {
  if (db_.getDocInfoByName(doc, name) != 0) return false;
  // A container item can hold the key of a file beside its container; it
  // is not that file.
  return isContainerPath(name) || !isContainerPath(doc.FileName.text());
}

// 0 means not indexed, which no document can be mistaken for since ids start at 1.
int32_t Indexer::findDocument(const char* fileName) {
  DocInfo doc;
  if (!lookUpDocument(doc, fileName)) return 0;
  return static_cast<int32_t>(doc.DocId);
}

void Indexer::listingProgress(void* self, int32_t* count) {
  auto* indexer = static_cast<Indexer*>(self);
  // Reports at every hundredth file, and also at a count of 0.
  if (count == nullptr || *count % 100 != 0) return;
  indexer->job_.progress().info.filesFound = *count;
  indexer->job_.reportProgress(lxhReportFilesListed);
}

void Indexer::refusedName(void* self, const char* name, RefusedFile why) {
  auto* indexer = static_cast<Indexer*>(self);
  IndexProgress& progress = indexer->job_.progress();
  // The name whole, however long: a PathName would cut it.
  const char* slash = std::strrchr(name, '/');
  // A name without a slash gives an empty folder, "/x" gives "/", and "/a/b" gives "/a".
  const std::string folder = slash == nullptr ? "" : slash == name ? "/" : std::string(name, slash);
  XString shown(8200), location(8200);  // a path and its escapes
  lx::showFileName(name, shown);
  lx::showFileName(folder.c_str(), location);
  progress.setFileName(shown.text());
  progress.setFileLocation(location.text());
  progress.setFileType("Unknown");
  switch (why) {
    case RefusedFile::kUnsafeName:
      progress.setAdditionalInfo("The name holds a line break or a blank at an end; the file is not indexed.");
      break;
    case RefusedFile::kNotRegular:
      progress.setAdditionalInfo("Not a regular file (a named pipe, socket or device); it is not opened.");
      break;
    case RefusedFile::kPathTooLong:
      progress.setAdditionalInfo("The full path is 512 bytes or longer; it is not indexed.");
      break;
    case RefusedFile::kTooDeep:
      progress.setAdditionalInfo(
          "The folder lies more than 63 levels below the folder indexed; its files are "
          "not indexed.");
      break;
  }
  progress.info.inaccessibleFiles += 1;
  indexer->job_.reportProgress(lxhReportFileFailed);
}

int Indexer::checkSpace() {
  const IndexProgressInfo& info = job_.progress().info;
  const int32_t need = lx::spaceNeededKB(info.KBToIndex);
  // A negative figure means the free space is not known, and then nothing is asked. The need rests
  // on KBToIndex, so this runs after checkFilesSelected has added up the files.
  if (info.diskAvailKB < 0 || need <= info.diskAvailKB) return 0;
  XString needed, available;
  needed.setGrouping(true);
  available.setGrouping(true);
  needed.appendLong(need);
  available.appendLong(info.diskAvailKB);
  ErrorMessage question(2);
  question.addText(info.indexRoot ? info.indexRoot : "").addText(needed.text()).addText(available.text());
  if (question.askAndRecord(job_.job().errorHandler) == 0) {
    log("not enough disk space, indexing cancelled");
    return -1;
  }
  return 0;
}

// Returns the number of files listed, where 0 is a valid answer, or -1 when the list cannot be
// created. The stream is flushed and closed on return, before checkFilesSelected opens the same
// file.
int32_t Indexer::listFilesSelected() {
  job_.progress().info.step = ixStepCheckingFiles;
  job_.reportProgress(lxhReportFilesListed);
  std::ofstream out(fileListPath_.text(), std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out) {
    log("listFilesSelected -- unable to open temp file");
    job_.reportError(3, "$E Unable to open temporary file.");
    return -1;
  }
  FileSpec spec(&job_.checker(), job_.job().toAdd);
  if (spec.hasNoIncludeFilter()) spec.setIncludeFilters("*");
  spec.setProgressCallback(&Indexer::listingProgress, this);
  spec.setRefusedNameCallback(&Indexer::refusedName, this);
  int32_t files = 0, bytes = 0;
  spec.listFiles(out, true, true, files, bytes);
  return files;
}

namespace {

// The files of an index are never indexed, wherever they lie; the work
// files and logs of an update only in the folder of the index being updated.
// (Texts on the stack: asked for every listed file.)
enum class OwnFile { kNo, kIndexFile, kInIndexFolder };
// Looks only at the last part of the path, in lower case. INDEX_D.IX is an index file in any
// folder, while history.ix counts as the engine's own only when isOwnFile finds it in the index
// folder.
OwnFile ownFileKind(const char* path) {
  char pathText[PathName::kCapacity], nameText[XString::kDefaultCapacity];
  PathName p(pathText, sizeof pathText);
  p.assign(path);
  XString name(nameText, sizeof nameText);
  p.getFileName(name);
  name.toLower();  // the engine's own names match in any case
  if (name.matches("ixk*.ix") || name.matches("index_?.ix") || name.matches("index_??.ix") ||
      name.compare("merge.tmp") == 0)
    return OwnFile::kIndexFile;
  static const char* const kUpdateFiles[] = {"filelist.tmp", "toindex.tmp",  "cncl.tmp",
                                             "mergetmp.ix",  "indexlog.dat", "history.ix"};
  for (const char* f : kUpdateFiles)
    if (name.compare(f) == 0) return OwnFile::kInIndexFolder;
  return OwnFile::kNo;
}

// The same folder, whatever path names it.
bool sameFolder(const struct stat& folder, const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return false;
  const std::string parent = slash == path ? "/" : std::string(path, slash);
  struct stat st {};
  // Device and inode numbers are compared instead of texts, so a symbolic link or a relative path
  // to the folder matches too. A parent that cannot be read counts as another folder.
  return ::stat(parent.c_str(), &st) == 0 && st.st_dev == folder.st_dev && st.st_ino == folder.st_ino;
}

// "MM/DD/YYYY HH:MM:SS size path" (line is trimmed in place): false when
// the size cannot be read.
bool parseListLine(char* line, DateTime& date, uint32_t& size, XString& path) {
  ::trimRight(line);
  // 19 characters of stamp, one blank and at least one digit make 21.
  if (std::strlen(line) < 21) return false;
  char stamp[20];
  std::memcpy(stamp, line, 19);
  stamp[19] = 0;
  date.clear();
  date.parse(stamp);
  const char* p = line + 19;
  while (*p == ' ') ++p;
  // strtoul alone would also accept a sign, or give 0 for a line with no number.
  if (*p < '0' || *p > '9') return false;
  char* end = nullptr;
  size = static_cast<uint32_t>(strtoul(p, &end, 10));
  // The path is all that follows the size, so blanks inside it are kept; only those at its ends
  // go.
  path.assign(end);
  path.trimLeft();
  return !path.isEmpty();
}

// Writes "<stamp> <size>  <folder id><path>" and a line feed, the line of
// TOINDEX.TMP, without the formatting machinery.
void writeToIndexLine(FILE* out, const DateTime& date, uint32_t size, int32_t folderId, const XString& path) {
  char headText[DateTime::kTextSize * 2 + 32];
  XString head(headText, sizeof headText);
  appendDateTime(head, date);
  head.appendChar(' ').appendULong(size).appendText("  ").appendLong(folderId);
  fwrite(head.text(), 1, static_cast<size_t>(head.length()), out);
  // The path is written by its own length and not through head, whose buffer is sized for the
  // stamp and the numbers only. It follows the folder id with nothing between, as in 0/docs/a.txt
  // for a new file.
  fwrite(path.text(), 1, static_cast<size_t>(path.length()), out);
  fputc('\n', out);
}

}  // namespace

bool Indexer::isOwnFile(const char* path) const {
  switch (ownFileKind(path)) {
    case OwnFile::kIndexFile: return true;
    // The folder is looked up only for names on the update list, which spares a stat call for
    // every other file.
    case OwnFile::kInIndexFolder: return indexFolderKnown_ && sameFolder(indexFolder_, path);
    default: return false;
  }
}

int32_t Indexer::checkFilesSelected() {
  IndexProgressInfo& info = job_.progress().info;
  FILE* in = fopen(fileListPath_.text(), "rb");
  FILE* out = fopen(toIndexPath_.text(), "wb");
  // Either file may be the one that failed, so the other is closed before leaving.
  if (in == nullptr || out == nullptr) {
    if (in) fclose(in);
    if (out) fclose(out);
    job_.reportError(3, "$E Unable to open temporary file.");
    return -1;
  }
  const bool alwaysAdd = (job_.job().flags & lxhIndexJob::lxhAlwaysAdd) != 0;
  char line[2048];
  int32_t toIndex = 0;
  // One path and one record for every line: a lookup clears the record.
  XString path(1024);
  DocInfo old;
  while (job_.cancelFlag() == 0 && fgets(line, sizeof line, in) != nullptr) {
    DateTime date;
    uint32_t size = 0;
    if (!parseListLine(line, date, size, path)) break;
    ++info.filesChecked;
    if (!isOwnFile(path.text()) && lx::isSafeWorkFileName(path.text())) {
      const bool indexed = lookUpDocument(old, path.text());
      // Size and date must both match for a file to be skipped. old holds usable fields only when
      // indexed is true, so that is tested first.
      const bool same = indexed && old.FileSize == size && old.modDate.equals(date);
      if (!same || alwaysAdd) {
        if (indexed) {
          // The old version is only listed here, not cancelled, so it stays in force until its
          // replacement is stored. getKey needs the key built first, and cancelDocs later uses it
          // to see which version the name leads to.
          db_.makeDocKey(old);
          writeCancelEntry(static_cast<int32_t>(old.DocId), static_cast<int32_t>(old.SubDocCt), old.getKey());
          debugLogStrings(
              path.text(), " will be reindexed because ",
              alwaysAdd && same ? "fAlwaysAdd=true " : (old.FileSize != size ? "Size changed" : "Date changed"));
        } else {
          debugLogStrings(path.text(), " will be added to index (new file)", "");
        }
        // A file already indexed keeps its folder id; 0 marks one whose folder is not known yet.
        const int32_t folderId = indexed ? static_cast<int32_t>(old.PathId) : 0;
        writeToIndexLine(out, date, size, folderId, path);
        job_.progress().addFileToIndex(static_cast<double>(size));
        ++toIndex;
      }
    }
    if (info.filesChecked % 100 == 0) job_.reportProgress(lxhReportFilesListed);
  }
  fclose(in);
  // Closing writes out the last lines before the indexing step reads the list.
  fclose(out);
  job_.reportProgress(lxhReportFilesListed);
  debugLogNumber("Files to be indexed: ", info.filesToIndex);
  return toIndex;
}

int Indexer::removeDeletedFiles() {
  log("removeDeletedFiles...");
  IndexProgressInfo& info = job_.progress().info;
  info.step = ixStepCheckingFiles;
  const int32_t count = static_cast<int32_t>(db_.info().DocCount);
  info.filesFound = count;
  info.filesChecked = 0;
  job_.reportProgress(lxhReportFilesListed);
  for (int32_t id = 1; id <= count && job_.cancelFlag() == 0; ++id) {
    DocInfo doc;
    if (db_.getDocInfo(static_cast<uint32_t>(id), doc, true) != 0) continue;
    // A name with "://" is not a path on disk, so its absence there proves nothing.
    if (doc.FileName.isBlank() || doc.FileName.find("://") >= 0) continue;
    PathName name(doc.FileName);
    ++info.filesChecked;
    // A document is listed for removal only when it is still in force and neither a file nor a
    // folder has its name. Container items are passed over, since they have no file of their own
    // to look for.
    if (!doc.isAborted && doc.CancelVer == 0 && !isContainerPath(name.text()) && fileSize(name.text()) < 0 &&
        !isDirectory(name.text())) {
      db_.makeDocKey(doc);
      writeCancelEntry(id, 0, doc.getKey());
      ++info.docsRemoved;
      debugLogStrings("RemoveDeleted: removing ", name.text(), "");
    }
    if (info.filesChecked % 10 == 0) job_.reportProgress(lxhReportFilesListed);
  }
  job_.reportProgress(lxhReportFilesListed);
  return 0;
}

int Indexer::RemoveListedFiles() {
  const char* listName = job_.job().toRemoveListName;
  debugLogString("Indexer::RemoveListedFiles... list=", listName);
  FILE* in = fopen(listName, "rb");
  if (in == nullptr) {
    XString text("Cannot access toRemoveList \"");
    text.appendText(listName).appendChar('"');
    debugLog(text.text());
    debugLogNumber(" Errno = ", errno);
    return -1;
  }
  IndexProgressInfo& info = job_.progress().info;
  char line[1024];
  while (job_.cancelFlag() == 0 && fgets(line, sizeof line, in) != nullptr) {
    XString name(line);
    name.trimLeft();
    name.trimRight();
    // Blank lines in the user's list are skipped, and a name that is not indexed is only logged.
    if (name.isBlank()) continue;
    const int32_t id = findDocument(name.text());
    if (id > 0) {
      DocInfo doc;
      doc.read(db_.docFile(), id);
      db_.makeDocKey(doc);
      // The sub-document count goes along, so that the items stored with the document are
      // cancelled with it.
      writeCancelEntry(id, static_cast<int32_t>(doc.SubDocCt), doc.getKey());
      ++info.docsRemoved;
      debugLogString("Removing file: ", name.text());
    } else {
      debugLogString("Not indexed: ", name.text());
    }
    job_.reportProgress(lxhReportFilesListed);
  }
  fclose(in);
  return 0;
}

int Indexer::cancelDocs() {
  log("cancelDocs...");
  if (cancelOut_ != nullptr) {
    // The entries must be on disk before cancelListedDocuments opens the file by its path; the
    // null keeps the destructor from closing it twice.
    fclose(cancelOut_);
    cancelOut_ = nullptr;
  }
  // After an immediate stop only old versions whose new versions were
  // stored go: a file not read again keeps its old version, whose key still
  // names it.
  if (job_.cancelFlag() != kAbortNow) return cancelListedDocuments(db_, cancelPath_.text(), nullptr);
  return cancelListedDocuments(db_, cancelPath_.text(),
                               [this](const char* key, int32_t id) { return stillNamedBy(key, id); });
}

int cancelListedDocuments(TextDB& db, const char* path, const std::function<bool(const char*, int32_t)>& keep) {
  CancelFileReader in;
  // A list that cannot be opened is taken as nothing to cancel.
  if (in.open(path) != 0) return 0;
  CancelEntry entry;
  // Only the ids the index has given are cancelled.
  const int64_t last = db.info().DocCount;
  while (in.next(entry)) {
    if (keep && keep(entry.key, entry.id)) continue;
    const int64_t id = entry.id;
    // An entry covers its own id and the subDocCount ids just before it: id 10 with 3
    // sub-documents cancels 7 to 10. The 64-bit arithmetic keeps the subtraction from overflowing,
    // a negative count is taken as 0, and the range is held within 1 and last.
    for (int64_t d = std::max<int64_t>(id - std::max(entry.subDocCount, 0), 1); d <= std::min(id, last); ++d) {
      DocInfo doc;
      if (db.getDocInfo(static_cast<uint32_t>(d), doc, false) != 0 || doc.CancelVer != 0) continue;
      debugLogString("    Cancelling ", doc.FileName.text());
      doc.CancelVer = db.info().Updates;
      // write is given no record number, so DocId is set to the number the record was fetched by.
      doc.DocId = static_cast<uint32_t>(d);
      doc.write(db.docFile());
      db.info().ObsoleteCount += 1;  // once per record: a record cancelled twice counts once
    }
  }
  return 0;
}

// Once a new version is stored, the name's key leads to the new id. If document 4 was replaced by
// 9, the key gives 9 and 4 may go; if it still gives 4, the old version is kept. An empty key
// never keeps a document.
bool Indexer::stillNamedBy(const char* key, int32_t id) {
  KeyFile& keys = db_.keyFile();
  return key[0] != 0 && keys.find(kkDocName, key) == 0 && keys.getValue() == static_cast<uint32_t>(id);
}

// Cancels every record from firstNewId to the end, for instance 10 to 12 when 12 documents exist,
// because their words did not reach the index. Records already cancelled are passed over, so
// ObsoleteCount rises once for each.
int Indexer::cancelNewDocs(uint32_t firstNewId) {
  const uint32_t count = db_.info().DocCount;
  for (uint32_t id = firstNewId > 0 ? firstNewId : 1; id <= count; ++id) {
    DocInfo doc;
    if (doc.read(db_.docFile(), static_cast<int32_t>(id)) != 0 || doc.CancelVer != 0) continue;
    debugLogString("    Cancelling (words not stored) ", doc.FileName.text());
    doc.CancelVer = db_.info().Updates;
    doc.DocId = id;
    doc.write(db_.docFile());
    db_.info().ObsoleteCount += 1;
  }
  return 0;
}

void Indexer::closeIndex() {
  // The index is closed before its work files are removed. addDocs also comes here after it has
  // closed the index itself.
  db_.close(ixfAllFiles);
  TextDB::CKF(job_.job().indexPath);
  removeFile(cancelPath_.text());
  removeFile(toIndexPath_.text());
  removeFile(fileListPath_.text());
}

// Returns -1 only from the stages before the update record exists. Later stops, failed merges and
// damage end with 0 and show in the cancel flag or in the mark on the index.
int Indexer::addDocs() {
  if (setup() != 0) {
    // closeIndex is not used here, since the work file paths may not have been set yet.
    db_.close(ixfAllFiles);
    return -1;
  }
  const lxhIndexJob& j = job_.job();
  if (j.add) {
    // Set up for adding: the files to index, the disk, the sorter.
    IndexProgressInfo& info = job_.progress().info;
    info.step = ixStepCheckingFiles;
    job_.reportProgress(lxhReportFilesListed);
    const int32_t selected = listFilesSelected();
    if (selected < 0) {
      closeIndex();
      return -1;
    }
    info.filesFound = selected;
    info.filesChecked = 0;
    // A damaged record or key would make its document look new: nothing
    // is added to such an index.
    if ((selected > 0 && checkFilesSelected() < 0) || metDamage()) {
      closeIndex();
      return -1;
    }
    // The sorter comes last, so it is not set up when the disk or index is full or the user
    // declines.
    if (job_.isDiskFull() || isIndexFull(job_, db_) || checkSpace() != 0 || setupSorter() != 0) {
      closeIndex();
      return -1;
    }
  }
  if (j.removeDeleted) removeDeletedFiles();
  if (j.removeListed) RemoveListedFiles();
  // Cancellations stand only in the work file so far, so leaving here needs no undoing of them.
  if (metDamage()) {
    closeIndex();
    return -1;
  }
  // Made just before the first documents are stored, so that an update which breaks off from here
  // on can be recognised and taken back.
  auto record = std::make_unique<IndexUpdateRecord>(db_, allowConcurrent_ ? 0u : 1u);
  if (j.add && job_.progress().info.filesToIndex > 0) indexListedFiles();
  if (j.add && j.dataSource != nullptr && job_.cancelFlag() == 0) {
    job_.progress().info.step = ixStepReadingFiles;
    indexDataSource(*j.dataSource);
  }
  bool mergeFailed = false;
  if (sorter_) {
    // The words of every stored document are merged, also after an
    // immediate stop; when they cannot be, the new records are cancelled
    // so that the next update reads those files again.
    const bool canMerge = !job_.overfull;
    if (!canMerge || sorter_->flush() != 0) {
      cancelNewDocs(firstNewId_);
      mergeFailed = true;
      // The failed merge is turned into an immediate stop, unless a stop is already set, so that
      // later tests of the flag see it.
      if (job_.cancelFlag() == 0) job_.cancelFlag() = kAbortNow;
    }
    sorter_.reset();
  }
  // Old versions go once their new versions are in (not when the new ones
  // had to be cancelled).
  const bool damaged = metDamage();
  // After an immediate stop this runs only for a job that adds, where cancelDocs spares old
  // versions still named by their keys. A job that only removes then cancels nothing.
  if (!mergeFailed && !damaged && (job_.cancelFlag() != kAbortNow || j.add)) cancelDocs();
  db_.info().Modified = static_cast<uint32_t>(time(nullptr));
  db_.close(ixfAllFiles);
  if (damaged) {
    // The update record stays: the next writer takes the update back.
    log("addDocs stopped: the index is damaged");
  } else if (job_.cancelFlag() == kAbortNow) {
    // The record is released only when the header can be written again.
    XString header(520);
    db_.getFileName(ixfInfo, header);
    IndexInfo h;
    // Reading the header and writing it back shows that the disk takes it; if either fails, the
    // record is left unreleased.
    if (h.read(header.text()) == 0 && h.write(header.text()) == 0) record->release();
  } else {
    record->release();
  }
  record.reset();
  closeIndex();
  log("addDocs done");
  return 0;
}
