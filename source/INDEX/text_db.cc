#include "INDEX/text_db.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "API/lxh_error_handler.h"
#include "API/lxh_index_info.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_library.h"
#include "INDEX/index_repair.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dir_iterator.h"
#include "OBJECTS/dir_listing.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/file_copy.h"
#include "OBJECTS/live_set.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/option_globals.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/system_info.h"
#include "OBJECTS/text_utils.h"
#include "platform/os_file.h"

namespace {

constexpr int32_t kKeptReferenceBlocks = 128;  // 512 KB of a searched index

std::atomic<int32_t> sLiveTextDBs{0};

constexpr off_t kMostStampBytes = 1 << 20;  // of the header and options files

// The bytes of a small file as they are now, appended to out, after its
// state: present, or absent when it may be. False when it cannot be read.
bool appendFileBytes(const char* path, std::string& out, bool mayBeAbsent) {
  lx::OsFileCalls& calls = lx::osFileCalls();
  const int fd = calls.open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0 && errno == ENOENT && mayBeAbsent) {
    out.push_back('-');
    return true;
  }
  if (fd < 0) return false;
  // Present: the length, then the bytes, so that no two states read alike.
  const size_t lengthAt = out.size();
  out.append(sizeof(uint64_t) + 1, '+');
  char block[8192];
  bool ok = true;
  for (off_t at = 0;;) {
    const ssize_t n = calls.pread(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(block, static_cast<size_t>(n));
    at += n;
    if (at > kMostStampBytes) ok = false;
    if (!ok) break;
    if (static_cast<size_t>(n) < sizeof block) break;  // a regular file's end
  }
  calls.close(fd);
  const uint64_t length = out.size() - lengthAt - sizeof(uint64_t) - 1;
  std::memcpy(&out[lengthAt + 1], &length, sizeof length);
  return ok;
}

// A file's size, last-write time and inode, appended to out; a mark when
// it is absent.
void appendFileState(const char* path, std::string& out) {
  struct stat st;
  if (::stat(path, &st) != 0) {
    out.push_back('-');
    return;
  }
  const int64_t state[4] = {static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                            static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ino)};
  out.push_back('+');
  out.append(reinterpret_cast<const char*>(state), sizeof state);
}

struct FileName {
  uint32_t bit;
  const char* name;  // letter of a component file, or a work file's name
  bool component;
};
const FileName kFileNames[] = {
    {ixfKeyFile, "K", true},
    {ixfRefs, "R", true},
    {ixfInfo, "I", true},
    {ixfDocFile, "D", true},
    {ixfLock, "U", true},
    {ixfUpdateRecord, "X", true},
    {ixfDocIndex, "DI", true},
    {ixfNoise, "N", true},
    {ixfFolderSpec, "L", true},
    {ixfFilters, "S", true},
    {ixfReservedT, "T", true},
    {ixfOptions, "O", true},
    {ixfAlphabet, "A", true},
    {ixfReservedP, "P", true},
    {ixfReservedM, "M", true},
    {ixfReservedF, "F", true},
    {ixfCancel, "CNCL.TMP", false},
    {ixfMergeTemp, "MERGETMP.IX", false},
    {ixfToIndex, "TOINDEX.TMP", false},
    {ixfFileList, "FILELIST.TMP", false},
};

void appendDir(const char* dir, XString& out) {
  out.assign(dir ? dir : "");
  if (!out.isEmpty() && out.text()[out.length() - 1] != '/') out.appendChar('/');
}

bool exists(const char* path) { return access(path, F_OK) == 0; }

// Opens path exclusively for a moment: true when nobody else holds it.
bool canOpenExclusively(const char* path) {
  File f;
  if (f.open(path, kOpenRead | kOpenWrite | kOpenCreate | kOpenEngineFile) != 0) return false;
  f.close();
  return true;
}

const char* lockUserName() { return lx::optionGlobals().userName; }

IndexRepairMaker& repairMaker() {
  static IndexRepairMaker maker = nullptr;
  return maker;
}

// A file at path that holds bytes (a folder never does): one stat, as each
// open of an index looks for an update record.
bool holdsBytes(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode) && st.st_size > 0;
}

int32_t sizeOrZero(const char* path) {
  const int32_t n = ::fileSize(path);
  return n < 0 ? 0 : n;
}

// Live objects, so that a foreign or freed handle is refused unread.
lx::LiveSet& liveObjects() {
  static lx::LiveSet* live = new lx::LiveSet();
  return *live;
}

