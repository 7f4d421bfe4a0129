// TextDB: one open index directory with its header, component files, lock
// and alphabet.
//
// Opening locks the index through its lock file INDEX_U.IX: readers open it
// shared, a writer exclusively, and a writer that adds the shared bit
// (0x400) works beside the readers on a copy of the key file, IXK<n+1>.IX,
// whose version the header takes when the writer closes. A reader that is
// refused tries 7 times, 250 ms apart; a writer fails at once. An update
// record INDEX_X.IX found once the lock is held was left by an interrupted
// update: a writer has the index fixer repair it, a reader asks whether the
// index can still be read. (Beside a live update the lock is refused first,
// so a live update's record is never taken for an interrupted one.) A
// reader that finds the key file its header named gone (an update ended
// meanwhile and its clean-up removed it) reads the header again and opens
// its document and reference files again: it sees the index as that update
// left it.
//
// Access bits: 1 read, 2 write, 4 create, 0x400 shared; read-only opens
// always get 0x400.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IMPORT/alphabet.h"
#include "INDEX/noise_list.h"
#include "IO/index_info.h"
#include "IO/io_file.h"
#include "IO/key_file.h"
#include "IO/lock_file.h"
#include "IO/vlr_file.h"
#include "OBJECTS/xstring.h"

class FoundItem;
class DocInfo;
class PathName;
struct lxhErrorHandler;
struct lxhIndexInfo;

class TextDB {
 public:
  static constexpr uint32_t kRead = 1;
  static constexpr uint32_t kWrite = 2;
  static constexpr uint32_t kCreate = 4;
  static constexpr uint32_t kShared = 0x400;
  static constexpr int32_t kLockAttempts = 7;
  static constexpr int32_t kLockRetryMs = 250;
  static constexpr int32_t kKeyFileAttempts = 3;  // a reader's, after updates retired its key file
  static constexpr int32_t kMaxFileLength = 1950000000;
  static constexpr int32_t kOverfullLength = 2000000000;

  TextDB();
  ~TextDB();  // closes everything
  TextDB(const TextDB&) = delete;
  TextDB& operator=(const TextDB&) = delete;

  // Names. The directory, a '/' unless it ends in one, and the file of the
  // bit (16 always gives INDEX_K.IX here); an illegal bit is logged.
  static void makeFileName(const char* dir, uint32_t type, XString& out);
  void getFileName(uint32_t type, XString& out) const { makeFileName(dir_, type, out); }
  void getFileName(uint32_t type, char* buffer, int32_t size) const;
  // "INDEX_K.IX" for version 0, else "IXK<version>.IX", inside dir.
  static void makeKeyFileName(const char* dir, uint32_t version, XString& out);
  static int32_t fileSize(const char* dir, uint32_t type);  // 0 when absent
  static int32_t sumFileSizes(const char* dir, uint32_t mask);
  int32_t getTotalSize() const { return sumFileSizes(dir_, ixfAllFiles); }

  // Opening and closing.
  int openAt(const char* dir, uint32_t access, uint32_t fileSet);
  int open(uint32_t access, uint32_t fileSet);
  uint32_t openFile(uint32_t access, uint32_t type);  // the bit, or 0
  int lockIndex(uint32_t access);
  int lockIndex2(uint32_t access);
  int openKeyFile(uint32_t access);
  // For an index open for reading only: lets go of its lock and of its
  // files' share locks (their handles stay open, holding nothing) but keeps
  // what was read of it. The next open of the same folder reads again only
  // the index's stamp (readStamp), and while the stamp and the files (which,
  // their lengths and times, as their names lead to them) are as they were,
  // nothing else: each file takes its share locks again on its handle;
  // else it opens afresh. Only the files that open asks for are taken up
  // again; the others stay parked until an open asks for them. 0, or -1
  // when it is not open so (nothing changes then).
  int park();
  bool isParked() const { return parked_; }
  // The bits closed. A damaged index (isDamaged) is closed without
  // writing its header, and a key-file copy of a shared update is not
  // taken over.
  uint32_t close(uint32_t mask);
  // Damage was met in the index since it was opened: in its key or document
  // file, or as a job found it (markDamaged).
  bool isDamaged() const { return damaged_ || keyFile_.isDamaged() || docFile_.isDamaged(); }
  void markDamaged() { damaged_ = true; }
  int openAlphabet();
  // The map flags an index's alphabet takes from its header's switches.
  static uint32_t alphabetMapFlags(const IndexInfo& header);
  int openNoiseList(const char* path);  // 0 even when the file is missing

  // The header.
  int GetIndexInfo(const char* path, uint32_t access);
  int putIndexInfo();
  void dumpIndexInfo();
  void fillIndexInfo(lxhIndexInfo& info);

  bool isFull();
  bool isOverfull();
  static void CKF(const char* dir);
  static int isLocked(const char* dir);  // 1 locked, 0 free
  // Takes the lock of the index in dir as an update beside readers takes it
  // (read, write, shared): 0 while lock holds it; -1 when another writer
  // has it or the index has no lock file.
  static int lockForUpdate(const char* dir, LockFile& lock);
  // Message 177 when another open holds the lock, else message 1 with the
  // lock-holder text; -1.
  int reportOpenError(lxhErrorHandler* errorHandler, bool post);
  static TextDB* safeCast(void* handle);
  static int32_t liveCount();

