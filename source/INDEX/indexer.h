// Indexer: the add, remove-listed and remove-deleted actions of one index
// job over the index opened for writing. Work files in the index folder:
//
//   FILELIST.TMP  <date> <time> <size> <path>\n          files selected
//   TOINDEX.TMP   <date> <time> <size>  <folder id><path>\n files to index
//   CNCL.TMP      <id> <sub-document count> <key>\n       documents to cancel
//
// Dates are the engine's "mm/dd/yyyy hh:mm:ss" text form; a path runs to the
// end of its line. A name holding a line feed, a carriage return or blanks at
// either end could not be read back as it was written (and could forge
// lines), so it is never written to a work file: it is reported instead.
// Old versions are cancelled only at the end of an update, after the new
// versions are stored; the update record INDEX_X.IX covers the index
// meanwhile.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "IMPORT/import_file.h"
#include "INDEX/word_sorter.h"

#include "INDEX/text_db.h"
#include "OBJECTS/dir_search.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"

class CIndexJob;
class DocInfo;
class ImportFile;
struct ContainerItemInfo;
struct DataSourceRecord;
struct lxhInputSource;
class IndexUpdateRecord;
class WordReadAhead;
class XWordSorter;

namespace lx {

// True when name can be stored as the last field of a work-file line.
bool isSafeWorkFileName(const char* name);
// The disk space in KB that indexing KBToIndex KB is estimated to need: the
// first 10 MB in full, the rest at half, and 2 MB besides.
int32_t spaceNeededKB(int32_t kbToIndex);
// A name as it may be shown on one line: line breaks and tabs escaped
// ("\n", "\r", "\t"), in double quotes when it has a blank at an end.
void showFileName(const char* name, XString& out);

}  // namespace lx

// Cancels the documents of every CNCL.TMP entry of the file at path, except
// those of the entries keep (when set) answers true for with the entry's key
// and id. 0 (also when there is no file).
int cancelListedDocuments(TextDB& db, const char* path, const std::function<bool(const char*, int32_t)>& keep);

class Indexer {
 public:
  explicit Indexer(CIndexJob& job);
  ~Indexer();
  Indexer(const Indexer&) = delete;
  Indexer& operator=(const Indexer&) = delete;

  // The job's update; 0 or -1.
  int addDocs();
  // Opens the index for writing and prepares the work files; 0 or -1.
  int setup();
  // Lists the job's selected files into FILELIST.TMP; the count, or -1.
  int32_t listFilesSelected();
  // Sorts FILELIST.TMP into TOINDEX.TMP: new and changed files (the old
  // version of a changed file goes to CNCL.TMP); unchanged files and the
  // engine's own files are skipped. The number of files to index.
  int32_t checkFilesSelected();
  // True for the files of any index, and for the work files and logs of
  // this update in the index's own folder.
  bool isOwnFile(const char* path) const;
  // Document reading (indexer_documents.cc).
  // Indexes one file of TOINDEX.TMP; problems are counted and logged.
  void indexFile(DocInfo& doc);
  // Reads one open document: 0, -1 (stopped) or 3011 (binary file skipped).
  // With readAhead its words are read on a thread of their own while they
  // are sorted here; only for a document whose reading calls nothing of
  // the host (the report callback, error handlers, sources and the message
  // handlers are only ever called on this thread).
  int indexDoc(DocInfo& doc, ImportFile& file, bool readAhead = false);
  // indexDoc, then the record of a document read (3009), or an aborted
  // record for one stopped inside; indexDoc's result.
  int indexOpenDoc(DocInfo& doc, ImportFile& file, bool readAhead = false);
  // The items of the open container (recursively), then its own record
  // with their count. An import failure of the container itself cancels
  // the items stored so far and is passed on.
  void indexContainer(DocInfo& doc);
  // One container item; file is null for an item that could not be opened.
  void indexExtractedDoc(ImportFile* file, ContainerItemInfo* item);
  // Every document of a data source in turn; each is released after use.
  void indexDataSource(DataSourceRecord& source);
  // One data-source document; unchanged ones (same name and date) are
  // skipped unless the always-add flag is set.
  void indexDataSourceItem(lxhInputSource& source, DocInfo& doc);
  // One word of the current document to the sorter. REQUIRES: text ends
  // with a NUL at length or beyond.
  void addWord(const char* text, int32_t position, int32_t length);
  // addWord for a word it cannot pass straight on: cut, a number, or with
  // a noise list to check; addWord flushes the sorter after it.
  void addOtherWord(const char* text, int32_t position, int32_t length);
  // Stores the current document's record, its name key, "xlastword" and its
  // file-condition words.
  void finishDoc(DocInfo& doc);
  // One file-condition word of the current document at position 1, never
  // cut at the word length.
  void addConditionWord(const char* text);
  // Merges the sorter's words when it is full; a failure stops the job at
  // once.
  void flushWhenFull();
  // An import failure: counted, logged, and a record whose words already
  // reached the sorter is stored flagged aborted.
  void abortDoc(DocInfo& doc, const char* text);
  // Reads TOINDEX.TMP and indexes every file in it.
  void indexListedFiles();
  // Builds the word sorter; 0 or -1.
  int setupSorter();
  // When the estimated space exceeds the disk's free space, asks whether
  // to go on; -1 when the answer is no.
  int checkSpace();

