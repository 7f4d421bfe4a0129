// The engine's variable-length record file, and its optional record index.
//
// Data file (little-endian), header at offset 0, 1078 + 32 x fields bytes:
//
//    0   10  signature: 0xFF "KWZ-VLRD" 0x00
//   10   32  title, zero-terminated (31 characters), zero-padded
//   42    2  u16 reserved (kept as read)
//   44    4  i32 record count
//   48    4  u32 reserved (kept as read)
//   52    2  i16 field count, 0..128
//   54  32xF field descriptors: u8 type letter (upper case), 3 zero bytes,
//            28 bytes of name, zero-terminated (27 characters)
//   54+32xF 1024  user area, owned by the subclass or caller
//
// Then objects back to back to the end of the file, each framed alike:
//
//   +------+----------+---------------+------+----------+
//   | type | u32 size | body          | type | u32 size |
//   +------+----------+---------------+------+----------+
//
//   'R'  a serialised record (vlr_record.h); the stored size is the body
//        length + 1. The body may be longer than its record (after an
//        in-place replacement by a shorter record); the rest is ignored.
//   'O'  a named object: u8 name length n (0..127), n name bytes, then the
//        caller's bytes; the stored size is the body length.
//   any other type is stepped over.
//
// Record index (the data file's name with "I" before the first dot of its
// last component, or "I." appended when it has none: INDEX_D.IX gives
// INDEX_DI.IX):
//
//    0   10  signature: 0xFF "KWZ-VLRI" 0x00
//   10  246  reserved, zero
//  256+4n 4  u32 position of record n's object in the data file (0 = none)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IO/io_file.h"
#include "IO/vlr_record.h"
#include "OBJECTS/le_coding.h"

class DateTime;
class StringList;
class XString;

constexpr int32_t vlrUserAreaSize = 1024;
constexpr int32_t vlrFixedHeaderSize = 54;      // signature to field count
constexpr int32_t vlrFieldDescriptorSize = 32;  // one field descriptor

// Bytes of a data file's header: where its first object begins.
constexpr int32_t vlrHeaderSize(int32_t fieldCount) {
  return vlrFixedHeaderSize + vlrFieldDescriptorSize * fieldCount + vlrUserAreaSize;
}
static_assert(vlrHeaderSize(0) == 1078, "1078 + 32 x fields bytes");
constexpr uint8_t vlrRecordObject = 'R';
constexpr uint8_t vlrNamedObject = 'O';

// A field descriptor of the header.
struct vlrFieldDescriptor {
  char type = 0;       // the type letter, upper case
  char name[28] = {};  // zero-terminated
};

// The header of a data file as held in memory while the file is open.
struct vlrHeader {
  char title[32] = {};                      // zero-terminated, 31 characters
  uint16_t reserved16 = 0;                  // kept as read
  int32_t recordCount = 0;                  // records
  uint32_t reserved32 = 0;                  // kept as read
  int16_t fieldCount = 0;                   // descriptors in use
  uint8_t userArea[vlrUserAreaSize] = {};   // owned by the subclass or caller
  vlrFieldDescriptor fields[vlrMaxFields];  // in field-number order
};

// The record index file of a data file.
class vlrRecordIndex {
 public:
  // A page of entries at a time: a search looks up many records, in runs.
  static constexpr int32_t kBufferSize = 4096;
  static constexpr int32_t kFirstEntry = 256;  // offset of entry 0

  vlrRecordIndex() = default;
  vlrRecordIndex(const vlrRecordIndex&) = delete;
  vlrRecordIndex& operator=(const vlrRecordIndex&) = delete;

  // Opens with the data file's mode. A wrong signature is accepted only
  // with the write or create bit (a new index). 0 or -1.
  int32_t open(const char* name, uint32_t mode);
  // With the write bit: the signature is written. Then closed.
  void close();
  uint32_t entry(int32_t n);
  void setEntry(int32_t n, uint32_t position);
  // Cuts the file just after entry n.
  void truncateAfter(int32_t n);
  int32_t length() { return file_.getLength(); }
  bool isOpen() const { return mode_ != 0; }
  File* file() const { return mode_ != 0 ? file_.file() : nullptr; }

  // The index file name of a data file.
  static std::string nameFor(const char* dataFile);

 private:
  IOFile file_{kBufferSize};  // the index file
  uint32_t mode_ = 0;         // open mode, 0 = closed
  uint8_t header_[256] = {};  // copy of the header
};

class vlrFile {
 public:
  // The own file's buffer: records are read in runs (a search visits many
  // documents in id order), so one block serves many of them.
  static constexpr int32_t kBufferSize = 16384;

