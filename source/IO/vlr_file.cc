// Reads and writes the stored form drawn at the top of vlr_file.h.
#include "IO/vlr_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "IO/open_mode.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr const char* kSource = "IO/VLRFILE";
constexpr uint8_t kDataSignature[10] = {0xFF, 'K', 'W', 'Z', '-', 'V', 'L', 'R', 'D', 0};
constexpr uint8_t kIndexSignature[10] = {0xFF, 'K', 'W', 'Z', '-', 'V', 'L', 'R', 'I', 0};

// The frame of one object: type and stored size.
void writeFrame(IOBuffer& f, uint8_t type, uint32_t size) {
  uint8_t b[5];
  b[0] = type;
  lx::putU32(b + 1, size);
  f.write(b, 5);
}

// An object's 5-byte frame (before and after it): its type and body size.
void decodeFrame(const uint8_t* b, uint8_t* type, int32_t* size) {
  *type = b[0];
  *size = static_cast<int32_t>(lx::getU32(b + 1));
  // A record's stored size is one more than its body: 101 in the frame means 100 bytes.
  // writeRecordObject adds the one, and every reader takes it off here, so sizes in memory are
  // body sizes.
  if (*type == vlrRecordObject) *size -= 1;
}

void readFrame(IOBuffer& f, uint8_t* type, int32_t* size) {
  uint8_t b[5];
  f.read(b, 5);
  decodeFrame(b, type, size);
}

}  // namespace

// ---- record index ----------------------------------------------------------

std::string vlrRecordIndex::nameFor(const char* dataFile) {
  // The dot is looked for only after the last slash, so a dot in a directory name does not count:
  // "d.x/data" becomes "d.x/dataI.", and "d/a.b.c" becomes "d/aI.b.c", split at the first dot.
  std::string name(dataFile ? dataFile : "");
  size_t slash = name.find_last_of('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = name.find('.', start);
  if (dot == std::string::npos) return name + "I.";
  return name.substr(0, dot) + "I" + name.substr(dot);
}

int32_t vlrRecordIndex::open(const char* name, uint32_t mode) {
  close();
  if (file_.open(name, mode) < 0) return -1;
  // Zeroed first, so that a file too short to fill it cannot match on bytes left from an earlier
  // open.
  std::memset(header_, 0, sizeof header_);
  file_.seek(0);
  file_.read(header_, 256);
  // A missing signature is refused only when the mode neither writes nor creates; a writable index
  // gets its signature at close().
  if (std::memcmp(header_, kIndexSignature, sizeof kIndexSignature) != 0 && (mode & (kOpenWrite | kOpenCreate)) == 0) {
    file_.close();
    return -1;
  }
  mode_ = mode;
  return 0;
}

// mode_ is 0 while closed, so a second call does nothing; open() relies on this. When writable,
// the signature and four zero bytes are written over the start of the file.
void vlrRecordIndex::close() {
  if (mode_ == 0) return;
  if (mode_ & kOpenWrite) {
    uint8_t head[14] = {};
    std::memcpy(head, kIndexSignature, sizeof kIndexSignature);
    file_.seek(0);
    file_.write(head, sizeof head);
  }
  file_.close();
  mode_ = 0;
}

// 0 stands for no entry, and getRecord takes position 0 as a record that is not there. Closed
// index and negative n give the same answer.
uint32_t vlrRecordIndex::entry(int32_t n) {
  if (mode_ == 0 || n < 0) return 0;
  uint8_t b[4] = {};
  file_.seek(kFirstEntry + 4 * n);
  // An entry wholly inside the buffered block is decoded in place; one across a block end goes
  // through read() below.
  if (file_.remaining() >= 4) {
    const uint32_t v = lx::getU32(file_.peek());  // in the buffered page
    file_.advance(4);
    return v;
  }
  file_.read(b, 4);
  return lx::getU32(b);
}

void vlrRecordIndex::setEntry(int32_t n, uint32_t position) {
  if (mode_ == 0 || n < 0) return;
  uint8_t b[4];
  lx::putU32(b, position);
  file_.seek(kFirstEntry + 4 * n);
  file_.write(b, 4);
}

// Entries 0 to n stay: n = 9 leaves kFirstEntry + 40 bytes, and n = -1 leaves no entry.
void vlrRecordIndex::truncateAfter(int32_t n) {
  if (mode_ == 0) return;
  entry(n);
  file_.setLength(kFirstEntry + 4 * (n + 1));
}

// ---- data file ---------------------------------------------------------------

namespace {

// The buffers of KeepingIOFile, made before the stream that uses them: its
// block buffer, and two runs of blocks for reading only.
struct KeptBuffers {
  static constexpr int32_t kRunBlocks = 4;
  // Allocation failures do not throw; they leave null pointers, which good() reports.
  explicit KeptBuffers(int32_t size)
      : block(new (std::nothrow) uint8_t[size]),
        run{std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[kRunBlocks * size]),
            std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[kRunBlocks * size])} {}
  std::unique_ptr<uint8_t[]> block;
  std::unique_ptr<uint8_t[]> run[2];
};

// The own file of a record file. Opened for reading only, its blocks are
// served from two runs of blocks kept in memory: records are read by number
// in runs, often downwards, so an object across a block end does not load
// both blocks over and over, and a walk through neighbouring blocks reads
// kRunBlocks of them at a time. A block away from the last run read is read
// alone.
class KeepingIOFile : private KeptBuffers, public IOFile {
 public:
  // KeptBuffers is the first base, so the block exists by the time its address is handed to
  // IOFile.
  explicit KeepingIOFile(int32_t size) : KeptBuffers(size), IOFile(size, block.get()) {}
  bool good() const { return block && run[0] && run[1]; }

