/*
 * Reads and writes a file at a position held in the object, passing explicit offsets to the
 * system, so the handle's own file pointer does not matter. A file can be suspended, which closes
 * its handle or lets go of its share locks; the operations that need the handle resume it first
 * through resumeIfSuspended. Files not open for writing can keep whole blocks in memory. On
 * resuming, size, times and identity are compared with those before, and the blocks are emptied
 * when anything differs.
 */
#include "IO/file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/xstring.h"
#include "platform/os_file.h"

std::atomic<int32_t> File::sOpens{0};
std::atomic<int32_t> File::sCloses{0};

namespace {

// The first open counts as one attempt, so there are at most five pauses, one second in all.
constexpr int kOpenAttempts = 6;
constexpr int32_t kRetryPauseMs = 200;
constexpr int32_t kMaxLength = INT32_MAX;

int32_t clipLength(off_t n) { return n > kMaxLength ? kMaxLength : static_cast<int32_t>(n); }

// Forks this process came through, counted in each child: a handle kept
// before a fork shares its open description, and so its share locks, with
// the other process, and the child never locks it again.
std::atomic<uint32_t> sForks{0};
// The child handler is registered by the first call. suspendKeepingHandle makes that call when it
// notes the count, so a fork after that point is noticed.
uint32_t forksSeen() {
  static const int registered = pthread_atfork(nullptr, nullptr, [] { sForks.fetch_add(1); });
  (void)registered;
  return sForks.load();
}

}  // namespace

// Whole blocks of the file, two-way set-associative: a block can lie in
// either way of set block % sets, the one used longer ago giving way.
class File::KeptBlocks {
 public:
  static constexpr int32_t kBlock = 4096;
  // The allocation may fail without an exception; ready tells, and the caller must ask before
  // using the object.
  explicit KeptBlocks(int32_t blocks) : sets_(countFor(blocks) / 2) {
    ways_.resize(static_cast<size_t>(sets_) * 2);
    data_.reset(new (std::nothrow) uint8_t[ways_.size() * kBlock]);
  }
  // The blocks kept when blocks are asked for: two ways of a power of two
  // of sets.
  static int32_t countFor(int32_t blocks) {
    // Asked for 100, sets doubles up to 32, because 32 * 4 is more than 100, and 64 blocks are
    // kept. The least is 2, even when 1 is asked for.
    int32_t sets = 1;
    while (sets * 4 <= blocks) sets *= 2;
    return sets * 2;
  }
  bool ready() const { return data_ != nullptr; }
  int32_t count() const { return static_cast<int32_t>(ways_.size()); }
  // The block when kept, else null.
  const uint8_t* find(int32_t block) {
    // The mask works as a remainder because sets_ is a power of two. With 32 sets, block 37
    // belongs to set 5, which is ways 10 and 11.
    const size_t set = static_cast<size_t>(block & (sets_ - 1)) * 2;
    for (size_t w = set; w < set + 2; ++w)
      if (ways_[w].block == block) {
        ways_[w].used = ++clock_;
        return data_.get() + w * kBlock;
      }
    return nullptr;
  }
  // Room for the block in its set; kept once keep(way, block) says so.
  uint8_t* room(int32_t block, size_t& way) {
    const size_t set = static_cast<size_t>(block & (sets_ - 1)) * 2;
    way = ways_[set].used <= ways_[set + 1].used ? set : set + 1;
    // The old block is forgotten before its bytes are overwritten. If the read into this room then
    // fails, no block number stands over half-filled data.
    ways_[way].block = -1;
    return data_.get() + way * kBlock;
  }
  // The derived object goes too, so that it does not outlive the blocks it was kept with.
  void clear() {
    for (Way& w : ways_) w.block = -1;
    derived.reset();
  }
  void keep(size_t way, int32_t block) {
    ways_[way].block = block;
    ways_[way].used = ++clock_;
  }

 private:
  struct Way {
    int32_t block = -1;  // the block held, -1 none
    uint32_t used = 0;   // clock_ when last used
  };
  int32_t sets_;
  std::vector<Way> ways_;
  std::unique_ptr<uint8_t[]> data_;
  uint32_t clock_ = 0;

