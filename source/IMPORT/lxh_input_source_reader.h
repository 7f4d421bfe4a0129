// lxhInputSourceReader reads through an lxhInputSource record from its own
// position.
#pragma once

#include <cstdint>

#include "API/lxh_input_source.h"

struct FileInfo;

class lxhInputSourceReader {
 public:
  lxhInputSourceReader();                                       // record cleared
  explicit lxhInputSourceReader(const lxhInputSource& source);  // copied, position 0
  virtual ~lxhInputSourceReader();                              // frees nothing of the source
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