  // readOnly_ is set before IOFile::open runs, so a block read from inside it would already follow
  // the new mode. A failed open puts it back.
  int open(const char* name, uint32_t mode) override {
    forget();
    readOnly_ = (mode & kOpenWrite) == 0;
    const int r = IOFile::open(name, mode);
    if (r != 0) readOnly_ = false;
    return r;
  }
  int close() override {
    const int r = IOFile::close();  // a dirty block is written from buffer_ first
    forget();
    readOnly_ = false;
    return r;
  }
  // Reading only, a move inside the block held is a move of the cursor.
  int seek(int32_t position) override {
    // With base_ 8192, a seek to 8200 only sets cursor_ to 8 and keeps the block. remaining_ and
    // cursor_ both 0 is taken as nothing held, and the base class then does the seek.
    if (readOnly_ && base_ >= 0 && position >= base_ && position - base_ < bufferSize_ &&
        (remaining_ != 0 || cursor_ != 0)) {
      flags_ &= ~kAtEnd;
      cursor_ = position - base_;
      recomputeRemaining();
      return 0;
    }
    return IOFile::seek(position);
  }
  // Gives the number of bytes available at position and leaves buffer_ pointing at them. Files
  // opened for writing keep to the base class and its single block, so no run can hold bytes older
  // than a write.
  int readBlock(int32_t position) override {
    if (!readOnly_) return IOFile::readBlock(position);
    if (position < 0) return -1;
    for (int32_t r = 0; r < 2; ++r)
      if (runs_[r].base >= 0 && position >= runs_[r].base && position < runs_[r].base + runs_[r].span)
        return serve(r, position);
    // Next to the last run read, in either direction: a run of blocks.
    int32_t start = position;
    int32_t span = bufferSize_;
    if (last_ >= 0) {
      const Run& l = runs_[last_];
      // Walking down, the run ends with the wanted block: for 4096-byte blocks and a last run at
      // 40960, position 36864 reads from 24576 for 16384 bytes. Near the file's start it is cut:
      // position 4096 reads 8192 bytes from 0.
      if (position == l.base - bufferSize_) {
        start = position - (kRunBlocks - 1) * bufferSize_;
        if (start < 0) start = 0;
        span = position + bufferSize_ - start;
      } else if (position == l.base + l.span) {
        span = kRunBlocks * bufferSize_;
      }
    }
    // The run that holds the block being left stays.
    const int32_t r = current_ == 0 ? 1 : 0;
    file_->seek(start);
    const int32_t got = file_->readForUpdate(run[r].get(), span);
    // The span asked for is kept beside the bytes read, so a block past the file's end but inside
    // the run is answered with 0 bytes, without another read. A failed read counts as 0 bytes.
    runs_[r] = {start, got < 0 ? 0 : got, span};
    last_ = r;
    return serve(r, position);
  }

 private:
  struct Run {
    int32_t base = -1;  // stream offset of its first block, -1 none
    int32_t bytes = 0;  // bytes read
    int32_t span = 0;   // bytes it covers
  };
  // Nothing is copied: buffer_ points into the run. With 10000 bytes read and 4096-byte blocks,
  // the third block has 1808 bytes and the fourth 0.
  int32_t serve(int32_t r, int32_t position) {
    current_ = r;
    buffer_ = run[r].get() + (position - runs_[r].base);
    const int32_t left = runs_[r].bytes - (position - runs_[r].base);
    return left < 0 ? 0 : (left < bufferSize_ ? left : bufferSize_);
  }
  // buffer_ goes back to the own block, because it may point into a run that is no longer valid.
  void forget() {
    runs_[0] = runs_[1] = Run();
    current_ = last_ = -1;
    buffer_ = block.get();
  }

  bool readOnly_ = false;  // opened without the write bit: blocks come from the runs
  Run runs_[2];
  int32_t current_ = -1;  // the run buffer_ points into
  int32_t last_ = -1;     // the run read last
};

// The caller's bytes of one object read alone, a stream of their own from
// position 0; nothing else is read.
class HeldBytes : public IOBuffer {
 public:
  HeldBytes() : IOBuffer(0) {}
  // Room for n bytes, kept for the next object; null when it cannot be had.
  uint8_t* room(int32_t n) {
    // The room only grows. Its size is kept in capacity_, since hold() sets bufferSize_ to the
    // current object's length. After a failure capacity_ is 0, so the next non-empty request tries
    // again.
    if (n > capacity_) {
      if (setBuffer(n, nullptr) != 0) {
        capacity_ = 0;
        return nullptr;
      }
      capacity_ = n;
    }
    return buffer_;
  }
  // The first n bytes of the room become the stream, at its start.
  void hold(int32_t n) {
    // The end flag of the object held before is cleared, or the new one could look finished at its
    // start. bufferSize_ stays at least 1 for an empty body, while length_ and remaining_ are 0.
    flags_ &= ~kAtEnd;
    bufferSize_ = n > 0 ? n : 1;
    base_ = 0;
    cursor_ = 0;
    length_ = n;
    remaining_ = n;
  }
  int readBlock(int32_t) override { return 0; }  // all there is, is held
  int writeBlock(int32_t, int32_t) override { return -1; }
  int open(const char*, uint32_t) override { return -1; }
  DateTime getDateTime() override { return DateTime(); }
  const char* getName() override { return ""; }
  int close() override { return 0; }

 private:
  int32_t capacity_ = 0;
};

// Objects read alone: most fit the window read; a longer one takes a second read.
constexpr int32_t kLongestRecordAlone = 1 << 16;  // a record's fields fit well within
// A larger body is refused by openObjectAlone, and openObject then reads it through the ordinary
// stream.
constexpr int32_t kLongestObjectAlone = 1 << 20;

}  // namespace

// Nothing throws here: a failed allocation leaves good_ false, and openFile and attach then refuse
// to work.
vlrFile::vlrFile() {
  record_.reset(new (std::nothrow) vlrRecord());
  auto* own = new (std::nothrow) KeepingIOFile(kBufferSize);
  if (own && !own->good()) {
    delete own;
    own = nullptr;
  }
  ownFile_.reset(own);
  good_ = record_ != nullptr && ownFile_ != nullptr;
}

vlrFile::~vlrFile() { close(); }

void vlrFile::resetHeader() {
  header_ = vlrHeader();
  firstRecordPos_ = vlrHeaderSize(0);
}

