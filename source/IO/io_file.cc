/*
 * Implements buffered streams in layers. InputBuffer reads forward through fill(), IOBuffer adds
 * writing and free seeking over blocks aligned to the buffer size, and IOFile connects those
 * blocks to a File. base_ is the stream offset of the block in memory, cursor_ the place inside
 * it, remaining_ the readable bytes after the cursor and length_ the logical end. Changed bytes
 * stay in the buffer under kDirty until moveTo(), save() or close() flushes them. A failed flush
 * is remembered in kWriteFailed, so close() can still report it.
 */
#include "IO/io_file.h"

#include <cstdlib>
#include <cstring>

#include "API/file_info.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/path_name.h"

namespace {

// Size of the stack buffer through which copyBlock() refills an empty source.
constexpr int32_t kCopyChunk = 512;
constexpr int32_t kCopyLogThreshold = 500;
// In bytes; writeBlock() reports a full disk only when less than this is free.
constexpr int32_t kLowDiskSpace = 16384;
constexpr int32_t kMessageDiskFull = 159;

int32_t minOf(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace

// ---------------------------------------------------------------------------
// InputBuffer

void InputBuffer::clearState() {
  buffer_ = nullptr;
  bufferSize_ = 0;
  cursor_ = 0;
  remaining_ = 0;
  base_ = 0;
  flags_ = 0;
}

InputBuffer::InputBuffer() { clearState(); }

InputBuffer::InputBuffer(int32_t size) {
  clearState();
  if (size > 0) setBuffer(size, nullptr);
}

InputBuffer::InputBuffer(int32_t size, void* buffer) {
  clearState();
  setBuffer(size, buffer);
}

InputBuffer::~InputBuffer() {
  if (flags_ & kOwnsBuffer) std::free(buffer_);
}

// Uses the caller's buffer, or allocates one when it is null and size is positive; only an
// allocated one gets kOwnsBuffer and is freed here. Buffered changes are dropped along with
// kDirty, so they must be flushed first.
int InputBuffer::setBuffer(int32_t size, void* buffer) {
  uint8_t* old = (flags_ & kOwnsBuffer) ? buffer_ : nullptr;
  cursor_ = 0;
  remaining_ = 0;
  flags_ &= ~(kAtEnd | kDirty | kOwnsBuffer);
  uint8_t* fresh = static_cast<uint8_t*>(buffer);
  if (!fresh && size > 0) {
    fresh = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!fresh) {
      buffer_ = nullptr;
      bufferSize_ = 0;
      std::free(old);
      return -1;
    }
    flags_ |= kOwnsBuffer;
  }
  if (old != fresh) std::free(old);
  buffer_ = fresh;
  bufferSize_ = fresh ? size : 0;
  // -1 means that no block is held, so the next moveTo() loads one whatever its position.
  base_ = -1;
  return 0;
}

int InputBuffer::setLength(int32_t n) {
  length_ = n;
  return 0;
}

// Goes forward by filling and back beyond the block by rewinding first. Inside the block only the
// split changes: with base_ 100, cursor_ 10 and remaining_ 40, seek(130) gives cursor_ 30 and
// remaining_ 20. Returns -1 when the source ends before the position.
int InputBuffer::seek(int32_t position) {
  if (position < base_) rewind();
  if (!(flags_ & kAtEnd)) {
    while (position > this->position() + remaining_) {
      if (fill() < 1) {
        flags_ |= kAtEnd;
        break;
      }
    }
  }
  const int32_t start = base_ < 0 ? 0 : base_;
  if (position > start + cursor_ + remaining_) return -1;
  const int32_t end = cursor_ + remaining_;
  cursor_ = position - start;
  remaining_ = end - cursor_;
  if (base_ < 0) base_ = 0;
  return 0;
}

int InputBuffer::unget() {
  const int32_t p = position();
  if (p <= 0) return 0;
  if (seek(p - 1) != 0) return 0;
  return getc();
}

// Returns the bytes taken and fills the rest of the destination with zeros, so callers that ignore
// the count still get defined data. A count below 1 gives -1.
int32_t InputBuffer::read(void* destination, int32_t count) {
  if (count < 1) return -1;
  uint8_t* out = static_cast<uint8_t*>(destination);
  if ((flags_ & kAtEnd) && remaining_ <= 0) {
    if (out) std::memset(out, 0, static_cast<size_t>(count));
    return 0;
  }
  // A null destination skips ahead; the result is then that of seek(), 0 or -1, not a count.
  if (!out) return seek(position() + count);
  if (remaining_ <= 0 && fill() < 1) {
    std::memset(out, 0, static_cast<size_t>(count));
    return 0;
  }
  if (cursor_ < 0 || cursor_ > bufferSize_) return -1;
  int32_t done = minOf(remaining_, count);
  std::memcpy(out, buffer_ + cursor_, static_cast<size_t>(done));
  cursor_ += done;
  remaining_ -= done;
  while (done < count) {
    if (fill() < 1) break;
    int32_t n = minOf(remaining_, count - done);
    std::memcpy(out + done, buffer_ + cursor_, static_cast<size_t>(n));
    cursor_ += n;
    remaining_ -= n;
    done += n;
  }
  if (done == count) return count;
  std::memset(out + done, 0, static_cast<size_t>(count - done));
  flags_ |= kAtEnd;
  return done;
}

// Resets the buffer state only. seek() ignores the result and fills forward from 0.
int InputBuffer::rewind() {
  cursor_ = 0;
  remaining_ = 0;
  base_ = 0;
  flags_ &= ~kAtEnd;
  return -1;
}

void InputBuffer::clear() {
  if (flags_ & kOwnsBuffer) std::free(buffer_);
  clearState();
}

void InputBuffer::reset() {
  cursor_ = 0;
  remaining_ = 0;
  base_ = 0;
  flags_ &= ~(kAtEnd | kDirty);
  if (!buffer_) {
    setBuffer(kDefaultBufferSize, nullptr);
    // setBuffer() left -1 here; a reset stream stands at 0 with nothing loaded.
    base_ = 0;
  }
}

int32_t InputBuffer::getFileInfo(FileInfo& info) {
  DateTime when = getDateTime();
  when.toFileDate(&info.modified);
  const char* name = getName();
  std::strncpy(info.name, name ? name : "", sizeof info.name - 1);
  // strncpy writes no NUL when the name fills the space.
  info.name[sizeof info.name - 1] = 0;
  const int32_t n = getLength();
  info.size = static_cast<uint32_t>(n);
  return n;
}

// Returns 0 at the end, just as for a zero byte; kAtEnd tells the two apart.
int InputBuffer::getcSlow() {
  if (fill() < 1 || remaining_ <= 0) {
    flags_ |= kAtEnd;
    return 0;
  }
  --remaining_;
  return buffer_[cursor_++];
}

// Past the end the missing bytes count as zero: a single last byte of 5 gives 5, and no error is
// returned.
int16_t InputBuffer::readShort() {
  uint8_t b[2];
  read(b, 2);
  return lx::getI16(b);
}

int32_t InputBuffer::readLong() {
  uint8_t b[4];
  read(b, 4);
  return lx::getI32(b);
}

// Reads up to a line feed, a zero byte or the end. The result counts the line feed but not the
// zero byte, and is taken before trimming, so it can exceed the length of the line. From "ab", a
// zero byte and "cd" the first call returns 2 and the next starts at "c". A result of 0 is thus
// not the end; that is -1, which leaves the line as it was.
int32_t InputBuffer::getline(XString& line) {
  if (position() >= getLength()) {
    flags_ |= kAtEnd;
    return -1;
  }
  line.clear();
  int32_t taken = 0;
  for (;;) {
    const int32_t n = remaining();
    if (n <= 0) {
      const int c = getc();  // refills, or 0 at a zero byte or the end
      if (c == 0) break;
      ++taken;
      line.appendChar(static_cast<char>(c));
      if (c == '\n') break;
      continue;
    }
    // The buffered bytes a run at a time, up to a line feed or a zero byte.
    const uint8_t* p = peek();
    int32_t i = 0;
    while (i < n && p[i] != '\n' && p[i] != 0) ++i;
    if (i < n) {
      const bool feed = p[i] == '\n';
      line.appendBytes(p, feed ? i + 1 : i);
      taken += feed ? i + 1 : i;
      advance(i + 1);  // a zero byte is taken too, not counted
      break;
    }
    line.appendBytes(p, n);
    taken += n;
    advance(n);
  }
  line.trimRight();
  return taken;
}

int32_t InputBuffer::getline(char* buffer, int32_t size) {
  XString line(buffer, size);
  return getline(line);
}

// ---------------------------------------------------------------------------
// IOBuffer

IOBuffer::IOBuffer() : InputBuffer(kDefaultBufferSize) {}
IOBuffer::IOBuffer(int32_t size) : InputBuffer(size) {}
IOBuffer::IOBuffer(int32_t size, void* buffer) : InputBuffer(size, buffer) {}

// With length_ 1000, a 512-byte buffer, base_ 512 and cursor_ 100, the block holds 488 valid bytes
// and 388 remain.
void IOBuffer::recomputeRemaining() {
  int32_t valid = length_ - base_;
  if (valid > bufferSize_) valid = bufferSize_;
  remaining_ = valid - cursor_;
  if (remaining_ < 0) remaining_ = 0;
}

// Makes the block that contains the position current. With 512-byte blocks, position 1300 gives
// start 1024 and cursor 276. Returns -1 when nothing moved, and -2 when the move was made but the
// old block could not be written. Pass load as false only when the whole new block will be
// overwritten.
int IOBuffer::moveTo(int32_t position, bool load) {
  if (position < 0) {
    lx::internalChannel().postWithText("ERROR IOBuffer::seek failed -- negative argument -- file = %s", getName());
    return -1;
  }
  if (bufferSize_ <= 0) return -1;
  flags_ &= ~kAtEnd;
  const int32_t offset = position % bufferSize_;
  const int32_t start = position - offset;
  int r = 0;
  // The second condition catches a stream just reset, whose base_ is 0 although nothing has been
  // loaded.
  if (start != base_ || (remaining_ == 0 && cursor_ == 0)) {
    // This must come before readBlock(), which replaces the buffer, and before base_ changes,
    // since flush() writes to base_.
    if ((flags_ & kDirty) && flush() != 0) r = -2;
    if (load) readBlock(start);
  }
  base_ = start;
  cursor_ = offset;
  recomputeRemaining();
  return r;
}

int IOBuffer::seek(int32_t position) { return moveTo(position) == 0 ? 0 : -1; }

// A cursor at the end of its block gives the first position of the next one, so moveTo() steps on
// by itself. A failed flush, -2, does not stop reading.
int32_t IOBuffer::fill() {
  const int32_t p = position();
  if (moveTo(p) == -1) return -1;
  if (p >= length_) {
    remaining_ = 0;
    flags_ |= kAtEnd;
    return -1;
  }
  if (base_ < 0) base_ = 0;
  return remaining_;
}

int IOBuffer::unget() {
  const int32_t p = position();
  if (p <= 0) return 0;
  --cursor_;
  ++remaining_;
  // From the start of a block the byte before lies in the previous one: with 512-byte blocks, 512
  // goes to block 0, cursor 511.
  if (cursor_ < 0) moveTo(p - 1);
  return buffer_[cursor_];
}

int IOBuffer::rewind() {
  if (moveTo(0) == -1) return -1;
  return fill();
}

void IOBuffer::reset() {
  InputBuffer::reset();
  flags_ &= ~(kDirty | kWriteFailed);
}

// Writes the valid part of the block only, so the last block does not pad the file: 488 bytes for
// length_ 1000 and base_ 512. kDirty is cleared before the attempt, so a failed block is not tried
// again.
int IOBuffer::flush() {
  if (!(flags_ & kDirty) || base_ < 0) {
    flags_ &= ~kDirty;
    return 0;
  }
  flags_ &= ~kDirty;
  int32_t count = length_ - base_;
  if (count > bufferSize_) count = bufferSize_;
  if (count <= 0) return 0;
  if (writeBlock(base_, count) == -1) {
    flags_ |= kWriteFailed;
    lx::internalChannel().postWithText("ERROR IOBuffer::flush failed.  name= %s", getName());
    return -1;
  }
  return 0;
}

// Returns 0 or -1, not a count. Data that reaches the end of the block is split: with 512-byte
// blocks and cursor_ 500, 1100 bytes go as 12, 512, 512 and 64. After a failed flush the remaining
// data is still taken and the result is -1.
int IOBuffer::write(const void* data, int32_t count) {
  if (count <= 0) return 0;
  if (base_ >= 0 && cursor_ >= 0 && cursor_ + count < bufferSize_) {
    // Inside the block, short of its end: no block moves.
    std::memcpy(buffer_ + cursor_, data, static_cast<size_t>(count));
    flags_ = (flags_ | kDirty) & ~kAtEnd;
    cursor_ += count;
    if (base_ + cursor_ > length_) length_ = base_ + cursor_;
    recomputeRemaining();
    return 0;
  }
  if (base_ < 0 && moveTo(0) == -1) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int32_t p = base_ + cursor_;
  // Extended before the blocks are moved, because flush() writes no byte past length_.
  if (p + count > length_) length_ = p + count;
  if (cursor_ < 0) {
    lx::userChannel().postWithText("IOBuffer::write -- bufptr < 0: file = %s", getName());
    return 0;
  }
  bool failed = false;
  if (cursor_ < bufferSize_) {
    const int32_t n = minOf(bufferSize_ - cursor_, count);
    std::memcpy(buffer_ + cursor_, in, static_cast<size_t>(n));
    flags_ |= kDirty;
    cursor_ += n;
    p += n;
    in += n;
    count -= n;
    remaining_ = remaining_ > n ? remaining_ - n : 0;
  }
  // The next block is read only if the data will not cover all of it; otherwise its old bytes are
  // about to be replaced.
  if (moveTo(p, count < bufferSize_) == -2) failed = true;
  while (count > 0) {
    const int32_t n = minOf(bufferSize_, count);
    std::memcpy(buffer_, in, static_cast<size_t>(n));
    flags_ |= kDirty;
    cursor_ = n;
    remaining_ = bufferSize_ - n;
    p += n;
    in += n;
    count -= n;
    if (moveTo(p, count < bufferSize_) == -2) failed = true;
  }
  recomputeRemaining();
  return failed ? -1 : 0;
}

// Returns the position after the byte, or -1. A failed flush of the old block stops it before the
// byte is stored, whereas write() carries on.
int32_t IOBuffer::putcSlow(int c) {
  if (bufferSize_ <= 0) return -1;
  // The cursor stands at the end of the block: move on to the next one.
  if (moveTo(position()) != 0) return -1;
  buffer_[cursor_++] = static_cast<uint8_t>(c);
  flags_ |= kDirty;
  if (remaining_ > 0) --remaining_;
  const int32_t p = base_ + cursor_;
  if (p > length_) length_ = p;
  return p;
}

int IOBuffer::putShort(int16_t v) {
  uint8_t b[2];
  lx::putI16(b, v);
  return write(b, 2);
}

int IOBuffer::putLong(int32_t v) {
  uint8_t b[4];
  lx::putI32(b, v);
  return write(b, 4);
}

int IOBuffer::writeString(const char* text) {
  if (!text) return 0;
  return write(text, static_cast<int32_t>(std::strlen(text)));
}

int IOBuffer::writeLine(const char* text) {
  int a = writeString(text);
  // The line end is written even if the text failed; either failure gives -1.
  int b = write("\r\n", 2);
  return a == 0 && b == 0 ? 0 : -1;
}

// Changes bytes elsewhere and keeps the current position. With base_ 512 and cursor_ 100, four
// bytes at 608 end at 612 and are changed in place, while four at 609 take the way through seek().
int IOBuffer::writeAt(int32_t position, const void* data, int32_t count) {
  if (count > 0 && base_ >= 0 && position >= base_ && position + count <= base_ + cursor_ &&
      position + count <= length_) {
    // Bytes already in the block before the position: changed in place.
    std::memcpy(buffer_ + (position - base_), data, static_cast<size_t>(count));
    flags_ = (flags_ | kDirty) & ~kAtEnd;
    recomputeRemaining();
    return 0;
  }
  const int32_t here = this->position();
  int a = seek(position);
  int b = a == 0 ? write(data, count) : -1;
  // Done after a failure too, so the caller's position is restored.
  int c = seek(here);
  return a == 0 && b == 0 ? c : -1;
}

// Takes exactly count bytes from the source. If it ends early, read() supplies zeros: 100 asked
// with 60 left gives 60 bytes and 40 zeros. A write error does not stop the loop, so the source
// still ends up behind the block. With skipWriting the source is only advanced.
int IOBuffer::copyBlock(InputBuffer& source, int32_t count, bool skipWriting, const char* label) {
  const bool logged = count > kCopyLogThreshold;
  if (logged) {
    XString s(1024);
    s.appendText("IOBuffer::copyBlock -- \"").appendText(label ? label : "").appendText("\" ");
    s.appendLong(count).appendText(" bytes...");
    debugLog(s.text());
  }
  uint8_t chunk[kCopyChunk];
  int r = 0;
  while (count > 0) {
    if (source.remaining() > 0) {
      // Straight from the source's buffer.
      const int32_t n = minOf(source.remaining(), count);
      if (!skipWriting && write(source.peek(), n) != 0) r = -1;
      source.advance(n);
      count -= n;
      continue;
    }
    const int32_t n = minOf(kCopyChunk, count);
    source.read(chunk, n);
    if (!skipWriting && write(chunk, n) != 0) r = -1;
    count -= n;
  }
  if (logged) debugLog("IOBuffer::copyBlock done");
  return r;
}

// Lets a caller store straight into the buffer: a full block is left for the next one first.
// markWritten() must follow the store to record it.
int IOBuffer::ensureRoom() {
  if (cursor_ >= bufferSize_) return seek(position());
  return 0;
}

void IOBuffer::markWritten() {
  if (cursor_ > 0) flags_ |= kDirty;
  const int32_t p = position();
  if (p > length_) length_ = p;
  recomputeRemaining();
}

// ---------------------------------------------------------------------------
// IOFile

IOFile::IOFile() : IOBuffer() {}
IOFile::IOFile(int32_t size) : IOBuffer(size) {}
IOFile::IOFile(int32_t size, void* buffer) : IOBuffer(size, buffer) {}

IOFile::~IOFile() {
  // close() also puts the own buffer back, which has to happen before the base destructor frees
  // buffer_.
  if (file_) IOFile::close();
}

int IOFile::open(const char* name, uint32_t mode) {
  if (file_) return -1;
  reset();
  File* f = new File;
  if (f->open(name, mode) != 0) {
    delete f;
    return -1;
  }
  file_ = f;
  f->addRef();
  f->seek(0);
  // The length must be known before seek(), which derives remaining_ from it.
  length_ = f->getLength();
  seek(0);
  mode_ = static_cast<int32_t>(mode);
  return 0;
}

// Shares a File that is already open. The added reference is given up in close(), which deletes
// the File when its close() returns 0.
int IOFile::attach(File* file) {
  if (file_) return lx::internalChannel().post("ERROR IOFile::attach -- already have a file");
  if (!file) return lx::internalChannel().post("ERROR IOFile::attach -- attaching NULL");
  reset();
  file_ = file;
  length_ = file->getLength();
  file->addRef();
  seek(0);
  mode_ = 1;
  return 0;
}

DateTime IOFile::getDateTime() {
  if (file_) return file_->getDateTime();
  DateTime none;
  return none;
}

const char* IOFile::getName() { return file_ ? file_->getName() : ""; }

int IOFile::close() {
  stopViewing();
  viewsKept_ = false;
  if (!file_) return 0;
  int r = 0;
  if ((flags_ & kDirty) && flush() != 0) r = -1;
  // Catches a block that failed earlier, when kDirty had already been cleared.
  if (flags_ & kWriteFailed) r = -1;
  if (file_->close() == 0) delete file_;
  file_ = nullptr;
  mode_ = 0;
  flags_ &= ~(kDirty | kWriteFailed);
  return r;
}

void IOFile::clear() {
  // A viewed block is not ours to free, so the own buffer goes back first.
  stopViewing();
  viewsKept_ = false;
  IOBuffer::clear();
}

// Shortening cuts the file; lengthening changes only length_. A negative length counts as 0.
int IOFile::setLength(int32_t n) {
  if (n < 0) n = 0;
  // Set before seek(), so that a flush on the way writes nothing past the new end.
  length_ = n;
  int r = 0;
  if (position() >= n && seek(n > 0 ? n - 1 : 0) != 0) r = -1;
  if (file_ && n < file_->getLength() && file_->truncate(n) != 0) r = -1;
  if (base_ + cursor_ + remaining_ > n) {
    remaining_ = n - cursor_ - base_;
    if (remaining_ < 0) remaining_ = 0;
  }
  return r;
}

int IOFile::truncate() { return setLength(position()); }

void IOFile::setViewsKeptBlocks(bool on) {
  viewsKept_ = on;
  if (!on) {
    // The block in view is copied, so that the stream reads on as it was.
    uint8_t* viewed = buffer_;
    stopViewing();
    if (viewed != buffer_) std::memcpy(buffer_, viewed, static_cast<size_t>(bufferSize_));
  }
}

void IOFile::stopViewing() {
  if (ownBuffer_ == nullptr) return;
  buffer_ = ownBuffer_;
  ownBuffer_ = nullptr;
}

// Fills the buffer, or points buffer_ at a block the File keeps in memory, which saves the copy.
// Views are taken only while nothing is dirty.
int IOFile::readBlock(int32_t position) {
  if (!file_) return -1;
  if (viewsKept_ && !(flags_ & kDirty)) {
    if (const uint8_t* view = file_->viewKept(position, bufferSize_)) {
      // Saved for the first view only; at the next one buffer_ is itself a view.
      if (ownBuffer_ == nullptr) ownBuffer_ = buffer_;
      buffer_ = const_cast<uint8_t*>(view);  // only read while viewed
      return bufferSize_;
    }
  }
  stopViewing();
  file_->seek(position);
  return file_->readForUpdate(buffer_, bufferSize_);
}

int IOFile::writeBlock(int32_t position, int32_t count) {
  if (!file_) return -1;
  file_->seek(position);
  const int32_t r = file_->write(buffer_, count);
  if (r == -1) {
    debugLogNumber("writeBlock failed -- getLastError returns ", file_->lastError());
    PathName path(file_->getName());
    XString root;
    path.getRoot(root);
    // The volume is the one that holds the file itself.
    PathName volume(path);
    // A relative name does not tell the volume, so the path is completed before the free space is
    // asked for.
    volume.makeFullPath();
    if (freeDiskSpaceBytes(volume.text()) < kLowDiskSpace)
      lx::userChannel().postNumberedWithText(kMessageDiskFull, root.text());
  }
  return r;
}

int IOFile::save() {
  if (!file_) return lx::internalChannel().post("ERROR IOFile::save() -- file = NULL!");
  int r = 0;
  // The block has to reach the File before the File is saved.
  if ((flags_ & kDirty) && flush() != 0) r = -1;
  if (file_->save() == -1) return lx::internalChannel().post("ERROR IOFile::save() -- file->save() failed!");
  return r;
}

// ---------------------------------------------------------------------------
// IOFile_Static

IOFile_Static::IOFile_Static() : IOFile(kBufferSize, staticBuffer_) {}

// Closes here because staticFile_ and staticBuffer_ are gone by the time the base destructors run;
// these then find file_ null.
IOFile_Static::~IOFile_Static() { IOFile_Static::close(); }

int IOFile_Static::open(const char* name, uint32_t mode) {
  if (file_) return -1;
  reset();
  if (staticFile_.open(name, mode) != 0) {
    file_ = nullptr;
    return -1;
  }
  // A member, not an allocated File, so close() must not delete it.
  file_ = &staticFile_;
  staticFile_.addRef();
  staticFile_.seek(0);
  length_ = staticFile_.getLength();
  seek(0);
  mode_ = static_cast<int32_t>(mode);
  return 0;
}

int IOFile_Static::close() {
  if (!file_) return 0;
  // A File taken in by attach() follows the usual rules for references and deletion.
  if (file_ != &staticFile_) return IOFile::close();
  int r = 0;
  if ((flags_ & kDirty) && flush() != 0) r = -1;
  if (flags_ & kWriteFailed) r = -1;
  staticFile_.close();
  file_ = nullptr;
  mode_ = 0;
  flags_ &= ~(kDirty | kWriteFailed);
  return r;
}