  // Creation (index_maker.cc). Sets the folder (and document root) of an
  // index that is not open.
  void setDirectory(const char* dir);
  // Creates one component file in its initial form: 64 header and options,
  // 128 document file with record 0, 16 empty key file, 32 reference file
  // (which takes the write lock, raising Updates). 0 or -1.
  int createFile(uint32_t type);

  // Documents and folders (text_db_documents.cc). Names are made absolute
  // or relative against the document root only in an index with relative
  // paths.
  // Reads record id; isCancelled follows the header's update number. 0, or
  // -1 when id is above the document count or the record cannot be read.
  int32_t getDocInfo(uint32_t id, DocInfo& docInfo, bool makeAbsolute);
  // Stores docInfo as record id. 0 or -1.
  int32_t putDocInfo(uint32_t id, DocInfo& docInfo, bool makeRelative);
  // Finds a document by its file name: 0, or -1 when absent or cancelled.
  int32_t getDocInfoByName(DocInfo& docInfo, const char* name);
  // Inserts the document key of docInfo (from PathId and ShortName).
  int32_t addDocName(DocInfo& docInfo);
  // Makes docInfo's key as this index keeps its keys: names exact in an
  // index made with exact names, lower-cased in an older one.
  void makeDocKey(DocInfo& docInfo) const;
  bool exactNames() const { return header_.ExactNames != 0; }
  // The folder id of the name's folder: 0 without a folder; a new id only
  // with write access, else -1 for a folder not yet known.
  int32_t getPathId(const char* name);
  // Renames one document (write access only). Its old name key is retired,
  // the new name gets its own folder id, and a display name that was the
  // old name follows. 0 or -1.
  int32_t renameFile(const char* oldName, const char* newName);
  void makeRelative(PathName& path) const;
  void makeAbsolute(PathName& path) const;
  void fillResultsItem(uint32_t id, FoundItem& item, bool makeAbsolute);
  // Sum of FileSize over the documents that are not cancelled.
  uint32_t getTotalDocSize();
  // The record the direct exports read into (made on first use).
  DocInfo& currentDoc();

  IndexInfo& info() { return header_; }
  KeyFile& keyFile() { return keyFile_; }
  IOFile& refs() { return refs_; }
  vlrFile& docFile() { return docFile_; }
  NoiseList& noiseList() { return noise_; }
  Alphabet& alphabet() { return alphabet_; }
  const char* directory() const { return dir_; }
  const char* docRoot() const { return docRoot_; }
  const char* lockHolderText() const { return lockHolder_; }
  uint32_t access() const { return access_; }
  uint32_t openFiles() const { return openFiles_; }
  uint32_t pendingKeyFileVersion() const { return pendingKeyFileVersion_; }
  void setOutsideLibrary(bool outside) { outsideLibrary_ = outside ? 1 : 0; }

 private:
  // The key file the header names (or the plain one it was renamed to).
  void keyFileOfHeader(uint32_t access, XString& name, bool headerIsCurrent);
  // For a reader that found its key file gone: the stamp and the header
  // read again, the document and reference files opened again. 0 or -1.
  int readAgainAfterUpdate(uint32_t access);
  void setLockHolder(const char* text);
  // The header's document count must fit the document file; else damage
  // (reported). 0 or -1.
  int checkCounts();
  // The reason of a failed lock or open: message n in parentheses, without
  // its routing marker.
  void setLockHolderMessage(int32_t n);
  // The files of the bits in mask that park lets go of.
  std::vector<File*> heldFiles(uint32_t mask);
  // Takes up the parked files of the bits in mask under the lock: true
  // when each is the file it was; else false, with those that are not
  // closed (an open then opens them afresh).
  bool resumeParkedFiles(uint32_t mask);
  // Under the lock just taken: takes up a parked index again when it is as
  // parked (true), else closes what was kept (false).
  bool takeUpParked();
  // The bytes of the header and options files as they are now and the
  // state of the alphabet and noise files, appended to out: the stamp of
  // the index. False when it cannot be read.
  bool readStamp(std::string& out) const;
  void dropParked();  // closes what park kept

  IndexInfo header_;                    // first member: Signature 411 marks a TextDB
  vlrFile docFile_;                     // INDEX_D.IX with its record index
  KeyFile keyFile_;                     // words, document names, folders
  IOFile refs_{4096};                   // INDEX_R.IX
  NoiseList noise_;                     // the index's noise words
  char dir_[512] = {};                  // index directory
  char docRoot_[256] = {};              // effective root of relative paths
  DocInfo* currentDoc_ = nullptr;       // owned; for the direct exports
  uint32_t pendingKeyFileVersion_ = 0;  // key-file copy of a shared update
  LockFile lock_;                       // the open INDEX_U.IX
  char lockHolder_[256] = {};           // why the last lock failed
  bool lockRefused_ = false;            // the last lock failed: another open holds it
  uint32_t access_ = 0;                 // access bits of every open, ORed
  uint32_t openFiles_ = 0;              // IndexFileType bits now open
  uint32_t outsideLibrary_ = 0;         // the index library is not consulted
  bool damaged_ = false;                // damage found outside the key and document files
  Alphabet alphabet_;                   // word-breaking rules of this index
  bool parked_ = false;                 // see park
  uint32_t parkedFiles_ = 0;            // IndexFileType bits whose files are parked, not taken up
  std::string parkedHeader_;            // the stamp (readStamp) when parked or taken up, or empty
  std::string storedName_;              // the name the header holds
};