// -1 means the signature is missing, -2 an impossible field count; openFile needs the difference,
// as only -1 can be a new, empty file. header_ is left alone until both checks have passed.
int32_t vlrFile::readHeader() {
  uint8_t fixed[vlrFixedHeaderSize] = {};
  seekTo(0);
  file_->read(fixed, vlrFixedHeaderSize);
  if (std::memcmp(fixed, kDataSignature, sizeof kDataSignature) != 0) return -1;
  int32_t fields = lx::getI16(fixed + 52);
  // A field count the header cannot hold means the file is damaged.
  if (fields < 0 || fields > vlrMaxFields) return -2;
  resetHeader();
  std::memcpy(header_.title, fixed + 10, 32);
  // The last byte is forced to 0, so a title that fills its 32 bytes still ends inside the array.
  // The field names below are treated the same way.
  header_.title[31] = 0;
  header_.reserved16 = lx::getU16(fixed + 42);
  header_.recordCount = lx::getI32(fixed + 44);
  header_.reserved32 = lx::getU32(fixed + 48);
  header_.fieldCount = static_cast<int16_t>(fields);
  for (int32_t i = 0; i < fields; ++i) {
    uint8_t d[vlrFieldDescriptorSize];
    file_->read(d, vlrFieldDescriptorSize);
    header_.fields[i].type = static_cast<char>(d[0]);
    std::memcpy(header_.fields[i].name, d + 4, 28);
    header_.fields[i].name[27] = 0;
  }
  file_->read(header_.userArea, vlrUserAreaSize);
  firstRecordPos_ = vlrHeaderSize(header_.fieldCount);
  return 0;
}

// The length written depends on fieldCount. A count that grows once records exist would reach into
// the first record, which is why addField refuses then.
void vlrFile::writeHeader() {
  if (file_ == nullptr) return;
  uint8_t fixed[vlrFixedHeaderSize] = {};
  std::memcpy(fixed, kDataSignature, sizeof kDataSignature);
  std::memcpy(fixed + 10, header_.title, 32);
  lx::putU16(fixed + 42, header_.reserved16);
  lx::putI32(fixed + 44, header_.recordCount);
  lx::putU32(fixed + 48, header_.reserved32);
  lx::putI16(fixed + 52, header_.fieldCount);
  seekTo(0);
  file_->write(fixed, vlrFixedHeaderSize);
  for (int32_t i = 0; i < header_.fieldCount; ++i) {
    uint8_t d[vlrFieldDescriptorSize] = {};
    d[0] = static_cast<uint8_t>(header_.fields[i].type);
    std::memcpy(d + 4, header_.fields[i].name, 28);
    // This is byte 27 of the name (4 + 27), so the stored name is ended even when the one in
    // memory is not.
    d[31] = 0;
    file_->write(d, vlrFieldDescriptorSize);
  }
  file_->write(header_.userArea, vlrUserAreaSize);
}

int32_t vlrFile::openFile(const char* name, uint32_t mode, bool withIndex) {
  checkAssertion(good_, kSource, __LINE__, "good");
  if (!good_ || isBlank(name)) return -1;
  // The file open until now is closed under its own name and mode, before either is replaced.
  close();
  name_ = name;
  damaged_ = false;
  if (ownFile_->open(name, mode) < 0) return -1;
  file_ = ownFile_.get();
  ownsFile_ = true;
  mode_ = mode;
  useIndex_ = withIndex;
  int32_t header = readHeader();
  if (header < 0) {
    // Only a missing signature in a file of length 0, opened to write and create, is a new file.
    // Other content without a signature is refused, not overwritten.
    bool fresh = header == -1 && (mode & kOpenWrite) && (mode & kOpenCreate) && file_->getLength() == 0;
    if (!fresh) {
      XString text(1024);
      text << "VlrFile Error -- bad header in " << name;
      reportErrorAndLog(text.text());
      // The stream is closed directly: the class's own close() would write header_ over a file
      // that was just refused.
      file_->close();
      file_ = nullptr;
      mode_ = 0;
      useIndex_ = false;
      return -1;
    }
    resetHeader();
    writeHeader();
  }
  firstRecordPos_ = vlrHeaderSize(header_.fieldCount);
  bool refused = false;
  // The count is at byte 44 of the header, the position given in the message.
  if (header_.recordCount < 0) refused = damaged("negative record count", 44) < 0;
  if (useIndex_ && !refused) {
    indexName_ = vlrRecordIndex::nameFor(name);
    refused = index_.open(indexName_.c_str(), mode) < 0;
    // An index emptied or cut short would make the records it lost look
    // absent (and an update store them all again): it must hold an entry
    // for every record.
    if (!refused && header_.recordCount > 0 &&
        index_.length() < vlrRecordIndex::kFirstEntry + 4 * static_cast<int64_t>(header_.recordCount)) {
      // Ten records need kFirstEntry + 40 bytes of index. The comparison is made in 64 bits,
      // because four times a large count does not fit in 32.
      XString text(1024);
      text << "VlrFile Error -- record index " << indexName_.c_str() << " holds fewer entries than the ";
      text.appendLong(header_.recordCount);
      text << " records of " << name;
      noteDamage(text.text());
      index_.close();
      refused = true;
    }
  }
  // As with a bad header, the file is closed without writing to it. useIndex_ goes back to false
  // because no index is open on this path.
  if (refused) {
    useIndex_ = false;
    file_->close();
    file_ = nullptr;
    mode_ = 0;
    return -1;
  }
  rewindWalk();
  return 0;
}

// The buffer's own mode is used if it is an IOFile with one set, else 1. No index is opened, so
// records are reached by walking. If the header is refused the buffer stays open; once attached,
// close() closes it too.
int32_t vlrFile::attach(IOBuffer* buffer) {
  checkAssertion(good_, kSource, __LINE__, "good");
  if (!good_ || buffer == nullptr) return -1;
  close();
  file_ = buffer;
  ownsFile_ = false;
  auto* io = dynamic_cast<IOFile*>(buffer);
  mode_ = io && io->mode() ? static_cast<uint32_t>(io->mode()) : 1;
  name_ = buffer->getName() ? buffer->getName() : "";
  damaged_ = false;
  useIndex_ = false;
  if (readHeader() < 0) {
    file_ = nullptr;
    mode_ = 0;
    return -1;
  }
  rewindWalk();
  return 0;
}