 public:
  std::unique_ptr<File::KeptDerived> derived;  // see keepDerived
};

File::File() {
  modified_.clear();
  created_.clear();
}

File::~File() {
  // Closes whatever the count says; close would only count down while references are left.
  references_ = 0;
  os_close();
}

// A count out of range, or a file open for writing, drops the blocks already kept.
void File::keepBlocks(int32_t blocks) {
  if (blocks <= 0 || blocks > kMostKeptBlocks || (access_ & kGenericWrite)) {
    kept_.reset();
    return;
  }
  // Compares the rounded count, so asking again for a similar number leaves the blocks and their
  // contents in place.
  if (kept_ && kept_->count() == KeptBlocks::countFor(blocks)) return;
  auto kept = std::make_unique<KeptBlocks>(blocks);
  // Without memory for the blocks the file simply reads without them.
  kept_ = kept->ready() ? std::move(kept) : nullptr;
}

int32_t File::keptBlocks() const { return kept_ ? kept_->count() : 0; }

File::KeptDerived* File::keptDerived() const { return kept_ ? kept_->derived.get() : nullptr; }

// Takes ownership in either case: when no blocks are kept, the object is destroyed on return.
void File::keepDerived(std::unique_ptr<KeptDerived> derived) {
  if (kept_) kept_->derived = std::move(derived);
}

void File::recordError(int32_t win32Code) { lastError_ = win32Code; }

void File::logError(const char* label, int32_t value) {
  XString s(2048);
  s.appendText("File Error: ").appendText(label).appendChar(' ').appendLong(value).appendChar('\n');
  s.appendText("  Errno:  ").appendLong(errno).appendChar('\n');
  s.appendText("  Handle: ").appendULong(static_cast<uint32_t>(handle_)).appendChar('\n');
  s.appendText("  Name:   ").appendText(name_.text()).appendChar('\n');
  s.appendText("  Length: ").appendFormatted("%lld", static_cast<long long>(length_)).appendChar('\n');
  s.appendText("  Pos:    ").appendFormatted("%lld", static_cast<long long>(position_)).appendChar('\n');
  debugLog(s.text());
}

// Decides by handle_, so handle_ must be set before the call. For a closed file the values that
// resume compares become 0.
void File::takeStatus(const lx::FileStatus& status) {
  if (handle_ == kInvalidHandle) {
    length_ = 0;
    modifiedTicks_ = createdTicks_ = identity_ = 0;
    modified_.clear();
    return;
  }
  length_ = status.size;
  modifiedTicks_ = status.modified;
  createdTicks_ = status.created;
  identity_ = status.identity;
  modified_.setFromFileTime(status.modified);
  created_.setFromFileTime(status.created);
  lastAccess_ = status.accessed;
}

// Makes one attempt with the stored name and mode, after closing whatever handle is held. Position
// and kept blocks are left alone, because resume comes through here as well.
int File::os_open() {
  os_close();
  OsOpenSettings s = osOpenSettings(mode_);
  access_ = s.access;
  sharing_ = s.sharing;
  lx::FileNameRule rule = (nameRule_ & kOpenTemporary)    ? lx::FileNameRule::kTemporary
                          : (nameRule_ & kOpenEngineFile) ? lx::FileNameRule::kEngineFile
                                                          : lx::FileNameRule::kExact;
  // A temporary file exists once made: reopening it must not ask for a new one.
  if (rule == lx::FileNameRule::kTemporary && (mode_ & kModeSuspended)) rule = lx::FileNameRule::kEngineFile;
  std::string path = lx::resolveFileName(name_.text(), rule);
  s.extraFlags = lx::openFlagsOfRule(rule);
  // The engine's private file is never a link.
  if (private_) s.extraFlags |= O_NOFOLLOW;
  s.shareLocks = !private_;
  int32_t err = 0;
  lx::FileStatus status;  // the open's own look at the file
  handle_ = lx::osOpen(path.c_str(), s, &err, &status);
  if (handle_ == kInvalidHandle) {
    recordError(err == lx::kSharingViolation ? lx::kErrorSharingViolation : lx::win32ErrorOfOpen(err, path.c_str()));
    errno = err == lx::kSharingViolation ? EACCES : err;
  } else {
    ++sOpens;
    // A file opened for writing only gets a second handle for readForUpdate, opened through the
    // first one's entry in /proc. If that fails the open still succeeds, and readForUpdate returns
    // -1.
    if (!(s.access & kGenericRead)) {
      // Carries no sharing locks: other opens see only the access asked for.
      char self[48];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", handle_);
      readHandle_ = lx::osFileCalls().open(self, O_RDONLY | O_CLOEXEC, 0);
      if (readHandle_ < 0) readHandle_ = kInvalidHandle;
    }
  }
  takeStatus(status);
  return handle_ == kInvalidHandle ? -1 : 0;
}

