// lxhInputSource: a document that is not read from a file by name (no size
// word). Pointers are native, so the 74-byte record grows by 4 bytes for
// each of its eight pointers:
//
//   name          text
//   path          text: the document's file on disk when it is one, else null
//   size          u32
//   modified      FileDate
//   created       FileDate
//   data          the callbacks' first argument
//   seek          (data, position) -> result
//   read          (data, buffer, count) -> bytes read, or -1
//   release       (data)
//   displayName   text, or null
//   openByName    (data, name, lxhInputSource* to fill) -> 0 or -1
//   flags         u32: kCompoundStream
//   reserved      20 bytes
//
// lxhInputSourceReader reads through such a record from its own position.
#pragma once

#include <cstdint>

#include "API/file_date.h"

struct FileInfo;

#pragma pack(push, 1)
struct lxhInputSource {
  static constexpr uint32_t kCompoundStream = 1;  // flags: a stream of a compound file

  using SeekFn = int32_t (*)(void* data, int32_t position);
  using ReadFn = int32_t (*)(void* data, void* buffer, int32_t count);
  using ReleaseFn = void (*)(void* data);
  using OpenByNameFn = int32_t (*)(void* data, const char* name, lxhInputSource* out);

  const char* name;
  const char* path;
  uint32_t size;
  FileDate modified;
  FileDate created;
  void* data;
  SeekFn seek;
  ReadFn read;
  ReleaseFn release;
  const char* displayName;
  OpenByNameFn openByName;
  uint32_t flags;
  uint8_t reserved[20];

  lxhInputSource() { clear(); }
  void clear();                           // the whole record 0
  void copy(const lxhInputSource& other);  // the whole record
};
#pragma pack(pop)

static_assert(sizeof(lxhInputSource) == 74 + 8 * 4, "lxhInputSource: 74 with eight 8-byte pointers");

class lxhInputSourceReader {
 public:
  lxhInputSourceReader();                                  // record cleared
  explicit lxhInputSourceReader(const lxhInputSource& source);  // copied, position 0
  virtual ~lxhInputSourceReader();                         // frees nothing of the source
  // Copies the record; position 0.
  virtual void setSource(const lxhInputSource& source);
  // Name, display name (else the name), size and both dates; the title is
  // emptied, the type fields are left as they are.
  virtual void getFileInfo(FileInfo& info);

  // Stores the position and calls the seek callback; -1 without one. A
  // position past the callback's 32 bits goes straight to the engine's own
  // source; a caller's source cannot be told it (-1), and is read no further.
  int32_t seek(int64_t position);
  // At most size - position bytes through the read callback; 0 when nothing
  // is left (the callback is then not called). The position does not move.
  int32_t read(void* buffer, int32_t count);
  int64_t tell() const { return position_; }
  const lxhInputSource& getSource() const { return source_; }
  // The document's whole size: the record's, or the engine's own source's
  // where the record's 32 bits cannot hold it.
  int64_t size() const;
  // How much of the document can be read: all of it from the engine's own
  // source, no more than 2 GiB - 1 from a caller's (its seek takes 32 bits).
  int64_t reach() const;

 private:
  lxhInputSource source_;
  int64_t position_ = 0;
  bool unreachable_ = false;  // the position could not be told to the source
};