// The record count lives in memory and reaches the file here, for a writable file. After damage
// the header is not written, so a count that may be wrong does not replace the stored one.
void vlrFile::close() {
  if (mode_ == 0 || file_ == nullptr) {
    mode_ = 0;
    return;
  }
  if (useIndex_) index_.close();
  if ((mode_ & kOpenWrite) && !damaged_) writeHeader();
  file_->close();
  file_ = nullptr;
  ownsFile_ = false;
  mode_ = 0;
  useIndex_ = false;
  // The window belongs to the file just closed; its bytes must not answer for the next one.
  setReadsAlone(false);
}

// The list is a run of raw descriptors, type in byte 0 and name from byte 4, ended by a type of 0;
// a null list defines no fields. At most vlrMaxFields are taken.
void vlrFile::defineFields(const uint8_t* list) {
  clearRecord();
  resetHeader();
  int32_t i = 0;
  for (const uint8_t* d = list; d && d[0] != 0; d += vlrFieldDescriptorSize) {
    checkAssertion(i < vlrMaxFields, kSource, __LINE__, "i < vlrMaxFields");
    if (i >= vlrMaxFields) break;
    char name[28];
    std::memcpy(name, d + 4, 28);
    name[27] = 0;
    header_.fields[i].type = static_cast<char>(d[0]);
    // The whole name is zeroed first, so the bytes after its end go into the file as zeros.
    std::memset(header_.fields[i].name, 0, sizeof header_.fields[i].name);
    std::strncpy(header_.fields[i].name, name, 27);
    ++i;
  }
  header_.fieldCount = static_cast<int16_t>(i);
  writeHeader();
  firstRecordPos_ = vlrHeaderSize(header_.fieldCount);
}

// Refused once there are records, since each descriptor moves the place where the first one
// starts. A lower-case type letter is stored as its capital. The result is the new field's index.
int32_t vlrFile::addField(const char* name, char type) {
  if (header_.recordCount > 0 || header_.fieldCount >= vlrMaxFields) return -1;
  vlrFieldDescriptor& d = header_.fields[header_.fieldCount];
  d = vlrFieldDescriptor();
  d.type = (type >= 'a' && type <= 'z') ? static_cast<char>(type - 'a' + 'A') : type;
  std::strncpy(d.name, name ? name : "", 27);
  ++header_.fieldCount;
  firstRecordPos_ = vlrHeaderSize(header_.fieldCount);
  // The header grows: it is written now, so that the first record goes
  // after it rather than under it.
  if (file_ != nullptr && (mode_ & kOpenWrite)) writeHeader();
  return header_.fieldCount - 1;
}

// Names are compared exactly, capitals included; with duplicates the first one wins.
int32_t vlrFile::findField(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < header_.fieldCount; ++i)
    if (std::strcmp(header_.fields[i].name, name) == 0) return i;
  return -1;
}

// Changes only the header in memory, cut to 31 characters; a null text empties the title.
void vlrFile::setTitle(const char* text) {
  std::memset(header_.title, 0, sizeof header_.title);
  if (text) std::strncpy(header_.title, text, 31);
}

void vlrFile::setUserData(const void* bytes, int32_t n) {
  std::memcpy(header_.userArea, bytes, static_cast<size_t>(std::clamp(n, 0, vlrUserAreaSize)));
}

// Bytes of the buffer beyond vlrUserAreaSize are left untouched, and a negative n copies nothing.
void vlrFile::getUserData(void* buffer, int32_t n) const {
  std::memcpy(buffer, header_.userArea, static_cast<size_t>(std::clamp(n, 0, vlrUserAreaSize)));
}

void vlrFile::clearRecord() { record_->clear(); }

void vlrFile::rewindWalk() {
  // Nothing read yet: a walk to record n starts before the first record.
  clearRecord();
  // One before the first record, so nextRecord() gives that one number 0.
  currentNumber_ = -1;
  recordPtr_ = 0;
  if (file_) seekTo(firstRecordPos_);
}

void vlrFile::clear() {
  clearRecord();
  resetHeader();
}

// Reads the object at the stream's position, leaves the stream just after its trailer and gives
// its type, or what the damage report returned. Objects other than records are stepped over, with
// only their place and size noted.
int32_t vlrFile::readObject() {
  recordPtr_ = file_->position();
  // The common case: frame, body and trailer all in the buffered block.
  const int32_t buffered = file_->remaining();
  // The 10 bytes are the two 5-byte frames, so 110 buffered bytes can hold a body of at most 100.
  if (buffered >= 10) {
    const uint8_t* p = file_->peek();
    uint8_t type = 0;
    int32_t size = 0;
    decodeFrame(p, &type, &size);
    if (size >= 0 && size <= buffered - 10) {
      uint8_t trailType = 0;
      int32_t trailSize = 0;
      decodeFrame(p + 5 + size, &trailType, &trailSize);
      // If a check fails here the stream has not moved, so the slower path below reads the same
      // object again and reports what is wrong.
      if (trailType == type && trailSize == size && (type != vlrRecordObject || record_->parse(p + 5, size))) {
        objectType_ = type;
        objectSize_ = size;
        objectStart_ = recordPtr_ + 5;
        file_->advance(10 + size);
        return objectType_;
      }
    }
  }
  // An object is whole inside the file: its frame, a size that is not
  // negative, its body and its trailer.
  const int32_t length = file_->getLength();
  if (recordPtr_ < 0 || recordPtr_ > length - 10) {
    record_->clear();
    return damaged("object frame past the end", recordPtr_);
  }
  readFrame(*file_, &objectType_, &objectSize_);
  objectStart_ = recordPtr_ + 5;
  // Five bytes must remain after the body for the trailer. The limit is found by subtraction,
  // because adding a damaged size to the position could overflow.
  if (objectSize_ < 0 || objectSize_ > length - 5 - objectStart_) {
    record_->clear();
    return damaged("object size out of the file", recordPtr_);
  }
  int32_t end = objectStart_ + objectSize_;
  if (objectType_ != vlrRecordObject) {
    seekTo(end);
  } else {
    record_->clear();
    // A record may be shorter than its object: changeRecord writes a shorter one in place and
    // leaves the frames alone. A longer one would run into the trailer.
    const bool whole = record_->read(*file_) && record_->serializedSize() <= objectSize_;
    if (!whole) {
      record_->clear();
      return damaged("record does not fit its object", recordPtr_);
    }
    // Skips the unused tail left by such a change, so the trailer is read from its proper place.
    if (file_->position() != end) seekTo(end);
  }
  uint8_t trailType = 0;
  int32_t trailSize = 0;
  readFrame(*file_, &trailType, &trailSize);
  if (trailType != objectType_ || trailSize != objectSize_) {
    XString text(1024);
    // A type of 0 is shown as a space, since a zero byte could end the message early.
    auto shown = [](uint8_t t) { return t == 0 ? ' ' : static_cast<char>(t); };
    text << "VLR Object read error \n"
         << "ob.type = \"";
    text.appendChar(shown(trailType));
    text << "\"\ncurrObject.type = \"";
    text.appendChar(shown(objectType_));
    text << "\"\nob.size = ";
    text.appendLong(trailSize);
    text << "\ncurrObject.size = ";
    text.appendLong(objectSize_);
    text << "\nrecordPtr = ";
    text.appendFormatted("%x", static_cast<uint32_t>(recordPtr_));
    text << "\nfile = " << name_.c_str();
    record_->clear();
    return noteDamage(text.text());
  }
  return objectType_;
}