int File::openWithRetry() {
  if (os_open() == 0) return 0;
  if (!(mode_ & kModeShareRead)) return -1;
  // Any other error code ends the loop at once, since waiting is meant for this one only.
  for (int attempt = 1; attempt < kOpenAttempts && lastError_ == lx::kErrorInvalidHandle; ++attempt) {
    lx::osFileCalls().sleepMilliseconds(kRetryPauseMs);
    if (os_open() == 0) return 0;
  }
  return -1;
}

// Leaves the mode bits and the kept blocks to the caller, which lets suspendKeepingBlocks use it.
void File::os_close() {
  handleKept_ = false;
  if (readHandle_ != kInvalidHandle) {
    lx::osFileCalls().close(readHandle_);
    readHandle_ = kInvalidHandle;
  }
  // An already closed file is not counted as another close.
  if (handle_ == kInvalidHandle) return;
  ++sCloses;
  int32_t err = 0;
  if (!lx::osClose(&handle_, &err)) {
    recordError(lx::win32ErrorFromErrno(err));
    debugLogNumber("CloseHandle() failed, returned ", lastError_);
  }
}

void File::takeNameAndMode(const char* name, uint32_t mode) {
  name_.assign(name ? name : "");
  references_ = 0;
  nameRule_ = mode & (kOpenEngineFile | kOpenTemporary);
  private_ = (mode & kOpenPrivate) != 0;
  // The suspended bit is taken out first, so a new name never starts as a file to be resumed.
  mode_ = translateOpenMode(mode_ & ~kModeSuspended, mode);
  kept_.reset();  // another file may stand under the name now
}

int File::open(const char* name, uint32_t mode) {
  takeNameAndMode(name, mode);
  if (openWithRetry() != 0) return -1;
  position_ = 0;
  // Bytes are left only when the system open did not empty the file itself; the result is then
  // that of truncate.
  if ((mode & kOpenWrite) && (mode & kOpenTruncate) && length_ != 0) return truncate(0);
  return 0;
}

// Takes ownership of fd whatever the outcome: on failure the descriptor is closed, so the caller
// must not close it again.
int File::adopt(int fd, const char* name, uint32_t mode) {
  os_close();
  takeNameAndMode(name, mode);
  position_ = 0;
  const OsOpenSettings s = osOpenSettings(mode_);
  access_ = s.access;
  sharing_ = s.sharing;
  lx::FileStatus status;
  int32_t err = 0;
  // Only a private file read: a shared one needs the share test and locks.
  if (fd < 0)
    err = EBADF;
  else if (!private_ || (access_ & kGenericWrite))
    err = EINVAL;
  else if (lx::osFileCalls().fileStatus(fd, &status) != 0)
    err = errno;
  else if (status.isDirectory)
    err = EISDIR;
  if (err != 0) {
    if (fd >= 0) lx::osFileCalls().close(fd);
    recordError(lx::win32ErrorFromErrno(err));
    takeStatus(status);
    return -1;
  }
  handle_ = fd;
  ++sOpens;
  takeStatus(status);
  return 0;
}

int32_t File::close() {
  // With references left, the file stays open and their number is returned; the call that reaches
  // 0 really closes.
  if (references_ > 0) --references_;
  if (references_ > 0) return references_;
  os_close();
  kept_.reset();
  mode_ &= ~kModeSuspended;
  return 0;
}

