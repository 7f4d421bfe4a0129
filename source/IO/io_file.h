// The engine's byte streams: one class family with one virtual interface.
//
//   InputBuffer   a forward byte stream over some source; subclasses refill
//                 the buffer with the chunk that follows (fill).
//   IOBuffer      a random-access stream that keeps one block of the stream
//                 in its buffer and writes a changed block back when it
//                 leaves it; subclasses move whole blocks (readBlock,
//                 writeBlock).
//   IOFile        an IOBuffer over an operating-system File.
//   IOFile_Static an IOFile whose buffer (1024 bytes) and File are members,
//                 so that it needs no heap.
//
// The stream position is base + cursor; the buffered data runs from base to
// base + cursor + remaining. Blocks are aligned to the buffer size, and only
// whole blocks move between buffer and file. Byte, number and copy loops run
// on the buffer directly: a virtual call happens once per block, never per
// byte.
//
// A failed block write is seen: flush returns -1, and write, putc, seek,
// setLength, copyBlock and close report the failure as well (close reports
// any block that failed since the stream was opened).
#pragma once

#include <cstdint>

#include "IO/file.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/xstring.h"

struct FileInfo;

class InputBuffer {
 public:
  // Bits of flags_.
  static constexpr uint32_t kAtEnd = 2;         // a read went past the end
  static constexpr uint32_t kDirty = 4;         // the buffer holds bytes not yet written back
  static constexpr uint32_t kOwnsBuffer = 8;    // the buffer is freed with the stream
  static constexpr uint32_t kWriteFailed = 16;  // a block write failed since open
  static constexpr int32_t kDefaultBufferSize = 512;

  InputBuffer();                            // no buffer; reset makes one of 512 bytes
  explicit InputBuffer(int32_t size);       // an owned buffer of size bytes (0: none)
  InputBuffer(int32_t size, void* buffer);  // the caller's buffer, not owned
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;

  // The interface, in slot order.
  // Loads the chunk that follows the buffered data; the bytes now remaining,
  // or -1 at the end (end flag set).
  virtual int32_t fill() = 0;
  virtual int open(const char* name, uint32_t mode) = 0;  // 0 or -1
  virtual DateTime getDateTime() = 0;
  virtual const char* getName() = 0;
  virtual int32_t getLength() { return length_; }
  virtual int close() = 0;
  virtual ~InputBuffer();            // frees an owned buffer
  virtual int setLength(int32_t n);  // stores n as the length; 0
  // Forward only: a position before the buffer rewinds. 0, or -1 when the
  // stream ends before the position.
  virtual int seek(int32_t position);
  // The byte before the position, which stays where it was; 0 at position 0.
  virtual int unget();
  // Reads count bytes; past the end the rest of destination is zeroed and the
  // end flag set. Returns the bytes read (count when all were there), 0 at
  // the end, -1 for a count below 1. A null destination skips count bytes
  // and returns the seek's result.
  virtual int32_t read(void* destination, int32_t count);
  virtual int rewind();  // forgets the buffered data; -1 (no going back)
  virtual void clear();  // forgets buffer and state (an owned buffer is freed)
  virtual void reset();  // empty state; a 512-byte buffer when there is none
  // Fills the record's name (at most 511 chars), size and modified date
  // (UTC); the other fields are left. Returns the length.
  virtual int32_t getFileInfo(FileInfo& info);

  // Sets the buffer: the caller's (not owned) or, when buffer is null and
  // size is not 0, a new owned one. The cursor goes to 0, base to -1. -1
  // when the allocation failed.
  int setBuffer(int32_t size, void* buffer);

  // The next byte (0..255); 0 at the end, with the end flag set.
  int getc() {
    if (remaining_ > 0) {
      --remaining_;
      return buffer_[cursor_++];
    }
    return getcSlow();
  }
  int skip(int32_t n) { return seek(position() + n); }
  int16_t readShort();  // little-endian
  int32_t readLong();
  // One line: bytes up to a line feed, a zero byte or the end, trailing
  // white space trimmed (CR LF with it). Returns the bytes taken before
  // trimming, -1 at or past the end.
  int32_t getline(XString& line);
  int32_t getline(char* buffer, int32_t size);

  int32_t position() const { return base_ < 0 ? cursor_ : base_ + cursor_; }
  // For readers that take a run of bytes at once: the remaining() buffered
  // bytes start at peek(); advance steps over n of them as getc would.
  // REQUIRES: 0 <= n <= remaining().
  const uint8_t* peek() const { return buffer_ + cursor_; }
  void advance(int32_t n) {
    cursor_ += n;
    remaining_ -= n;
  }
  bool isAtEnd() const { return (flags_ & kAtEnd) != 0; }
  bool isDirty() const { return (flags_ & kDirty) != 0; }
  int32_t bufferSize() const { return bufferSize_; }
  int32_t base() const { return base_; }
  int32_t cursor() const { return cursor_; }
  int32_t remaining() const { return remaining_; }
  uint32_t flags() const { return flags_; }

 protected:
  void clearState();  // the constructors' first step: nothing owned, nothing set
  int getcSlow();

  uint8_t* buffer_ = nullptr;  // the buffer; null until one is set
  int32_t bufferSize_ = 0;     // its size (the block size of an IOBuffer)
  int32_t cursor_ = 0;         // index of the next byte to read or write
  int32_t remaining_ = 0;      // buffered bytes after the cursor, unread
  int32_t base_ = 0;           // stream offset of buffer_[0]; -1 before a first load
  int32_t length_ = 0;         // stream length
  uint32_t flags_ = 0;         // kAtEnd, kDirty, kOwnsBuffer, kWriteFailed
};