int32_t vlrFile::damaged(const char* what, int32_t pos) {
  XString text(1024);
  text << "VlrFile Error -- " << what << " at ";
  text.appendLong(pos);
  text << " in " << name_.c_str();
  return noteDamage(text.text());
}

// Besides reporting, this sets the flag that keeps close() from rewriting the header.
int32_t vlrFile::noteDamage(const char* text) {
  damaged_ = true;
  return reportDamage(text);
}

// The position must lie after the header and leave room for two frames. n serves the message only.
bool vlrFile::checkPointer(int32_t pos, int32_t n, const char* operation) {
  if (pos >= firstRecordPos_ && pos <= file_->getLength() - 10) return true;
  XString text(512);
  text << "VlrFile Error -- bad ptr in " << operation << ".  ptr = ";
  text.appendLong(pos);
  text << " num = ";
  text.appendLong(n);
  text << " file = " << name_.c_str();
  noteDamage(text.text());
  return false;
}

// With an index any record is one lookup away. Without one, record 0 restarts the walk and others
// are reached step by step from the current record, so neighbours are cheap and far jumps are not.
int32_t vlrFile::readRecord(int32_t n) {
  checkAssertion(good_, kSource, __LINE__, "good");
  if (file_ == nullptr || n < 0 || n >= header_.recordCount) {
    clearRecord();
    return -1;
  }
  if (useIndex_) {
    int32_t pos = static_cast<int32_t>(index_.entry(n));
    // Set before the read, so it names the place asked for even when the read fails.
    recordPtr_ = pos;
    return readsAlone_ ? getRecordAlone(n, pos) : getRecord(n, pos);
  }
  if (n == 0) return firstRecord();
  if (n == currentNumber_ && recordPtr_ >= firstRecordPos_) {
    // The same record again (its copy may have been emptied since).
    return getRecord(n, recordPtr_);
  }
  // At most one of the two loops runs: from record 3, a request for 5 takes two steps forward, one
  // for 1 two steps back.
  while (n > currentNumber_)
    if (nextRecord() != 0) return -1;
  while (n < currentNumber_)
    if (previousRecord() != 0) return -1;
  return 0;
}

// Position 0 means the index has no such record: it fails quietly, while other positions outside
// the records are reported as damage. currentNumber_ changes only on success.
int32_t vlrFile::getRecord(int32_t n, int32_t pos) {
  clearRecord();
  if (file_ == nullptr || pos == 0) return -1;
  if (!checkPointer(pos, n, "getRecord")) return -1;
  seekTo(pos);
  if (readObject() != vlrRecordObject) {
    clearRecord();
    return -1;
  }
  currentNumber_ = n;
  return 0;
}

// Gives a pointer to the byte at pos and how many bytes follow it in the window, which may be
// fewer than the caller needs. A miss reloads the window from before bytes ahead: pos 5000 with
// before 1000 starts at 4000. The pointer holds until the next reload.
const uint8_t* vlrFile::aloneBytes(int32_t pos, int32_t before, int32_t* available) {
  File* file = readOnlyFile();
  const int32_t length = file_ ? file_->getLength() : 0;
  *available = 0;
  if (file == nullptr || pos < 0 || pos >= length) return nullptr;
  if (!window_) window_.reset(new (std::nothrow) uint8_t[kAloneWindow]);
  if (!window_) return nullptr;
  if (pos < windowAt_ || pos >= windowAt_ + windowBytes_) {
    const int32_t at = std::max(0, pos - before);
    const int32_t want = std::min(kAloneWindow, length - at);
    // The window is marked empty before the read, so a failed read cannot leave half-replaced
    // bytes that look current.
    windowAt_ = -1;
    windowBytes_ = 0;
    if (file->seek(at) != 0 || file->read(window_.get(), want) != want) return nullptr;
    windowAt_ = at;
    windowBytes_ = want;
  }
  *available = windowAt_ + windowBytes_ - pos;
  return window_.get() + (pos - windowAt_);
}

