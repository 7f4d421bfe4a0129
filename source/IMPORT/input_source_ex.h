// InputSourceEx: the engine's own document source, over a file on disk or
// over a text held in memory. It publishes an lxhInputSource whose callback
// data is the object itself; the object must outlive every copy of that
// record. Container items extracted by the engine derive from it.
#pragma once

#include <cstdint>
#include <memory>

#include "IMPORT/lxh_input_source_reader.h"
#include "IO/file.h"
#include "OBJECTS/xstring.h"

class InputSourceEx : public lxhInputSourceReader {
 public:
  static constexpr uint32_t kTag = 0x05252525;

  InputSourceEx();
  ~InputSourceEx() override;
  InputSourceEx(const InputSourceEx&) = delete;
  InputSourceEx& operator=(const InputSourceEx&) = delete;

  // Opens the file for reading (others may read and write). -1 with the
  // system's error text in errorText() when it cannot be opened.
  int open(const char* fileName);
  // As open, for a regular file the engine made itself in its private
  // folder (an extracted item): no kind test, no share locks. With fd (a
  // read handle the engine opened on it) the source takes that handle over
  // instead of opening the name again.
  int openOwnFile(const char* fileName, int fd = -1);
  // A memory text of size bytes (plus a zero byte) that the source reads
  // from; returns it for filling. Null, and size 0, when it cannot be had.
  char* setMemoryText(uint32_t size);
  // Copies a whole document into memory with its name, display name and
  // modified date, reading until its declared size is had. -1 when the
  // memory cannot be had, or the source delivers less than it declared.
  int loadFromSource(lxhInputSource* source);
  virtual void close();

  bool isOpen() { return open_ != 0 && (memory_ != nullptr || file_.isOpen()); }
  // The document's whole size; the record's 32-bit size is held at 4 GiB - 1.
  int64_t size() const { return size_; }
  // Where the next read starts, past 2 GiB too (the record's seek callback
  // takes 32 bits). 0.
  int seekTo(int64_t position) {
    position_ = position;
    return 0;
  }
  bool isFileBacked() const { return open_ != 0 && memory_ == nullptr; }
  int suspendFile() { return file_.suspend(); }
  int resumeFile() { return file_.resume(); }

  // The published record (the one whose callbacks reach this object).
  lxhInputSource* record() { return &record_; }
  const XString& errorText() const { return error_; }
  char* memoryText() { return memory_; }
  File& file() { return file_; }
  void setContainerItemMark(uint8_t on) { containerItem_ = on; }
  uint8_t containerItemMark() const { return containerItem_; }
  void setName(const char* name);
  void setDisplayName(const char* name);

  // The live InputSourceEx whose record this is, or null.
  static InputSourceEx* fromSource(const lxhInputSource* source);
  // The live InputSourceEx that is a record's callback data, or null.
  static InputSourceEx* fromData(const void* data);

 private:
  static int32_t seekThunk(void* data, int32_t position);
  static int32_t readThunk(void* data, void* buffer, int32_t count);
  void publish();  // points the record's callbacks at this object
  int openFile(const char* fileName, bool own, int fd);
  // count bytes of the file at the position, as File::read gives them.
  int32_t readFile(void* buffer, int32_t count);

  uint32_t tag_ = kTag;
  lxhInputSource record_;      // what callers read through
  int64_t position_ = 0;       // set by the seek callback or seekTo
  int64_t size_ = 0;           // the document's whole size
  XString error_;              // why open failed
  File file_;                  // the document's file, when file-backed
  char* memory_ = nullptr;     // the memory text, owned
  uint8_t containerItem_ = 0;  // set for extracted container items
  uint8_t open_ = 0;           // open over a file or a memory text
  XString name_;               // behind record_.name
  XString displayName_;        // behind record_.displayName
  XString path_;               // behind record_.path while file-backed
  // File-backed reads come from a window read ahead in one system call.
  static constexpr int32_t kAheadBytes = 65536;
  std::unique_ptr<char[]> ahead_;  // the window, made at the first read
  int64_t aheadStart_ = 0;         // file position of its first byte
  int32_t aheadLength_ = -1;       // bytes it holds; -1: none
};