// Not a plain query: a suspended file is reopened, and the answer is whether that worked.
bool File::isOpen() {
  resumeIfSuspended();
  return handle_ != kInvalidHandle;
}

int32_t File::read(void* buffer, int32_t count) {
  // Callers get zeros rather than old buffer contents even when reading is refused.
  if (!(access_ & kGenericRead)) {
    if (count > 0) std::memset(buffer, 0, static_cast<size_t>(count));
    return -1;
  }
  return readAt(kInvalidHandle, buffer, count);
}

int32_t File::readForUpdate(void* buffer, int32_t count) {
  if (access_ & kGenericRead) return readAt(kInvalidHandle, buffer, count);
  // Resuming must come before the test of readHandle_, because suspending closed that handle and
  // the reopen makes a new one.
  if (resumeIfSuspended() != 0 || readHandle_ == kInvalidHandle) {
    if (count > 0) std::memset(buffer, 0, static_cast<size_t>(count));
    return -1;
  }
  return readAt(readHandle_, buffer, count);
}

// fd kInvalidHandle: the handle itself.
int32_t File::readAt(int fd, void* buffer, int32_t count) {
  if (count <= 0) return count < 0 ? -1 : 0;
  char* out = static_cast<char*>(buffer);
  // At or past the end the buffer is zeroed and the position stays where it is.
  if (position_ >= length_ || resumeIfSuspended() != 0 || handle_ == kInvalidHandle) {
    std::memset(out, 0, static_cast<size_t>(count));
    return -1;
  }
  // With length 100, position 90 and count 20, ten bytes are read, ten zeros follow, the result is
  // 10 and the position becomes 110.
  const int32_t want = count > length_ - position_ ? static_cast<int32_t>(length_ - position_) : count;
  // Blocks are kept of the first 2 GiB only (engine files).
  const bool kept = kept_ && fd == kInvalidHandle && position_ + want <= kMaxLength;
  const int32_t got = kept ? readKept(out, want) : readRange(fd == kInvalidHandle ? handle_ : fd, out, want, position_);
  if (got < count) std::memset(out + got, 0, static_cast<size_t>(count - got));
  position_ += count;
  return got;
}

int32_t File::readRange(int fd, char* out, int32_t count, int64_t at) {
  int32_t got = 0;
  while (got < count) {
    // A read may deliver less than asked, so the loop goes on from what has arrived. On an error
    // the bytes so far are still returned.
    ssize_t n = lx::osFileCalls().pread(fd, out + got, static_cast<size_t>(count - got), static_cast<off_t>(at) + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      recordError(lx::win32ErrorFromErrno(errno));
      break;
    }
    if (n == 0) break;  // the file is shorter than we believed
    got += static_cast<int32_t>(n);
  }
  return got;
}

const uint8_t* File::keptBlock(int32_t block) {
  // In a file of 10000 bytes, blocks 0 and 1 qualify; block 2 holds only 1808 bytes and is always
  // read directly.
  constexpr int32_t kBlock = KeptBlocks::kBlock;
  // Only whole blocks are kept, and only blocks read whole.
  if (length_ / kBlock <= block) return nullptr;
  if (const uint8_t* kept = kept_->find(block)) return kept;
  size_t way;
  uint8_t* room = kept_->room(block, way);
  if (readRange(handle_, reinterpret_cast<char*>(room), kBlock, static_cast<int64_t>(block) * kBlock) != kBlock)
    return nullptr;
  // Reached only after a complete read; until then find cannot return this room.
  kept_->keep(way, block);
  return room;
}

// Gives a pointer into the kept blocks for one whole, aligned block. Null means the caller has to
// read instead. The pointer holds only until the block gives way to another or the blocks are
// dropped.
const uint8_t* File::viewKept(int32_t position, int32_t size) {
  constexpr int32_t kBlock = KeptBlocks::kBlock;
  if (!kept_ || size != kBlock || position < 0 || position % kBlock != 0 || position > length_ - kBlock) return nullptr;
  // A block already kept is served without reopening a suspended file.
  if (const uint8_t* kept = kept_->find(position / kBlock)) return kept;
  if (resumeIfSuspended() != 0 || handle_ == kInvalidHandle) return nullptr;
  // Resuming may have changed the length and emptied the blocks, so keptBlock checks and looks up
  // again.
  return keptBlock(position / kBlock);
}