// Alphabet files already read, so that an index opened again and again (a
// search job each time) does not parse the same file every time. An entry
// serves only a file of the same size, dates and inode, read with the same
// hyphens option; a file changed less than two seconds before it was read is
// not kept, as a change within the file system's date step would not show.
class ReadAlphabets {
 public:
  // The read of path into out with the map flags then set: from an entry
  // when one matches, else from the file. The read's result.
  int read(const char* path, const struct stat& st, int32_t hyphens, uint32_t mapFlags, Alphabet& out) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (Entry& e : entries_)
        if (e.used && e.hyphens == hyphens && matches(e.st, st) && e.path == path) {
          // The entry also keeps the alphabet with the flags last asked for.
          if (!e.mappedSet || e.mappedFlags != mapFlags) {
            e.mapped.assign(e.alphabet);
            e.mapped.setMapFlags(mapFlags);
            e.mappedFlags = mapFlags;
            e.mappedSet = true;
          }
          out.assign(e.mapped);
          return e.result;
        }
    }
    const int result = out.readFile(path, hyphens);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool keep = st.st_ctim.tv_sec + 2 <= now.tv_sec && st.st_mtim.tv_sec + 2 <= now.tv_sec;
    if (keep) {
      std::lock_guard<std::mutex> hold(lock_);
      if (next_ >= static_cast<int>(entries_.size())) entries_.emplace_back();
      Entry& e = entries_[next_];
      next_ = (next_ + 1) % kEntries;
      e.used = true;
      e.path = path;
      e.st = st;
      e.hyphens = hyphens;
      e.result = result;
      e.alphabet.assign(out);
      e.mappedSet = false;
    }
    out.setMapFlags(mapFlags);
    return result;
  }

 private:
  static constexpr int kEntries = 8;
  struct Entry {
    bool used = false;
    std::string path;
    struct stat st {};
    int32_t hyphens = 0;
    int result = 0;
    Alphabet alphabet;  // as read
    Alphabet mapped;    // alphabet with mappedFlags set
    uint32_t mappedFlags = 0;
    bool mappedSet = false;
  };
  static bool matches(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_ino == b.st_ino && a.st_dev == b.st_dev &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
  }
  std::mutex lock_;
  std::deque<Entry> entries_;  // up to kEntries, made as they are first used
  int next_ = 0;
};

ReadAlphabets& readAlphabets() {
  static ReadAlphabets* read = new ReadAlphabets();
  return *read;
}

}  // namespace

TextDB::TextDB() {
  ++sLiveTextDBs;
  liveObjects().add(this);
  alphabet_.assign(lx::defaultAlphabet());
}

TextDB::~TextDB() {
  if (openFiles_ != 0) debugLogNumber("Deallocating index, openflags = ", static_cast<int32_t>(openFiles_));
  close(ixfAllFiles);
  access_ = 0;
  delete currentDoc_;
  currentDoc_ = nullptr;
  liveObjects().remove(this);
  debugLogNumber("TextDB::TextDB count = ", --sLiveTextDBs);
}

int32_t TextDB::liveCount() { return sLiveTextDBs.load(); }

// ---------------------------------------------------------------------------
// Names and sizes

void TextDB::makeFileName(const char* dir, uint32_t type, XString& out) {
  appendDir(dir, out);
  for (const FileName& f : kFileNames) {
    if (f.bit != type) continue;
    if (f.component) {
      out.appendText("INDEX_");
      out.appendText(f.name);
      out.appendText(".IX");
    } else {
      out.appendText(f.name);
    }
    return;
  }
  XString line;
  line.appendFormatted("ERROR Illegal index file type: %d", static_cast<int>(type));
  reportErrorAndLog(line.text());
}

void TextDB::getFileName(uint32_t type, char* buffer, int32_t size) const {
  XString name(520);
  makeFileName(dir_, type, name);
  copyString(buffer, name.text(), size);
}

void TextDB::makeKeyFileName(const char* dir, uint32_t version, XString& out) {
  appendDir(dir, out);
  if (version == 0)
    out.appendText("INDEX_K.IX");
  else
    out.appendFormatted("IXK%u.IX", version);
}

int32_t TextDB::fileSize(const char* dir, uint32_t type) {
  XString name(520);
  makeFileName(dir, type, name);
  DirIterator it;
  if (it.firstFile(name.text()) != 0) return 0;
  return static_cast<int32_t>(it.getSize());
}