  vlrFile();
  virtual ~vlrFile();  // closes
  vlrFile(const vlrFile&) = delete;
  vlrFile& operator=(const vlrFile&) = delete;

  // openFile without the record index.
  virtual int32_t open(const char* name, uint32_t mode) { return openFile(name, mode, false); }
  // Uses a caller's open buffer (not owned; closed by close). No record
  // index. 0 or -1.
  virtual int32_t attach(IOBuffer* buffer);
  // Writes back what the mode allows (the record index; with the write bit
  // the header, unless damage was met) and closes.
  virtual void close();
  // The Files of the own data file and of the record index, null where none.
  File* dataFile() const { return ownsFile_ && file_ != nullptr ? ownFile_->file() : nullptr; }
  File* recordIndexFile() const { return index_.file(); }

  // Opens a record file. An empty file opened with write and create becomes
  // a fresh file; a non-empty file whose signature is wrong is refused (-1)
  // whatever the mode, so that a damaged file is never reset.
  int32_t openFile(const char* name, uint32_t mode, bool withIndex);

  // Header.
  void defineFields(const uint8_t* descriptors);  // 32-byte descriptors up to a type byte 0
  int32_t addField(const char* name, char type);  // its number; -1 once the file has records
  int32_t findField(const char* name) const;
  void setTitle(const char* text);
  const char* title() const { return header_.title; }
  const vlrHeader& getHeader() const { return header_; }
  void setUserData(const void* bytes, int32_t n);
  void getUserData(void* buffer, int32_t n) const;
  int32_t getRecordCount() const { return header_.recordCount; }
  int32_t fieldCount() const { return header_.fieldCount; }
  const vlrFieldDescriptor& fieldDescriptor(int32_t i) const { return header_.fields[i]; }
  char fieldType(int32_t i) const { return (i >= 0 && i < header_.fieldCount) ? header_.fields[i].type : 0; }
  uint16_t reserved16() const { return header_.reserved16; }
  uint32_t reserved32() const { return header_.reserved32; }
  int32_t firstRecordPos() const { return firstRecordPos_; }

  // The current record. Reading answers 0 with the record read, or -1 with
  // it emptied: no such record, or an object that is not whole in the file
  // (a frame or size past its end, a record longer than its object, a
  // trailer that differs from the head), which is reported as damage.
  void clearRecord();
  void clear();  // clearRecord and a header reset
  int32_t readRecord(int32_t n);
  int32_t getRecord(int32_t n, int32_t pos);  // pos 0: no record n
  // On: a record read by number through the record index of a file open
  // for reading only, and a named object opened there, is read alone, its
  // object and nothing around it, instead of the stream's block: for a few
  // records far apart (a page of results). Off again at close.
  void setReadsAlone(bool on);
  int32_t getRecordByPtr(int32_t pos);
  int32_t firstRecord();
  int32_t nextRecord();
  int32_t previousRecord();
  // Writes the current record at the end as record n; the count becomes
  // large enough for record n to be read back. 0 or -1.
  int32_t appendRecord(int32_t n);
  int32_t putRecord(int32_t n);  // n < count: changeRecord, else appendRecord
  // Writes over record n's object when the record fits it, else appends;
  // -1 (nothing written) when the old object is damaged.
  int32_t changeRecord(int32_t n);
  void truncateAfter(int32_t n);
  int32_t currentRecordNumber() const { return currentNumber_; }
  int32_t recordPtr() const { return recordPtr_; }
  vlrRecord& record() { return *record_; }

  // Named objects. beginObject returns the buffer positioned for exactly
  // bodyLength bytes of the caller; endObject frames them.
  IOBuffer* beginObject(const char* name, int32_t bodyLength, int32_t* pos);
  void endObject();
  // The buffer positioned at the caller's bytes of the 'O' object at pos,
  // its name in `name`; null for anything else. restorePosition goes back;
  // the move is made when the file is next used from its position, so that
  // a record read by number afterwards does not load the old block again.
  IOBuffer* openObject(int32_t pos, XString& name);
  void restorePosition();
  // Body length (caller's bytes included) of the object last opened.
  int32_t objectSize() const { return objectSize_; }