int32_t File::readKept(char* out, int32_t want) {
  constexpr int32_t kBlock = KeptBlocks::kBlock;
  int32_t got = 0;
  while (got < want) {
    const int32_t at = static_cast<int32_t>(position_) + got;
    const int32_t block = at / kBlock;
    const int32_t offset = at % kBlock;
    // A read of 200 bytes at 4000 takes 96 from block 0 and then 104 from block 1.
    const int32_t n = kBlock - offset < want - got ? kBlock - offset : want - got;
    const uint8_t* kept = keptBlock(block);
    // The first block that cannot be kept, such as a short last one, sends all the rest to a
    // direct read.
    if (!kept) return got + readRange(handle_, out + got, want - got, at);
    std::memcpy(out + got, kept + offset, static_cast<size_t>(n));
    got += n;
  }
  return got;
}

int32_t File::write(const void* data, int32_t count) {
  if (!(access_ & kGenericWrite) || resumeIfSuspended() != 0 || handle_ == kInvalidHandle) return -1;
  if (count <= 0) return count < 0 ? -1 : 0;
  const char* in = static_cast<const char*>(data);
  int32_t put = 0;
  while (put < count) {
    ssize_t n = lx::osFileCalls().pwrite(handle_, in + put, static_cast<size_t>(count - put),
                                         static_cast<off_t>(position_) + put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A regular file that takes no byte and reports no error is full.
      recordError(n < 0 ? lx::win32ErrorFromErrno(errno) : lx::kErrorDiskFull);
      break;
    }
    put += static_cast<int32_t>(n);
  }
  // Done after a failed write too: the bytes that did reach the file move the position and may
  // lengthen the file, although the caller gets -1.
  position_ += put;
  if (position_ > length_) length_ = position_;
  if (put < count) {
    logError("File::os_write failed, bytes = ", count);
    return -1;
  }
  return put;
}

int File::seek(int32_t position) { return seekTo(position); }

int File::seekTo(int64_t position) {
  if (resumeIfSuspended() != 0) return -1;
  if (handle_ == kInvalidHandle || position < 0) {
    recordError(handle_ == kInvalidHandle ? lx::kErrorInvalidHandle : lx::kErrorNegativeSeek);
    logError("File::seek failed, pos = ", static_cast<int32_t>(position < INT32_MIN ? INT32_MIN : position));
    return -1;
  }
  // No system call is made and no upper limit applies. A read past the end gives zeros and -1.
  position_ = position;
  return 0;
}

// Only shortens, and leaves the position at the new end. EINTR is tried again, as in reading and
// writing.
int File::truncate(int32_t newLength) {
  if (!(access_ & kGenericWrite)) return -1;
  if (resumeIfSuspended() != 0) return -1;
  if (handle_ == kInvalidHandle || newLength < 0 || newLength > length_) return -1;
  int r;
  do {
    r = lx::osFileCalls().ftruncate(handle_, newLength);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    recordError(lx::win32ErrorFromErrno(errno));
    return -1;
  }
  position_ = newLength;
  length_ = newLength;
  return 0;
}

int File::suspend() {
  if (suspendKeepingBlocks() != 0) return -1;
  kept_.reset();
  return 0;
}

// Position, length, times and identity stay in the object; resume needs them to go on at the same
// place and to tell whether the file changed.
int File::suspendKeepingBlocks() {
  if ((mode_ & kModeSuspended) || handle_ == kInvalidHandle) return -1;
  os_close();
  mode_ |= kModeSuspended;
  return 0;
}

