#include "IMPORT/input_source_ex.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "IO/open_mode.h"
#include "OBJECTS/live_set.h"
#include "OBJECTS/system_info.h"

namespace {

// Live objects, so that a record with foreign callback data is refused
// without reading it.
lx::LiveSet& live() {
  static lx::LiveSet* s = new lx::LiveSet();
  return *s;
}

// The callbacks run for every block an importer reads: the object a thread
// last found live is taken again without the set while no source has been
// destroyed since.
std::atomic<uint32_t> sDestroyed{0};  // sources destroyed so far
struct LastLive {
  const void* object = nullptr;
  uint32_t destroyed = 0;  // sDestroyed when it was found
};
thread_local LastLive tLastLive;

}  // namespace

InputSourceEx::InputSourceEx() {
  publish();
  live().add(this);
}

InputSourceEx::~InputSourceEx() {
  sDestroyed.fetch_add(1, std::memory_order_acq_rel);
  live().remove(this);
  InputSourceEx::close();
  tag_ = 0;
}

void InputSourceEx::publish() {
  record_.data = this;
  record_.seek = &InputSourceEx::seekThunk;
  record_.read = &InputSourceEx::readThunk;
  record_.name = name_.text();
  record_.displayName = displayName_.isEmpty() ? nullptr : displayName_.text();
  record_.path = (open_ && !memory_ && !path_.isEmpty()) ? path_.text() : nullptr;
  setSource(record_);
}

void InputSourceEx::setName(const char* name) {
  name_ = name ? name : "";
  publish();
}

void InputSourceEx::setDisplayName(const char* name) {
  displayName_ = name ? name : "";
  publish();
}

int InputSourceEx::open(const char* fileName) { return openFile(fileName, false, -1); }

int InputSourceEx::openOwnFile(const char* fileName, int fd) { return openFile(fileName, true, fd); }

int InputSourceEx::openFile(const char* fileName, bool own, int fd) {
  close();
  aheadLength_ = -1;
  error_.clear();
  // A pipe, socket or device is no document: opening one could wait for
  // ever for a writer.
  struct stat st {};
  if (!own && fileName && ::stat(fileName, &st) == 0 &&
      (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
    error_ = "Not a regular file";
    return -1;
  }
  const uint32_t mode = kOpenRead | kOpenShareWrite | kOpenShareRead | (own ? kOpenPrivate : 0);
  if ((own && fd >= 0 ? file_.adopt(fd, fileName, mode) : file_.open(fileName, mode)) != 0) {
    systemErrorText(error_, file_.lastError());
    return -1;
  }
  size_ = file_.getSize();
  record_.size = size_ > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size_);
  file_.getDateTime().toFileDate(&record_.modified);
  file_.getCreated().toFileDate(&record_.created);
  name_ = file_.getName();
  path_ = file_.getName();
  open_ = 1;
  position_ = 0;
  publish();
  return 0;
}

char* InputSourceEx::setMemoryText(uint32_t size) {
  delete[] memory_;
  memory_ = new (std::nothrow) char[static_cast<size_t>(size) + 1];
  if (memory_) {
    std::memset(memory_, 0, static_cast<size_t>(size) + 1);
    record_.size = size;
  } else {
    record_.size = 0;
  }
  size_ = record_.size;
  open_ = 1;
  position_ = 0;
  publish();
  return memory_;
}

int InputSourceEx::loadFromSource(lxhInputSource* source) {
  if (!source) return -1;
  // The size is the provider's word: one that the read call cannot count
  // (a signed 32-bit number) or that it does not deliver is refused, so
  // that no buffer is ever made smaller than what is read into it.
  const uint32_t size = source->size;
  if (size >= static_cast<uint32_t>(INT32_MAX)) return -1;
  char* text = setMemoryText(size + 1);
  if (!text) return -1;
  uint32_t got = 0;
  if (source->seek) source->seek(source->data, 0);
  while (source->read && got < size) {
    const int32_t r = source->read(source->data, text + got, static_cast<int32_t>(size - got));
    if (r <= 0) break;
    got += static_cast<uint32_t>(r) < size - got ? static_cast<uint32_t>(r) : size - got;
  }
  if (got < size) {
    close();
    return -1;
  }
  text[size] = 0;
  record_.size = size;
  size_ = size;
  name_ = source->name ? source->name : "";
  displayName_ = source->displayName ? source->displayName : "";
  record_.modified.copy(source->modified);
  publish();
  return 0;
}