  // Field accessors on the current record.
  int32_t setField(int32_t i, const void* bytes, int32_t n) { return record_->setField(i, bytes, n); }
  void setLong(int32_t i, int32_t v);
  void setShort(int32_t i, int16_t v);
  void setText(int32_t i, const char* text);
  void setStringList(int32_t i, const StringList& list);
  void setDate(int32_t i, const DateTime& dt);
  void setTimeUtc(int32_t i, const DateTime& dt);
  // Copies min(length, size) bytes; a missing field zero-fills the buffer.
  int32_t getField(int32_t i, void* buffer, int32_t size, int32_t* n) const;
  // Inline: read for many fields of every record a search finds.
  int32_t getLong(int32_t i) const {
    if (record_->fieldLength(i) >= 4) return lx::getI32(record_->field(i));
    return getShortLong(i);
  }
  int16_t getShort(int32_t i) const;
  uint8_t getByte(int32_t i) const;
  void getText(int32_t i, XString& out) const;
  void getStringList(int32_t i, StringList& list) const;
  void getDate(int32_t i, DateTime& dt) const;
  void getTimeUtc(int32_t i, DateTime& dt) const;

  // Text forms (vlr_file_text.cc).
  void getFieldText(int32_t i, XString& out) const;
  void exportText(const char* fileName);
  void importText(const char* fileName);

  bool isOpen() const { return mode_ != 0; }
  uint32_t mode() const { return mode_; }
  const std::string& name() const { return name_; }
  IOBuffer* buffer() {
    settle();
    return file_;
  }
  bool good() const { return good_; }
  // Damage was met in the file since it was opened.
  bool isDamaged() const { return damaged_; }

 private:
  int32_t readHeader();                   // 0 when the signature matched
  int32_t getShortLong(int32_t i) const;  // getLong of a field shorter than 4 bytes
  void rewindWalk();
  void writeHeader();
  void resetHeader();
  // Reads the object at the stream's position; its type, or -1 (damage
  // reported) when it is not whole in the file.
  int32_t readObject();
  // Record n's object at pos read alone (setReadsAlone); what is not a
  // whole record there goes the stream's way, which reports it.
  int32_t getRecordAlone(int32_t n, int32_t pos);
  // The same for openObject: a stream over the caller's bytes alone, or
  // null for the stream's way.
  IOBuffer* openObjectAlone(int32_t pos, XString& name);
  // The data file's bytes from pos, from the window of the last read alone
  // when pos lies in it, else read into the window from before bytes
  // before pos on; *available of them there. Null when none could be read.
  const uint8_t* aloneBytes(int32_t pos, int32_t before, int32_t* available);
  static constexpr int32_t kAloneWindow = 4096;
  // The file's own data file when it is open for reading only, else null.
  File* readOnlyFile() const { return (mode_ & kOpenWrite) == 0 ? dataFile() : nullptr; }
  // Reports damage (what, at pos; or the whole text) in this file and
  // marks it damaged; -1.
  int32_t damaged(const char* what, int32_t pos);
  int32_t noteDamage(const char* text);
  // A record position inside the objects of the file; else reported.
  bool checkPointer(int32_t pos, int32_t n, const char* operation);
  void writeRecordObject(int32_t pos);
  // Every move of the stream goes through seekTo; what reads or writes at
  // the stream's position settles a pending restorePosition first.
  void seekTo(int32_t pos) {
    restorePending_ = false;
    file_->seek(pos);
  }
  void settle() {
    if (restorePending_) seekTo(savedPosition_);
  }

  std::string name_;                   // data file name
  std::string indexName_;              // record index name
  uint32_t mode_ = 0;                  // open mode, 0 = not open
  uint8_t objectType_ = 0;             // current object's type
  int32_t objectSize_ = 0;             // its size (an 'R' less its extra unit)
  int32_t objectStart_ = 0;            // its body start
  vlrHeader header_;                   // the header while open
  std::unique_ptr<vlrRecord> record_;  // the current record
  IOBuffer* file_ = nullptr;           // the data file's buffer
  bool ownsFile_ = false;              // file_ is ownFile_
  std::unique_ptr<IOFile> ownFile_;    // the own file
  vlrRecordIndex index_;               // the record index
  int32_t currentNumber_ = -1;         // current record number, -1 before the first
  int32_t recordPtr_ = 0;              // start of the last object read
  bool useIndex_ = false;              // the record index is in use
  bool readsAlone_ = false;            // see setReadsAlone
  std::unique_ptr<IOBuffer> held_;     // the object last opened alone
  std::unique_ptr<uint8_t[]> window_;  // bytes of the last read alone (kAloneWindow)
  int32_t windowAt_ = -1;              // their position, -1 none
  int32_t windowBytes_ = 0;            // how many
  bool good_ = false;                  // everything could be allocated
  bool damaged_ = false;               // damage met since the open
  int32_t savedPosition_ = 0;          // for restorePosition
  bool restorePending_ = false;        // the stream belongs at savedPosition_
  int32_t firstRecordPos_ = 0;         // offset just after the header
};