int File::suspendKeepingHandle() {
  // Only a handle that holds its share locks itself can let go of them.
  const bool ownLocks = (access_ & kGenericRead) && !(access_ & kGenericWrite) && !private_ &&
                        readHandle_ == kInvalidHandle;
  // The locks are dropped last in this chain, so only when every other condition holds. If any
  // part fails, the handle is closed in the usual way.
  if (!ownLocks || (mode_ & kModeSuspended) || handle_ == kInvalidHandle || lx::osDropShareLocks(handle_) != 0)
    return suspendKeepingBlocks();
  handleKept_ = true;
  // Noted while the handle is still this process's own; a different count on resuming means it
  // came through a fork.
  keptAtFork_ = forksSeen();
  mode_ |= kModeSuspended;
  return 0;
}

// Tries to go on with the handle that was never closed. On -1 the suspended bit is still set, and
// resume falls back to a full open, which closes this handle first.
int File::resumeKeptHandle() {
  handleKept_ = false;
  if (keptAtFork_ != forksSeen()) return -1;
  if (lx::osTakeShareLocks(handle_, osOpenSettings(mode_)) != 0) return -1;
  // Locked first, then looked at: the name must still lead to this file,
  // unchanged. An engine file is never a link.
  lx::FileStatus status;
  const bool followLinks = (nameRule_ & kOpenEngineFile) == 0;
  const bool same = lx::osFileCalls().pathStatus(name_.text(), followLinks, &status) == 0 && !status.isDirectory &&
                    status.identity == identity_ && status.size == length_ && status.modified == modifiedTicks_ &&
                    status.created == createdTicks_;
  if (!same) {
    // Another process may share the handle's description: the locks go
    // now, not with the close.
    lx::osDropShareLocks(handle_);
    return -1;
  }
  // Size, times and identity were just found equal, so only the access time needs storing, and
  // kept blocks stay valid.
  lastAccess_ = status.accessed;
  resumedAsBefore_ = true;
  mode_ &= ~kModeSuspended;
  return 0;
}

int File::resume() {
  if (handleKept_ && resumeKeptHandle() == 0) return 0;
  // Emptying belongs to the first open only: a reopen keeps what was written.
  const uint32_t truncateBit = mode_ & kModeTruncate;
  mode_ &= ~kModeTruncate;
  // Taken before the reopen, because takeStatus overwrites all four.
  const int64_t length = length_;
  const uint64_t modified = modifiedTicks_, created = createdTicks_, identity = identity_;
  int r = openWithRetry();
  // Put back whether or not the open worked, so the stored mode is the one asked for.
  mode_ |= truncateBit;
  resumedAsBefore_ =
      r == 0 && length_ == length && modifiedTicks_ == modified && createdTicks_ == created && identity_ == identity;
  if (!resumedAsBefore_ && kept_) kept_->clear();  // the blocks may hold other bytes
  // The suspended bit stays set after a failure, so the next operation tries again.
  if (r != 0) return -1;
  // Cleared only now, because os_open reads this bit to reopen a temporary file instead of making
  // a new one.
  mode_ &= ~kModeSuspended;
  return 0;
}

// Gives 0 for a file that was never opened as well, which is why callers test handle_ separately.
int File::resumeIfSuspended() { return (mode_ & kModeSuspended) ? resume() : 0; }

// Closes and reopens the file. The position survives, while kept blocks are dropped by suspend.
int File::save() {
  if (suspend() != 0) return -1;
  return resume();
}

int File::setModifiedTime(const DateTime& when) {
  if (resumeIfSuspended() != 0 || handle_ == kInvalidHandle) return -1;
  if (lx::osFileCalls().setModifiedTime(handle_, when.toFileTime()) == 0) {
    modified_ = when;
    return 0;
  }
  // Stored before the message is built, since the message prints lastError_.
  recordError(lx::win32ErrorFromErrno(errno));
  XString s(1024);
  s.appendText("SetFileTime(").appendText(name_.text()).appendText(", ");
  appendDateTime(s, when);
  s.appendText(") failed.  GetLastError() = ").appendLong(lastError_);
  debugLog(s.text());
  return -1;
}

// Asks the system for the size, so bytes still in the stream's own buffer are not counted. Sizes
// beyond the 32-bit range are given as the largest value.
int32_t fileLengthOfStream(FILE* stream) {
  if (!stream) return -1;
  struct stat st;
  if (::fstat(fileno(stream), &st) != 0) return -1;
  return clipLength(st.st_size);
}
