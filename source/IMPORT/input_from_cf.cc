/*
 * Gives access to one stream of a compound file, first as a buffered input and then as a source
 * record with callbacks. The callbacks receive a bare pointer, so a shared set of live objects is
 * consulted before it is used. The compound file is borrowed and has to outlive the streams opened
 * from it.
 */
#include "IMPORT/input_from_cf.h"

#include "OBJECTS/live_set.h"
#include "OBJECTS/text_utils.h"

namespace {

lx::LiveSet& liveSources() {
  // Allocated once and not destroyed, so sources released during program exit can still take
  // themselves out of it.
  static lx::LiveSet* s = new lx::LiveSet();
  return *s;
}

}  // namespace

// ---- InputFromCF

InputFromCF::InputFromCF() : IOBuffer(0) {}

InputFromCF::~InputFromCF() = default;

int InputFromCF::openStream(CompoundFile* file, int32_t id) {
  streamId_ = -1;
  if (!file || !file->isValid() || stream_.open(file, id) != 0) return -1;
  streamId_ = id;
  copyString(name_, file->entryName(id), sizeof name_);
  date_ = file->input()->getDateTime();
  const int32_t size = stream_.getSectorSize();
  // readBlock passes buffer_ on without a size, so the buffer has to match the stream's sector
  // before any block is read.
  if (size != bufferSize_ && setBuffer(size, nullptr) != 0) return -1;
  reset();
  length_ = stream_.getSize();
  IOBuffer::rewind();
  return 0;
}

int InputFromCF::openListedStream(CompoundFile* file, int32_t k) {
  return file ? openStream(file, file->getStreamId(k)) : -1;
}

int InputFromCF::open(const char*, uint32_t) { return -1; }

int InputFromCF::close() {
  stream_.close();
  return 0;
}

// With 512-byte blocks, a stream of 1300 bytes whose block at 1024 cannot be read is shortened to
// 1024 bytes.
int InputFromCF::readBlock(int32_t position) {
  if (stream_.readBlock(position, buffer_) == 0) return 0;
  // The chain ended before the stream's size: the stream ends here.
  if (position < length_) length_ = position;
  return -1;
}

int InputFromCF::writeBlock(int32_t, int32_t) { return -1; }

// ---- CfStreamSource

CfStreamSource::CfStreamSource() { liveSources().add(this); }

CfStreamSource::~CfStreamSource() {
  liveSources().remove(this);
  tag_ = 0;
}

CfStreamSource* CfStreamSource::fromData(void* data) {
  // Membership is tested on the address alone; reading tag_ first would touch freed memory if the
  // object were gone.
  if (!liveSources().contains(data)) return nullptr;
  auto* s = static_cast<CfStreamSource*>(data);
  return s->tag_ == kTag ? s : nullptr;
}

int CfStreamSource::openStream(CompoundFile* file, int32_t id) {
  if (input_.openStream(file, id) != 0) return -1;
  file_ = file;
  source_.clear();
  source_.data = this;
  source_.seek = &seekThunk;
  source_.read = &readThunk;
  source_.release = &releaseThunk;
  source_.openByName = &openByNameThunk;
  // The name points into input_, so copies of the record must not use it after this object is
  // released.
  source_.name = input_.getName();
  source_.size = static_cast<uint32_t>(input_.getLength());
  return 0;
}

int32_t CfStreamSource::seekThunk(void* data, int32_t position) {
  CfStreamSource* s = fromData(data);
  return s ? s->input_.seek(position) : -1;
}

int32_t CfStreamSource::readThunk(void* data, void* buffer, int32_t count) {
  CfStreamSource* s = fromData(data);
  if (!s || count < 1) return 0;
  return s->input_.read(buffer, count);
}

void CfStreamSource::releaseThunk(void* data) {
  if (CfStreamSource* s = fromData(data)) {
    s->input_.close();
    // Release deletes the object, so a source handed out through its record must have been created
    // with new.
    delete s;
  }
}

int32_t CfStreamSource::openByNameThunk(void* data, const char* name, lxhInputSource* out) {
  CfStreamSource* s = fromData(data);
  if (!s || !s->file_ || !out) return -1;
  const int32_t id = s->file_->findEntry(name, s->input_.streamId());
  if (id < 0) return -1;
  auto* other = new CfStreamSource();
  if (other->openStream(s->file_, id) != 0) {
    delete other;
    return -1;
  }
  // From here the new source belongs to the holder of out, whose release callback deletes it.
  out->copy(other->source_);
  return 0;
}