class IOBuffer : public InputBuffer {
 public:
  IOBuffer();  // an owned 512-byte buffer
  explicit IOBuffer(int32_t size);
  IOBuffer(int32_t size, void* buffer);

  // Loads the block holding the position; the bytes remaining there, or -1
  // at or past the length (end flag set).
  int32_t fill() override;
  // Moves to any position, writing a dirty block back and loading the
  // target block when the block changes. 0, or -1 for a negative position
  // or a failed write-back (the move is made all the same).
  int seek(int32_t position) override;
  // Steps back one byte and returns it; the next read gives it again. 0 at
  // position 0.
  int unget() override;
  int rewind() override;  // seek(0), then fill's result
  void reset() override;  // also forgets a dirty block and a failed write

  // REQUIRES of subclasses: readBlock fills the buffer with up to
  // bufferSize bytes from the block at position; writeBlock stores the first
  // count bytes of the buffer at position, -1 on failure. How much of a
  // block is valid comes from the length field alone.
  virtual int readBlock(int32_t position) = 0;
  virtual int writeBlock(int32_t position, int32_t count) = 0;
  // Writes count bytes at position and comes back. 0 or -1.
  virtual int writeAt(int32_t position, const void* data, int32_t count);
  // Writes a dirty block back (0 when clean). -1 when the write failed; the
  // block counts as clean afterwards either way.
  virtual int flush();

  // Writes count bytes at the position, extending the length. 0, or -1
  // when a block could not be written back.
  int write(const void* data, int32_t count);
  // Stores one byte at the position; the new position, or -1 when moving to
  // the next block failed to write the last one back.
  int32_t putc(int c) {
    if (cursor_ >= 0 && cursor_ < bufferSize_) {
      buffer_[cursor_++] = static_cast<uint8_t>(c);
      flags_ |= kDirty;
      if (remaining_ > 0) --remaining_;
      const int32_t p = base_ + cursor_;
      if (p > length_) length_ = p;
      return p;
    }
    return putcSlow(c);
  }
  int putShort(int16_t v);  // little-endian
  int putLong(int32_t v);
  int writeString(const char* text);  // without its terminator
  int writeLine(const char* text);    // the text and "\r\n"
  // Copies count bytes from source's position to this stream's position in
  // chunks of 512 bytes (only read when skipWriting). 0, or -1 when a write
  // failed. Counts above 500 are logged with the label.
  int copyBlock(InputBuffer& source, int32_t count, bool skipWriting, const char* label);

  // For the bit writer: move to the next block when the cursor stands at the
  // end of this one; and mark what was stored through the buffer directly.
  int ensureRoom();
  void markWritten();
  uint8_t* data() { return buffer_; }  // the block buffer, for the bit writer

 protected:
  void recomputeRemaining();
  // seek's work: 0; -1 for a negative position (no move); -2 moved, but the
  // dirty block could not be written back. Without load the new block is
  // not read: for a caller about to overwrite all of it.
  int moveTo(int32_t position, bool load = true);
  int32_t putcSlow(int c);
};

class IOFile : public IOBuffer {
 public:
  IOFile();  // a 512-byte buffer, no file, mode 0
  explicit IOFile(int32_t size);
  IOFile(int32_t size, void* buffer);
  ~IOFile() override;  // closes, then frees an owned buffer

  // Opens a new File with the mode bits (open_mode.h, file.h) and loads
  // block 0. -1 when a file is already attached or the open failed.
  int open(const char* name, uint32_t mode) override;
  DateTime getDateTime() override;  // the File's modified date
  const char* getName() override;   // the File's name; "" without one
  // Writes a dirty block back and lets go of the File, which is deleted when
  // its last owner closes. 0, or -1 when a block write failed since open.
  int close() override;
  void clear() override;  // also stops viewing kept blocks
  // The new length; a dirty block is written back first when the position
  // lies at or past n, and the file is cut when n is below its length.
  int setLength(int32_t n) override;
  int readBlock(int32_t position) override;
  int writeBlock(int32_t position, int32_t count) override;
  virtual int truncate();  // setLength(position)

  // Shares a File that is already open (one more reference; the last owner
  // to close deletes it, so it must come from new). 0, or the post's result
  // when a file is already attached or the File is null.
  int attach(File* file);
  // Writes a dirty block back and commits the file (File::save).
  int save();
  int32_t lastError() const { return file_ ? file_->lastError() : -1; }
  File* file() const { return file_; }
  int32_t mode() const { return mode_; }

  // For a stream that is only read, and whose File nothing else reads
  // meanwhile: blocks the File keeps (File::viewKept) are looked at where
  // they lie instead of being copied into the buffer. Off again with false,
  // and at close.
  void setViewsKeptBlocks(bool on);

 protected:
  void stopViewing();  // the stream's own buffer again

  int32_t mode_ = 0;                // the open's mode bits; 1 after attach; 0 when closed
  File* file_ = nullptr;            // the file; null when closed
  bool viewsKept_ = false;          // see setViewsKeptBlocks
  uint8_t* ownBuffer_ = nullptr;    // the own buffer while buffer_ views a kept block
};

class IOFile_Static : public IOFile {
 public:
  static constexpr int32_t kBufferSize = 1024;

  IOFile_Static();
  ~IOFile_Static() override;  // closes before the embedded File goes

  // As IOFile::open over the embedded File: nothing is allocated.
  int open(const char* name, uint32_t mode) override;
  // For the embedded File: writes a dirty block back and releases one
  // reference; an attached File is closed as IOFile::close does.
  int close() override;

 private:
  uint8_t staticBuffer_[kBufferSize];  // the block buffer
  File staticFile_;                    // the File behind open
};