// Reads a record without moving the buffered stream. Anything irregular, from a bad frame to a
// failed allocation, is handed to getRecord, which reads again in the ordinary way and reports
// damage if there is any.
int32_t vlrFile::getRecordAlone(int32_t n, int32_t pos) {
  const int32_t length = file_ ? file_->getLength() : 0;
  if (pos < firstRecordPos_ || pos > length - 10) return getRecord(n, pos);
  // The word map a record names lies just before it, and the next records
  // of a page after it: read with it.
  int32_t available = 0;
  const uint8_t* object = aloneBytes(pos, kAloneWindow / 4, &available);
  if (object == nullptr || available < 5) return getRecord(n, pos);
  uint8_t type = 0;
  int32_t size = 0;
  decodeFrame(object, &type, &size);
  if (type != vlrRecordObject || size < 0 || size > length - pos - 10 || size > kLongestRecordAlone)
    return getRecord(n, pos);
  std::unique_ptr<uint8_t[]> longer;
  // The window holds only the start of the object, so the whole of it, body plus 10 bytes of
  // frames, is read again into a buffer that lasts until this method returns.
  if (size + 10 > available) {
    File* file = readOnlyFile();
    longer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 10]);
    if (!longer || file->seek(pos) != 0 || file->read(longer.get(), size + 10) != size + 10) return getRecord(n, pos);
    object = longer.get();
  }
  uint8_t trailType = 0;
  int32_t trailSize = 0;
  decodeFrame(object + 5 + size, &trailType, &trailSize);
  clearRecord();
  if (trailType != type || trailSize != size || !record_->parse(object + 5, size)) return getRecord(n, pos);
  // The same state that readObject would have left, so that changeRecord and the walks can go on
  // from here.
  recordPtr_ = pos;
  objectType_ = type;
  objectSize_ = size;
  objectStart_ = pos + 5;
  currentNumber_ = n;
  // The stream moves past the object when it is next used from its place.
  savedPosition_ = pos + 10 + size;
  restorePending_ = true;
  return 0;
}

// No number is known for a bare position, so -1 goes into the message and 0 into currentNumber_.
int32_t vlrFile::getRecordByPtr(int32_t pos) {
  clearRecord();
  if (file_ == nullptr) return -1;
  if (!checkPointer(pos, -1, "getRecordByPtr")) return -1;
  seekTo(pos);
  if (readObject() != vlrRecordObject) {
    clearRecord();
    return -1;
  }
  currentNumber_ = 0;
  return 0;
}

int32_t vlrFile::firstRecord() {
  checkAssertion(good_, kSource, __LINE__, "good");
  if (file_ == nullptr) return -1;
  seekTo(firstRecordPos_);
  clearRecord();
  // nextRecord() counts up from here, so the first record becomes 0.
  currentNumber_ = -1;
  if (header_.recordCount < 1) {
    currentNumber_ = 0;
    return -1;
  }
  return nextRecord();
}

int32_t vlrFile::nextRecord() {
  checkAssertion(good_, kSource, __LINE__, "good");
  if (file_ == nullptr || currentNumber_ + 1 >= header_.recordCount) return -1;
  // The walk goes on from the stream's position, so a move still pending has to be made before
  // position() is looked at.
  settle();
  for (;;) {
    // Each object read moves on by at least its frame, or fails.
    if (file_->position() > file_->getLength() - 10) {
      clearRecord();
      return damaged("record walk past the end", file_->position());
    }
    const int32_t type = readObject();
    if (type < 0) return -1;
    // Named objects lie between the records; they are passed over and do not count.
    if (type == vlrRecordObject) break;
  }
  ++currentNumber_;
  return 0;
}

// Walks back by trailers: the five bytes before an object are the trailer of the one before it.
// With at = 500 and a body of 90, that object starts at 500 - 10 - 90 = 400. It is then read
// forwards, which checks both its frames.
int32_t vlrFile::previousRecord() {
  checkAssertion(good_, kSource, __LINE__, "good");
  if (file_ == nullptr || currentNumber_ < 1) return -1;
  int32_t at = recordPtr_;
  for (;;) {
    if (at - 10 < firstRecordPos_) return damaged("record walk before the first record", at);
    uint8_t type = 0;
    int32_t size = 0;
    seekTo(at - 5);
    readFrame(*file_, &type, &size);
    int32_t start = at - 10 - size;
    if (size < 0 || start < firstRecordPos_) return damaged("object size out of the file", at);
    seekTo(start);
    const int32_t read = readObject();
    if (read < 0) return -1;
    if (read == vlrRecordObject) break;
    // A named object was met; the search goes on from its start.
    at = start;
  }
  --currentNumber_;
  return 0;
}

void vlrFile::writeRecordObject(int32_t pos) {
  // A 100-byte body is stored as size 101 and takes 110 bytes in the file, frames included.
  uint32_t stored = static_cast<uint32_t>(record_->serializedSize() + 1);
  seekTo(pos);
  writeFrame(*file_, vlrRecordObject, stored);
  record_->write(*file_);
  writeFrame(*file_, vlrRecordObject, stored);
}

// The object goes to the end of the file, and the index entry, if there is an index, is pointed at
// it. recordPtr_ is left on the new object, where changeRecord looks for it.
int32_t vlrFile::appendRecord(int32_t n) {
  if (!good_ || file_ == nullptr) return -1;
  int32_t pos = file_->getLength();
  recordPtr_ = pos;
  currentNumber_ = n;
  if (useIndex_) index_.setEntry(n, static_cast<uint32_t>(pos));
  writeRecordObject(pos);
  // With 5 records, storing number 5 gives 6, and storing number 8 gives 9, as the count must
  // cover the highest number.
  header_.recordCount = std::max(header_.recordCount + 1, n + 1);
  return 0;
}

int32_t vlrFile::putRecord(int32_t n) { return n < header_.recordCount ? changeRecord(n) : appendRecord(n); }