int32_t TextDB::sumFileSizes(const char* dir, uint32_t mask) {
  static const uint32_t kOrder[] = {ixfInfo,       ixfKeyFile, ixfRefs,      ixfDocFile, ixfNoise,
                                    ixfFolderSpec, ixfFilters, ixfReservedT, ixfLock};
  int64_t total = 0;
  for (uint32_t bit : kOrder) {
    if ((mask & bit) == 0) continue;
    total += fileSize(dir, bit);
    if (bit == ixfDocFile) total += fileSize(dir, ixfDocIndex);
  }
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

// ---------------------------------------------------------------------------
// Header

int TextDB::GetIndexInfo(const char* path, uint32_t access) {
  (void)access;
  pendingKeyFileVersion_ = 0;
  debugLog("TextDB::GetIndexInfo");
  if (header_.read(path) != 0) return -1;
  dumpIndexInfo();
  const int hundreds = header_.Version / 100;
  if (hundreds != 4 && hundreds != 5) return ErrorMessage(5, path).post();
  XString options(520);
  getFileName(ixfOptions, options);
  header_.readOptions(options.text());
  storedName_ = header_.Name;
  if (!isBlank(header_.DocRoot))
    copyString(docRoot_, header_.DocRoot, sizeof docRoot_);
  else
    copyString(docRoot_, dir_, sizeof docRoot_);
  if (!outsideLibrary_) {
    const char* name = lx::indexLibrary().getNameByPath(dir_);
    if (name != nullptr) copyString(header_.Name, name, sizeof header_.Name);
  }
  openAlphabet();
  return 0;
}

int TextDB::putIndexInfo() {
  if ((access_ & kWrite) == 0) return 0;
  debugLog("TextDB::putIndexInfo...");
  if (keyFile_.isOpen()) header_.WordCount = static_cast<uint32_t>(keyFile_.getKeyCount(kkWord));
  if (pendingKeyFileVersion_ != 0) {
    XString line("    KeyFileVersion: ");
    line.appendULong(header_.KeyFileVersion);
    line.appendText(" ==> ");
    line.appendULong(pendingKeyFileVersion_);
    debugLog(line.text());
    header_.KeyFileVersion = pendingKeyFileVersion_;
    pendingKeyFileVersion_ = 0;
  }
  XString path(520);
  getFileName(ixfInfo, path);
  const int result = header_.write(path.text());
  dumpIndexInfo();
  getFileName(ixfOptions, path);
  header_.writeOptions(path.text());
  debugLog("TextDB::putIndexInfo...Done");
  return result;
}

void TextDB::dumpIndexInfo() {
  if (!debugLogIsActive()) return;
  XString t(2048);
  t << "\nIndex:\n    Name:           " << header_.Name;
  t << "\n    Location:       " << dir_;
  t << "\n    Updates:        ";
  t.appendULong(header_.Updates);
  t << "\n    KeyFileVersion: ";
  t.appendULong(header_.KeyFileVersion);
  t << "\n    Doc Count:      ";
  t.appendLong(static_cast<int32_t>(header_.DocCount - header_.ObsoleteCount));
  t << "\n    Obsolete Count: ";
  t.appendULong(header_.ObsoleteCount);
  t << "\n    Word Count:     ";
  t.appendULong(header_.WordCount);
  t << "\n    Dir Count:      ";
  t.appendULong(header_.DirCount);
  t << "\n    Fragmentation:  ";
  t.appendLong(static_cast<int32_t>(header_.Fragmentation) - 1);
  t << "\n    Flags:          ";
  if (!header_.AccentInsensitive) t << "accent_sensitive ";
  if (!header_.CaseInsensitive) t << "case_sensitive ";
  t << (header_.RelativePaths ? "relative_paths " : "absolute_paths ");
  debugLog(t.text());
}

void TextDB::fillIndexInfo(lxhIndexInfo& info) {
  info.docCount = static_cast<int32_t>(header_.DocCount - header_.ObsoleteCount);
  info.wordCount = static_cast<int32_t>(header_.WordCount);
  info.folderCount = static_cast<int32_t>(header_.DirCount);
  info.fragmentCount = header_.Fragmentation > 1 ? static_cast<int32_t>(header_.Fragmentation - 1) : 0;
  info.obsoleteCount = static_cast<int32_t>(header_.ObsoleteCount);
  copyString(info.indexName, header_.Name, sizeof info.indexName);
  auto date = [](uint32_t t, FileDate* out) {
    if (t == 0) return;
    DateTime d;
    d.setFromTimeT(t);
    d.toFileDate(out);
  };
  date(header_.Created, &info.created);
  date(header_.Modified, &info.updated);
  date(header_.Compressed, &info.compressed);
  info.accentSensitive = header_.AccentInsensitive ? 0 : 1;
  info.caseSensitive = header_.CaseInsensitive ? 0 : 1;
  info.relativePaths = header_.RelativePaths;
  info.indexSize = getTotalSize();
  copyString(info.headerText, header_.EngineTag, sizeof info.headerText);
}

// ---------------------------------------------------------------------------
// Opening, locking, closing

void TextDB::setLockHolder(const char* text) { copyString(lockHolder_, text ? text : "", sizeof lockHolder_); }

int TextDB::openAt(const char* dir, uint32_t access, uint32_t fileSet) {
  if (openFiles_ != 0 && strcmp(dir, dir_) != 0) close(ixfAllFiles);
  debugLogString("Opening index in ", dir);
  copyString(dir_, dir, sizeof dir_);
  return open(access, fileSet);
}

int TextDB::open(uint32_t access, uint32_t fileSet) {
  if ((access & kWrite) == 0) access |= kShared;
  access_ |= access;
  if (fileSet < 16) {
    reportErrorAndLog("ERROR TextDB::open(flags < 16)");
    return -1;
  }
  if (openFiles_ == 0) damaged_ = false;
  const lx::FaultWatch faults;
  // A damaged file found on the way is the reason the caller is given.
  auto refused = [&] {
    if (faults.sawDamage()) {
      damaged_ = true;
      setLockHolderMessage(lx::kIndexCorruptedMessage);
    }
    return -1;
  };
  if (!lock_.isOpen() && lockIndex(access) != 0) return refused();
  if (fileSet & ixfInfo) openFiles_ |= ixfInfo;  // the lock has read the header
  // Parked files asked for are taken up; one that changed is opened afresh.
  if (const uint32_t parked = fileSet & parkedFiles_; parked != 0 && !resumeParkedFiles(parked))
    debugLogString("Parked files changed, opened again: ", dir_);
  static const uint32_t kOrder[] = {ixfDocFile, ixfKeyFile, ixfRefs, ixfNoise};
  for (uint32_t bit : kOrder)
    if (fileSet & bit) openFiles_ |= openFile(access, bit);
  if ((openFiles_ & fileSet) == fileSet && checkCounts() == 0) return 0;
  debugLog("Index open failed -- contents of index directory: ");
  logDirectoryListing(dir_);
  return refused();
}

std::vector<File*> TextDB::heldFiles(uint32_t mask) {
  std::vector<File*> files;
  auto add = [&](File* f) {
    if (f != nullptr) files.push_back(f);
  };
  mask &= openFiles_;
  if (mask & ixfDocFile) {
    add(docFile_.dataFile());
    add(docFile_.recordIndexFile());
  }
  if (mask & ixfKeyFile) add(keyFile_.storeFile());
  if (mask & ixfRefs) add(refs_.file());
  return files;
}

int TextDB::park() {
  if (parked_ || !lock_.isOpen() || !(openFiles_ & ixfInfo) || (access_ & (kWrite | kCreate)) || isDamaged()) return -1;
  const std::vector<File*> held = heldFiles(~parkedFiles_);
  for (File* f : held)
    if (f->references() != 1 || !f->hasHandle()) return -1;  // shared, or not open as we think
  for (File* f : heldFiles(parkedFiles_))
    if (f->references() != 1 || !f->isSuspended()) return -1;
  // Without a stamp read before the header a change could go unseen.
  if (parkedHeader_.empty()) return -1;
  for (File* f : held) f->suspendKeepingHandle();
  parkedFiles_ = openFiles_ & (ixfDocFile | ixfKeyFile | ixfRefs);
  lock_.close();
  parked_ = true;
  debugLogString("Index parked: ", dir_);
  return 0;
}

bool TextDB::resumeParkedFiles(uint32_t mask) {
  bool same = true;
  for (uint32_t bit : {ixfDocFile, ixfKeyFile, ixfRefs}) {
    if (!(mask & parkedFiles_ & bit)) continue;
    parkedFiles_ &= ~bit;
    bool as = true;
    for (File* f : heldFiles(bit)) as = as && f->resume() == 0 && f->resumedAsBefore();
    if (!as) {
      const uint32_t words = header_.WordCount;  // the header's, not the closed file's
      close(bit);
      header_.WordCount = words;
    }
    same = same && as;
  }
  return same;
}

bool TextDB::readStamp(std::string& out) const {
  XString name(520);
  getFileName(ixfInfo, name);
  if (!appendFileBytes(name.text(), out, false)) return false;
  name.clear();
  getFileName(ixfOptions, name);
  if (!appendFileBytes(name.text(), out, true)) return false;
  // The alphabet and the noise words are read with the header.
  for (uint32_t type : {ixfAlphabet, ixfNoise}) {
    name.clear();
    getFileName(type, name);
    appendFileState(name.text(), out);
  }
  return true;
}

bool TextDB::takeUpParked() {
  parked_ = false;
  std::string stamp;
  // The files are taken up as the open asks for them (resumeParkedFiles),
  // each only when it is the one parked: the same lengths and times.
  const bool same = readStamp(stamp) && stamp == parkedHeader_;
  if (same) {
    // The library's name for the index may have changed meanwhile.
    copyString(header_.Name, storedName_.c_str(), sizeof header_.Name);
    const char* libraryName = outsideLibrary_ ? nullptr : lx::indexLibrary().getNameByPath(dir_);
    if (libraryName != nullptr) copyString(header_.Name, libraryName, sizeof header_.Name);
    debugLogString("Index taken up as parked: ", dir_);
    return true;
  }
  debugLogString("Index changed since it was parked: ", dir_);
  dropParked();
  return false;
}

void TextDB::dropParked() {
  parked_ = false;
  parkedHeader_.clear();
  close(ixfAllFiles & ~ixfInfo);
  openFiles_ &= ~ixfInfo;
}

int TextDB::checkCounts() {
  // Every id given has its record (record 0 is none), but for the last
  // one of an update that could not store it.
  if ((openFiles_ & (ixfInfo | ixfDocFile)) != (ixfInfo | ixfDocFile) ||
      header_.DocCount <= static_cast<uint32_t>(docFile_.getRecordCount()))
    return 0;
  XString text(1024);
  text << "ERROR Index damaged -- the header of " << dir_ << " counts ";
  text.appendULong(header_.DocCount);
  text << " documents, its document file holds ";
  text.appendLong(docFile_.getRecordCount());
  return reportDamage(text.text());
}

void TextDB::setLockHolderMessage(int32_t n) {
  const char* body = lx::engineMessageText(n);
  if (body == nullptr) body = "";
  if (strncmp(body, "$E ", 3) == 0) body += 3;
  XString text("(");
  text << body << ")";
  setLockHolder(text.text());
}

uint32_t TextDB::openFile(uint32_t access, uint32_t type) {
  // A file already open needs no name, unless the log shows it.
  if ((openFiles_ & type) && !debugLogIsActive()) return type;
  XString name(520);
  getFileName(type, name);
  debugLogString("TextDB::openFile -- ", name.text());
  if (openFiles_ & type) {
    debugLog("    already open");
    return type;
  }
  bool ok = false;
  switch (type) {
    case ixfKeyFile:
      ok = openKeyFile(access) == 0;
      if (ok) {
        keyFile_.setKeyCount(kkWord, static_cast<int32_t>(header_.WordCount));
        keyFile_.setKeyCount(kkDocName, static_cast<int32_t>(header_.DocCount));
      }
      break;
    case ixfRefs:
      ok = refs_.open(name.text(), access | kOpenEngineFile) == 0;
      // Read only: the lists' blocks are kept while the index stays open.
      if (ok && !(access & kWrite)) refs_.file()->keepBlocks(kKeptReferenceBlocks);
      break;
    case ixfInfo: ok = GetIndexInfo(name.text(), access) == 0; break;
    case ixfDocFile: ok = docFile_.openFile(name.text(), access, true) == 0; break;
    case ixfNoise: ok = openNoiseList(name.text()) == 0; break;
    default: break;
  }
  debugLogString(ok ? "TextDB::openFile succeeded: " : "TextDB::openFile failed: ", name.text());
  if (ok) openFiles_ |= type;
  return ok ? type : 0;
}

int TextDB::openNoiseList(const char* path) {
  noise_.read(path);
  noise_.build();
  return 0;
}

int TextDB::lockIndex(uint32_t access) {
  XString info(520);
  getFileName(ixfInfo, info);
  if (!exists(info.text())) {
    setLockHolder("Index not found");
    debugLog("Index does not exist, lockIndex returning FAIL");
    return -1;
  }
  for (int32_t attempt = 1;; ++attempt) {
    if (lockIndex2(access) == 0) return 0;
    if (access & kWrite) {
      debugLog("TextDB::lockIndex returning FAIL");
      return -1;
    }
    if (attempt >= kLockAttempts) break;
    lx::indexSleep(kLockRetryMs);
    debugLogNumber("TextDB::lockIndex -- LockIndex -- trying again, iteration = ", attempt + 1);
  }
  debugLog("TextDB::lockIndex -- Timeout waiting for index to unlock");
  return -1;
}

int TextDB::lockIndex2(uint32_t access) {
  if (debugLogIsActive()) {
    XString line("     TextDB::lockIndex ");
    line << dir_ << " mode = ";
    line.appendULong(access);
    if (access & kRead) line << " read";
    if (access & kWrite) line << " write";
    if (access & kShared) line << " shared";
    debugLog(line.text());
  }
  setLockHolder("");
  lockRefused_ = false;
  debugLog("    TextDB::lockIndex2 (1)");

  // The lock comes first: an update record left beside a live update is
  // that update's, and only the holder of the write lock may repair.
  XString lockName(520);
  getFileName(ixfLock, lockName);
  lock_.open(lockUserName(), lockName.text(), access);
  debugLog("    TextDB::lockIndex2 (2)");
  if (!lock_.isOpen()) {
    XString text("(");
    text << lock_.errorText() << ")";
    setLockHolder(text.text());
    lockRefused_ = lock_.error13();
  } else {
    XString undo(520);
    getFileName(ixfUpdateRecord, undo);
    if (holdsBytes(undo.text())) {
      debugLogString("     Found undo file ", undo.text());
      if (parked_) dropParked();  // what was kept may be repaired away
      // Without the indexer's repair the index stays refused.
      const IndexRepairMaker make = indexRepairMaker();
      std::unique_ptr<IndexRepair> fixer = make ? make() : nullptr;
      if (!fixer || fixer->open(dir_) == 0) {
        const bool failed = !fixer || ((access & kWrite) ? fixer->fix(dir_) != 0 : !fixer->isReadable());
        if (failed) {
          setLockHolderMessage(6);
          debugLogString("     TextDB::lockIndex failed (1) -- ", lockHolder_);
          lock_.close();
          return -1;
        }
      }
    }
    debugLog("    TextDB::lockIndex2 (3)");
    XString info(520);
    getFileName(ixfInfo, info);
    if (parked_ && (access & (kWrite | kCreate))) dropParked();  // parked for readers only
    const bool takenUp = parked_ && takeUpParked();
    // A reader's stamp is read before the header, so that a change between
    // the two is seen when the index is taken up after a park.
    std::string stamp;
    const bool stamped = !takenUp && !(access & (kWrite | kCreate)) && readStamp(stamp);
    if (!takenUp) parkedHeader_ = stamped ? std::move(stamp) : std::string();
    if (!takenUp && GetIndexInfo(info.text(), access) != 0) {
      XString err;
      systemErrorText(err, lx::win32ErrorFromErrno(errno));
      XString text("(");
      text << err.text() << ")";
      setLockHolder(text.text());
    }
  }
  if (lockHolder_[0] == 0) {
    if (access & (kWrite | kCreate)) ++header_.Updates;
    return 0;
  }
  debugLogString("     TextDB::lockIndex failed (2) -- ", lockHolder_);
  lock_.close();
  return -1;
}

// The key file the header names. A versioned copy that is gone while the
// plain file stands, by a header read under the lock, was renamed back by a
// CKF killed before it wrote the header: the plain file is that copy. A
// writer's header names it again. (A reader's first header may be older
// than the folder, so it asks again before it takes the plain file.)
void TextDB::keyFileOfHeader(uint32_t access, XString& name, bool headerIsCurrent) {
  makeKeyFileName(dir_, header_.KeyFileVersion, name);
  if (!headerIsCurrent || header_.KeyFileVersion == 0 || exists(name.text())) return;
  XString plain(520);
  makeKeyFileName(dir_, 0, plain);
  if (!exists(plain.text())) return;
  debugLogString("TextDB::openKeyFile -- copy renamed back, using ", plain.text());
  name.assign(plain.text());
  if (access & kWrite) header_.KeyFileVersion = 0;
}

int TextDB::openKeyFile(uint32_t access) {
  XString name(520);
  keyFileOfHeader(access, name, (access & kWrite) != 0);
  if ((access & kWrite) && (access & kShared)) {
    pendingKeyFileVersion_ = header_.KeyFileVersion + 1;
    XString copy(520);
    makeKeyFileName(dir_, pendingKeyFileVersion_, copy);
    if (copyFileLogged(copy.text(), name.text()) != 0) {
      pendingKeyFileVersion_ = 0;
      return -1;
    }
    if (keyFile_.open(copy.text(), access) != 0) {
      pendingKeyFileVersion_ = 0;
      return -1;
    }
  } else if (keyFile_.open(name.text(), access) != 0) {
    if (access & kWrite) return -1;
    // An update ended after the header was read, and its clean-up removed
    // the key file that header named: the reader takes the index as a
    // later update left it.
    for (int32_t attempt = 1;; ++attempt) {
      if (attempt > kKeyFileAttempts || readAgainAfterUpdate(access) != 0) return -1;
      keyFileOfHeader(access, name, true);
      if (keyFile_.open(name.text(), access) == 0) break;
    }
  }
  openFiles_ |= ixfKeyFile;
  return 0;
}

int TextDB::readAgainAfterUpdate(uint32_t access) {
  debugLog("TextDB::openKeyFile, trying again (read-access)");
  // What was opened under the older header may not hold what the newer one
  // counts (documents, lists): it is opened again.
  const uint32_t reopen = openFiles_ & (ixfDocFile | ixfRefs);
  close(reopen);
  std::string stamp;
  parkedHeader_ = readStamp(stamp) ? std::move(stamp) : std::string();
  XString info(520);
  getFileName(ixfInfo, info);
  if (GetIndexInfo(info.text(), access) != 0) return -1;
  for (uint32_t bit : {ixfDocFile, ixfRefs})
    if ((reopen & bit) && openFile(access, bit) == 0) return -1;
  return 0;
}

uint32_t TextDB::close(uint32_t mask) {
  if (openFiles_ != 0) debugLogNumber("Closing index, flags = ", static_cast<int32_t>(openFiles_));
  const uint32_t closing = openFiles_ & mask;
  parkedFiles_ &= ~closing;
  if (isDamaged() && (closing & ixfInfo) && (access_ & kWrite)) {
    // Nothing more is written to a damaged index, nor does a copy of its
    // key file become its key file.
    debugLog("Closing a damaged index: the header is not written");
    pendingKeyFileVersion_ = 0;
    access_ &= ~kWrite;
  }
  if (closing & ixfDocFile) docFile_.close();
  if (closing & ixfKeyFile) {
    header_.WordCount = static_cast<uint32_t>(keyFile_.getKeyCount(kkWord));
    keyFile_.close();
  }
  if (closing & ixfRefs) refs_.close();
  if (closing & ixfNoise) noise_.close();
  if (closing & ixfInfo) {
    if (access_ & kWrite) putIndexInfo();
    lock_.close();
    debugLogNumber("Index unlocked -- access type was ", static_cast<int32_t>(access_));
  }
  openFiles_ &= ~closing;
  return closing;
}

uint32_t TextDB::alphabetMapFlags(const IndexInfo& header) {
  return (header.AccentInsensitive != 0 ? Alphabet::kFoldAccents : 0) |
         (header.CaseInsensitive != 0 ? Alphabet::kLowerCase : 0);
}

int TextDB::openAlphabet() {
  debugLogString("Opening alphabet for index ", dir_);
  XString name(520);
  getFileName(ixfAlphabet, name);
  const uint32_t mapFlags = alphabetMapFlags(header_);
  int result;
  struct stat st {};
  if (stat(name.text(), &st) == 0) {
    result = readAlphabets().read(name.text(), st, lx::optionGlobals().hyphens, mapFlags, alphabet_);
  } else {
    alphabet_.assign(lx::defaultAlphabet());
    debugLog("   Alphabet not found, using default");
    result = -1;
  }
  debugLog("   Alphabet read successfully.");
  alphabet_.setMapFlags(mapFlags);  // nothing to do when the read set them
  return result;
}

// ---------------------------------------------------------------------------
// Limits, checks, reports

bool TextDB::isFull() {
  debugLog("Index isFull() check...");
  XString doc(520);
  getFileName(ixfDocFile, doc);
  const int32_t refsLength = refs_.getLength();
  XString key(520);
  makeKeyFileName(dir_, pendingKeyFileVersion_ ? pendingKeyFileVersion_ : header_.KeyFileVersion, key);
  const int32_t keyLength = keyFile_.isOpen() ? sizeOrZero(key.text()) : 0;
  const int32_t docLength = (openFiles_ & ixfDocFile) ? sizeOrZero(doc.text()) : 0;
  debugLogNumber("Refs.getLength() = ", refsLength);
  debugLogNumber("KeyFile.getLength() = ", keyLength);
  debugLogNumber("docFile.getLength() = ", docLength);
  debugLogNumber("MaxFileLength = ", kMaxFileLength);
  if (refsLength > kMaxFileLength) {
    debugLog("Ref file is full");
    return true;
  }
  if (keyLength > kMaxFileLength) {
    debugLog("KeyFile is full");
    return true;
  }
  if (docLength > kMaxFileLength) {
    debugLog("docFile is full");
    return true;
  }
  return false;
}

bool TextDB::isOverfull() {
  XString doc(520);
  getFileName(ixfDocFile, doc);
  XString key(520);
  makeKeyFileName(dir_, pendingKeyFileVersion_ ? pendingKeyFileVersion_ : header_.KeyFileVersion, key);
  const int32_t keyLength = keyFile_.isOpen() ? sizeOrZero(key.text()) : 0;
  const int32_t docLength = (openFiles_ & ixfDocFile) ? sizeOrZero(doc.text()) : 0;
  return refs_.getLength() > kOverfullLength || keyLength > kOverfullLength || docLength > kOverfullLength;
}

void TextDB::CKF(const char* dir) {
  debugLog("TextDB::CKF... contents of index directory");
  logDirectoryListing(dir);
  TextDB* db = new TextDB();
  if (db->openAt(dir, kRead, ixfInfo) != 0) {
    debugLog("Unable to get read lock for CKF");
    delete db;
    return;
  }
  const uint32_t v = db->header_.KeyFileVersion;
  debugLogNumber("    KeyFileVersion = ", static_cast<int32_t>(v));
  XString pattern(520);
  appendDir(dir, pattern);
  pattern.appendText("*");
  DirIterator it;
  for (int r = it.firstFile(pattern.text()); r == 0; r = it.next()) {
    const char* shortName = it.getShortName().text();
    const size_t n = strlen(shortName);
    if (n < 4 || strncasecmp(shortName, "IXK", 3) != 0 || strcasecmp(shortName + n - 3, ".IX") != 0) continue;
    debugLogString("    Found keyfile = ", shortName);
    const uint32_t version = static_cast<uint32_t>(strtoul(shortName + 3, nullptr, 10));
    if (version != v) {
      debugLogString("    Deleting obsolete keyfile ", it.getName().text());
      if (canOpenExclusively(it.getName().text())) removeFile(it.getName().text());
    }
  }
  db->close(ixfAllFiles);
  if (v != 0) {
    debugLog("    CKF 2...");
    if (db->openAt(dir, kRead | kWrite | kCreate, ixfInfo) != 0) {
      debugLog("Unable to get exclusive lock for CKF 2");
      delete db;
      return;
    }
    if (db->header_.KeyFileVersion == v) {
      XString plain(520), versioned(520);
      makeKeyFileName(dir, 0, plain);
      makeKeyFileName(dir, v, versioned);
      if (exists(plain.text()) && canOpenExclusively(versioned.text())) removeFile(plain.text());
      if (!exists(plain.text()) && canOpenExclusively(versioned.text())) {
        XString line("    Rename: ");
        line << versioned.text() << " ==> " << plain.text();
        debugLog(line.text());
        if (::renameFile(versioned.text(), plain.text()) == 0) {
          debugLog("  ...OK");
          db->header_.KeyFileVersion = 0;
          db->pendingKeyFileVersion_ = 0;
        } else {
          debugLogNumber("  ... failed, errno = ", errno);
        }
      }
      db->close(ixfAllFiles);
    } else {
      db->close(ixfAllFiles);
      debugLog("TextDB::CKF... Skipped -- contents of index directory ");
      logDirectoryListing(dir);
      delete db;
      return;
    }
  }
  debugLog("TextDB::CKF... Done -- contents of index directory ");
  logDirectoryListing(dir);
  delete db;
}

int TextDB::lockForUpdate(const char* dir, LockFile& lock) {
  XString name(520);
  makeFileName(dir, ixfLock, name);
  lock.open(lockUserName(), name.text(), kRead | kWrite | kShared);
  return lock.isOpen() ? 0 : -1;
}

int TextDB::isLocked(const char* dir) {
  if (!isDirectory(dir)) return 0;
  XString name(520);
  makeFileName(dir, ixfLock, name);
  {
    LockFile probe;
    probe.open(lockUserName(), name.text(), kRead | kWrite | kCreate);
    if (!probe.isOpen() && probe.error13()) return 1;
  }
  static const uint32_t kFiles[] = {ixfDocFile, ixfRefs, ixfKeyFile};
  for (uint32_t bit : kFiles) {
    makeFileName(dir, bit, name);
    if (exists(name.text()) && !canOpenExclusively(name.text())) return 1;
  }
  return 0;
}

int TextDB::reportOpenError(lxhErrorHandler* errorHandler, bool post) {
  // Held by another job: the index is locked, not broken.
  ErrorMessage message(lockRefused_ ? 177 : 1, dir_);
  message.addText(lockHolder_);
  debugLogString("Index open failed: ", lockHolder_);
  message.report(errorHandler, post);
  return -1;
}

TextDB* TextDB::safeCast(void* handle) {
  TextDB* db = static_cast<TextDB*>(handle);
  if (liveObjects().contains(db) && db->header_.Signature == IndexInfo::kSignature) return db;
  XString line("TextDB::safeCast -- invalid pointer ");
  line.appendHexDump(&handle, sizeof handle);
  debugLog(line.text());
  return nullptr;
}

void setIndexRepairMaker(IndexRepairMaker maker) { repairMaker() = maker; }

IndexRepairMaker indexRepairMaker() { return repairMaker(); }