void InputSourceEx::close() {
  aheadLength_ = -1;
  if (!open_) return;
  delete[] memory_;
  memory_ = nullptr;
  if (file_.isOpen()) file_.close();
  open_ = 0;
  path_.clear();
  publish();
}

InputSourceEx* InputSourceEx::fromSource(const lxhInputSource* source) {
  if (!source) return nullptr;
  return fromData(source->data);  // a copy: the record is packed
}

InputSourceEx* InputSourceEx::fromData(const void* data) {
  if (!data) return nullptr;
  // Read before the look-up: a source destroyed meanwhile makes the next
  // call look again.
  const uint32_t destroyed = sDestroyed.load(std::memory_order_acquire);
  if (tLastLive.object != data || tLastLive.destroyed != destroyed) {
    if (!live().contains(data)) return nullptr;
    tLastLive.object = data;
    tLastLive.destroyed = destroyed;
  }
  auto* s = static_cast<InputSourceEx*>(const_cast<void*>(data));
  return s->tag_ == kTag ? s : nullptr;
}

int32_t InputSourceEx::seekThunk(void* data, int32_t position) {
  InputSourceEx* s = fromData(data);
  if (!s) return -1;
  s->position_ = position;
  return 0;
}

int32_t InputSourceEx::readThunk(void* data, void* buffer, int32_t count) {
  InputSourceEx* s = fromData(data);
  if (!s || !s->isOpen()) return -1;
  if (count <= 0) return 0;
  if (s->memory_) {
    const int64_t left = static_cast<int64_t>(s->record_.size) - s->position_;
    const int32_t n = left <= 0 || s->position_ < 0 ? 0 : left < count ? static_cast<int32_t>(left) : count;
    if (n > 0) std::memcpy(buffer, s->memory_ + s->position_, static_cast<size_t>(n));
    std::memset(static_cast<char*>(buffer) + n, 0, static_cast<size_t>(count - n));
    return n;
  }
  return s->readFile(buffer, count);
}

int32_t InputSourceEx::readFile(void* buffer, int32_t count) {
  if (position_ < 0 || count > kAheadBytes) {
    file_.seekTo(position_);
    return file_.read(buffer, count);
  }
  const int64_t end = static_cast<int64_t>(aheadStart_) + aheadLength_;
  if (aheadLength_ < 0 || position_ < aheadStart_ || static_cast<int64_t>(position_) + count > end) {
    // Not all in the window: the window moves to the position. Short only
    // at the file's end, as File::read would be.
    if (!ahead_) ahead_.reset(new (std::nothrow) char[kAheadBytes]);
    if (!ahead_) {
      file_.seekTo(position_);
      return file_.read(buffer, count);
    }
    // No more than the file holds: the rest would only be zero-filled.
    const int64_t left = file_.getSize() - position_;
    int32_t chunk = left < kAheadBytes ? static_cast<int32_t>(left) : kAheadBytes;
    if (chunk < count) chunk = count;
    file_.seekTo(position_);
    const int32_t got = file_.read(ahead_.get(), chunk);
    aheadStart_ = position_;
    aheadLength_ = got > 0 ? got : 0;
    if (got < 0) {
      aheadLength_ = -1;
      std::memset(buffer, 0, static_cast<size_t>(count));
      return -1;
    }
  }
  const int32_t offset = static_cast<int32_t>(position_ - aheadStart_);
  const int32_t n = aheadLength_ - offset < count ? aheadLength_ - offset : count;
  std::memcpy(buffer, ahead_.get() + offset, static_cast<size_t>(n));
  if (n < count) std::memset(static_cast<char*>(buffer) + n, 0, static_cast<size_t>(count - n));
  return n;
}