  // Cancels documents whose files no longer exist.
  int removeDeletedFiles();
  // Cancels the documents named in the job's remove list; -1 when the list
  // cannot be read (the update goes on).
  int RemoveListedFiles();
  // Marks every document listed in CNCL.TMP obsolete; after an immediate
  // stop only those whose new versions were stored.
  int cancelDocs();
  // Cancels the documents stored by this update from firstNewId on: used
  // when their words cannot reach the index (disk full, an overfull index,
  // a failed merge), so that the next update reads those files again.
  int cancelNewDocs(uint32_t firstNewId);
  // Appends one entry to CNCL.TMP; a key is written without line breaks.
  void writeCancelEntry(int32_t id, int32_t subDocCount, const char* key);
  // The id of the live document stored under a full file name, else 0.
  int32_t findDocument(const char* fileName);
  // The live document stored under a name; false when none (a container
  // item found under a plain file's name is not that file).
  bool lookUpDocument(DocInfo& doc, const char* name);

  TextDB& db() { return db_; }
  // Damage was met in the index during the job: the index is marked
  // damaged, and the job stops without changing it further.
  bool metDamage();

 private:
  void log(const char* text);
  static void listingProgress(void* self, int32_t* count);
  // A selected file that is not listed (its name cannot go into the work
  // files, it is no regular file, its path is too long or too deep): a
  // problem file.
  static void refusedName(void* self, const char* name, RefusedFile why);
  static int32_t extractedDocCallback(void* self, ImportFile* file, ContainerItemInfo* item);
  // Stores the current document flagged aborted when its words reached the
  // sorter, so that searches pass over them; the current id becomes 0.
  void storeAbortedDoc(DocInfo& doc);
  // True when a live document that is not a container item holds doc's
  // name key.
  bool nameKeyTaken(DocInfo& doc);
  void closeIndex();
  // True when the document key of a CNCL.TMP entry still names document id.
  bool stillNamedBy(const char* key, int32_t id);

  CIndexJob& job_;
  const lx::FaultWatch faults_;  // damage reported on this thread since the job began
  TextDB db_;
  PathName fileListPath_;
  PathName toIndexPath_;
  PathName cancelPath_;
  FILE* cancelOut_ = nullptr;  // CNCL.TMP while open for writing
  int32_t allowConcurrent_ = 0;
  struct stat indexFolder_ {};  // the index's folder, by device and inode
  bool indexFolderKnown_ = false;
  std::unique_ptr<ImportFile> import_;        // reused for every document
  std::unique_ptr<XWordSorter> sorter_;       // while adding
  std::unique_ptr<WordReadAhead> readAhead_;  // made for the first document read ahead
  uint32_t docIdBeingIndexed_ = 0;            // 0 when none
  uint32_t lastDocWithWords_ = 0;             // last id whose words reached the sorter
  uint32_t firstNewId_ = 0;                   // first id this update stored
  uint32_t containerPathId_ = 0;              // folder id of the container being read
  int32_t maxWordLength_ = 32;
  bool indexNumbers_ = false;
  int32_t lastNumber_[3] = {-1, -1, -1};  // value, document, position of the last number word
  uint32_t wordLimit_;                    // the job's wordPositionLimit
};