int32_t vlrFile::changeRecord(int32_t n) {
  if (!good_ || file_ == nullptr) return -1;
  // Without an index the record changed is the one at recordPtr_, so record n must be the one read
  // last.
  int32_t pos = useIndex_ ? static_cast<int32_t>(index_.entry(n)) : recordPtr_;
  recordPtr_ = pos;
  int32_t body = -1;
  if (pos >= 1 && checkPointer(pos, n, "changeRecord")) {
    uint8_t type = 0;
    int32_t size = 0;
    seekTo(pos);
    readFrame(*file_, &type, &size);
    if (type != vlrRecordObject || size < 0 || size > file_->getLength() - 10 - pos) {
      XString text(512);
      text << "ChangeRecord: ob type is not a vlrRecordObject\n"
           << "   ob.type =   \"";
      text.appendChar(static_cast<char>(type));
      text << "\"\n   ob.size =   ";
      text.appendLong(size);
      text << "\n   recNum =    ";
      text.appendLong(n);
      text << "\n   recordPtr = 0x";
      text.appendFormatted("%x", static_cast<uint32_t>(pos));
      // Written over, a damaged object would take its neighbours with it.
      return noteDamage(text.text());
    }
    body = size;  // the stored size less the extra unit
  } else if (pos >= 1) {
    return -1;
  }
  // With an old body of 100 bytes, a record of 80 is written in place and one of 120 is appended.
  // body is -1 when there is no old object, which leads to the append too.
  if (body < record_->serializedSize()) {
    // A longer record (or no usable old one) goes to the end; the old object
    // stays as dead space.
    debugLog("changeRecord: Appending new record to file");
    // appendRecord raises the count, but here a record is replaced, not added, so the old count is
    // put back.
    int32_t count = header_.recordCount;
    const int32_t appended = appendRecord(n);
    header_.recordCount = count;
    if (appended != 0) return -1;
  } else {
    // Only the body is written, after the 5-byte frame. Both frames keep the old size, so the
    // object still spans the same bytes and walks in either direction pass it correctly.
    seekTo(pos + 5);
    record_->write(*file_);
    currentNumber_ = n;
  }
  seekTo(recordPtr_);
  return 0;
}

// Reading record n leaves the stream, once settled, just after its trailer; that position becomes
// the file's length. Objects stored after it, named ones included, go as well.
void vlrFile::truncateAfter(int32_t n) {
  if (file_ == nullptr) return;
  readRecord(n);
  settle();
  file_->setLength(file_->position());
  header_.recordCount = n + 1;
  if (useIndex_) index_.truncateAfter(n);
}

// Starts an object at the end of the file and gives the stream, on which the caller writes
// bodyLength bytes before calling endObject(). The size also counts the name and its length byte:
// a 5-byte name and a 20-byte body give 26, or 36 bytes with both frames.
IOBuffer* vlrFile::beginObject(const char* name, int32_t bodyLength, int32_t* pos) {
  if (file_ == nullptr) return nullptr;
  // Names are cut at 127 bytes because openObject takes only the low seven bits of the length
  // byte.
  int32_t nameLength = name ? std::min<int32_t>(static_cast<int32_t>(std::strlen(name)), 127) : 0;
  int32_t at = file_->getLength();
  seekTo(at);
  if (pos) *pos = at;
  objectType_ = vlrNamedObject;
  objectSize_ = 1 + nameLength + bodyLength;
  writeFrame(*file_, vlrNamedObject, static_cast<uint32_t>(objectSize_));
  objectStart_ = at + 5;
  uint8_t n = static_cast<uint8_t>(nameLength);
  file_->write(&n, 1);
  if (nameLength) file_->write(name, nameLength);
  return file_;
}

void vlrFile::endObject() {
  if (file_ == nullptr) return;
  settle();
  int32_t written = file_->position() - objectStart_;
  checkAssertion(written == objectSize_, kSource, __LINE__, "recordFile->tell() - currObjectStart == currObject.size");
  static const uint8_t zeros[256] = {};
  // A body written too short is filled up with zeros, so the trailer goes where the size in the
  // front frame says it is.
  while (written < objectSize_) {
    int32_t n = std::min<int32_t>(objectSize_ - written, sizeof zeros);
    file_->write(zeros, n);
    written += n;
  }
  seekTo(objectStart_ + objectSize_);
  writeFrame(*file_, vlrNamedObject, static_cast<uint32_t>(objectSize_));
}

// Gives a stream standing on the caller's bytes, just after the name, or null when no named object
// starts at pos. The old position is noted first, so that restorePosition() can bring the record
// walk back to it.
IOBuffer* vlrFile::openObject(int32_t pos, XString& name) {
  name.clear();
  if (file_ == nullptr || pos < 0 || pos > file_->getLength()) return nullptr;
  // A restore still pending: the stream already belongs at savedPosition_.
  if (!restorePending_) savedPosition_ = file_->position();
  // Null only means that reading alone did not work out; the ordinary path below then tries the
  // same object.
  if (readsAlone_)
    if (IOBuffer* held = openObjectAlone(pos, name)) return held;
  seekTo(pos);
  // Frame and name in the buffered block: taken from it in place.
  if (file_->remaining() >= 6) {
    // Byte 5, after the frame, is the name's length, and the name starts at byte 6.
    const uint8_t* p = file_->peek();
    const int32_t length = p[5] & 0x7F;
    if (p[0] == vlrNamedObject && file_->remaining() >= 6 + length) {
      name.appendBytes(p + 6, length);
      objectType_ = vlrNamedObject;
      objectSize_ = static_cast<int32_t>(lx::getU32(p + 1));
      objectStart_ = pos + 5;
      file_->advance(6 + length);
      return file_;
    }
  }
  uint8_t type = 0;
  int32_t size = 0;
  readFrame(*file_, &type, &size);
  if (type != vlrNamedObject) return nullptr;
  uint8_t n = 0;
  file_->read(&n, 1);
  int32_t length = n & 0x7F;
  char text[128] = {};
  if (length) file_->read(text, length);
  name.appendBytes(text, length);
  objectType_ = type;
  objectSize_ = size;
  objectStart_ = pos + 5;
  return file_;
}

void vlrFile::setReadsAlone(bool on) {
  readsAlone_ = on;
  // What the window holds may have changed by the next time.
  windowAt_ = -1;
  windowBytes_ = 0;
}

// Copies the caller's bytes into held_ and leaves the buffered stream where it is. The stream
// returned is the same one each time, so opening the next object this way replaces its contents.
IOBuffer* vlrFile::openObjectAlone(int32_t pos, XString& name) {
  const int32_t length = file_->getLength();
  int32_t available = 0;
  const uint8_t* head = aloneBytes(pos, 0, &available);
  if (head == nullptr || available < 6 || head[0] != vlrNamedObject) return nullptr;
  const int32_t size = static_cast<int32_t>(lx::getU32(head + 1));
  const int32_t nameLength = head[5] & 0x7F;
  // A size of 26 with a 5-byte name leaves 20 bytes. A negative result means the frame and the
  // name length contradict each other.
  const int32_t bytes = size - 1 - nameLength;  // the caller's
  if (bytes < 0 || size > length - pos - 5 || bytes > kLongestObjectAlone || 6 + nameLength > available)
    return nullptr;
  if (!held_) held_.reset(new (std::nothrow) HeldBytes());
  auto* held = static_cast<HeldBytes*>(held_.get());
  if (held == nullptr) return nullptr;
  uint8_t* room = held->room(bytes);
  if (room == nullptr && bytes > 0) return nullptr;
  // What the window already has is copied; with 50 bytes wanted and 30 there, the second read
  // fetches only the other 20.
  const int32_t there = std::min(bytes, available - 6 - nameLength);
  if (there > 0) std::memcpy(room, head + 6 + nameLength, static_cast<size_t>(there));
  File* file = readOnlyFile();
  if (bytes > there &&
      (file->seek(pos + 6 + nameLength + there) != 0 || file->read(room + there, bytes - there) != bytes - there))
    return nullptr;
  // Set only after everything has succeeded, since the ordinary path appends to the same name and
  // needs it empty.
  name.appendBytes(head + 6, nameLength);
  objectType_ = vlrNamedObject;
  objectSize_ = size;
  objectStart_ = pos + 5;
  held->hold(bytes);
  return held;
}

// Only marks the move as due. The stream itself goes back later, so several objects opened in a
// row cost no seeks back in between.
void vlrFile::restorePosition() {
  if (file_) restorePending_ = true;
}

// ---- typed field accessors -------------------------------------------------

void vlrFile::setLong(int32_t i, int32_t v) {
  uint8_t b[4];
  lx::putI32(b, v);
  record_->setField(i, b, 4);
}

void vlrFile::setShort(int32_t i, int16_t v) {
  uint8_t b[2];
  lx::putI16(b, v);
  record_->setField(i, b, 2);
}

// Stored without a closing zero; the field's length marks the end. A null text leaves the field as
// it was.
void vlrFile::setText(int32_t i, const char* text) {
  if (text) record_->setField(i, text, static_cast<int32_t>(std::strlen(text)));
}

void vlrFile::setStringList(int32_t i, const StringList& list) { record_->setField(i, list.text(), list.bytesUsed()); }

// The top bit marks a packed key, which is how getDate tells this form from a DOS date and time.
void vlrFile::setDate(int32_t i, const DateTime& dt) {
  // An empty date is stored as 0, "no date", so that it reads back empty.
  setLong(i, dt.isEmpty() ? 0 : static_cast<int32_t>(dt.toPackedKey() | 0x80000000u));
}

void vlrFile::setTimeUtc(int32_t i, const DateTime& dt) {
  // Works on a copy, so the caller's date keeps its zone.
  DateTime utc(dt);
  utc.convertZone(0, 0);
  uint8_t b[8];
  utc.toDateRecord(b);
  record_->setField(i, b, 8);
}

// A missing field zeroes the whole buffer, but one shorter than size leaves the rest untouched,
// which is why the numeric getters clear theirs first. The result is the number of bytes copied.
int32_t vlrFile::getField(int32_t i, void* buffer, int32_t size, int32_t* n) const {
  int32_t length = record_->fieldLength(i);
  int32_t copied = 0;
  if (length <= 0 || size <= 0) {
    if (size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
  } else {
    copied = std::min(length, size);
    std::memcpy(buffer, record_->field(i), static_cast<size_t>(copied));
  }
  if (n) *n = copied;
  return copied;
}

// Shorter fields are widened with zeros: the two bytes 0x34 0x12 read as 0x1234 = 4660.
int32_t vlrFile::getShortLong(int32_t i) const {
  uint8_t b[4] = {};
  getField(i, b, 4, nullptr);
  return lx::getI32(b);
}

int16_t vlrFile::getShort(int32_t i) const {
  uint8_t b[2] = {};
  getField(i, b, 2, nullptr);
  return lx::getI16(b);
}

uint8_t vlrFile::getByte(int32_t i) const {
  uint8_t b = 0;
  getField(i, &b, 1, nullptr);
  return b;
}

void vlrFile::getText(int32_t i, XString& out) const {
  out.clear();
  // Text is cut to what out can hold, less one byte.
  int32_t n = std::min(record_->fieldLength(i), out.capacity() - 1);
  if (n > 0) out.appendBytes(record_->field(i), n);
}

void vlrFile::getStringList(int32_t i, StringList& list) const {
  list.clear();
  int32_t n = record_->fieldLength(i);
  // A field of fewer than 3 bytes gives an empty list.
  if (n >= 3) list.setText(reinterpret_cast<const char*>(record_->field(i)), n);
}

void vlrFile::getDate(int32_t i, DateTime& dt) const {
  uint32_t v = static_cast<uint32_t>(getLong(i));
  dt.clear();
  // A stored 0, or an absent field, leaves the date cleared, without a zone.
  if (v == 0) return;
  if (v & 0x80000000u)
    dt.setFromPackedKey(v & 0x7FFFFFFFu);
  else
    dt.setFromDosDateTime(v);
  // The field holds no zone, so the zone and daylight values now in force are filled in.
  dt.zone = static_cast<int16_t>(DateTime::zoneMinutes());
  dt.daylight = static_cast<int16_t>(DateTime::daylightAdjustment());
}

void vlrFile::getTimeUtc(int32_t i, DateTime& dt) const {
  uint8_t b[8] = {};
  int32_t n = 0;
  getField(i, b, 8, &n);
  // A field cut short would give a half-filled date, so anything under 8 bytes is taken as all
  // zeros.
  if (n < 8) std::memset(b, 0, sizeof b);
  dt.setFromDateRecord(b);
}
