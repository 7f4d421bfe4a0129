/*
 * Lets C++ objects serve as records of plain function pointers with a data pointer. The make
 * methods put the object's address and static functions into a record; each such function turns
 * the address back into an object through check and then calls the virtual method. Constructors
 * enter objects in a shared set of live addresses and destructors take them out, so a record kept
 * after its release gets a failure value instead of reaching a deleted object.
 */
#include "IMPORT/generic_sources.h"

#include <cstring>

#include "OBJECTS/live_set.h"

namespace {

// Live objects of both kinds: callback data is checked against it before
// the tag is read.
lx::LiveSet& liveObjects() {
  // Never deleted, so that objects destroyed while the program exits can still take themselves out
  // of the set.
  static lx::LiveSet* s = new lx::LiveSet();
  return *s;
}
void addLive(const void* p) { liveObjects().add(p); }
void removeLive(const void* p) { liveObjects().remove(p); }
bool isLive(const void* p) { return liveObjects().contains(p); }

}  // namespace

GenericInputSource::GenericInputSource(const FileInfo* info) {
  if (info) info_.copy(*info);
  addLive(this);
}

GenericInputSource::~GenericInputSource() {
  removeLive(this);
  tag_ = 0;
}

void GenericInputSource::makeInputSource(lxhInputSource* out) {
  out->name = info_.name;
  out->size = getSize();
  out->modified.copy(info_.modified);
  out->created.copy(info_.created);
  // The same base-class address that the constructor put in the set. A pointer to a derived class
  // could differ under multiple inheritance, and check would not find it.
  out->data = this;
  out->seek = &GenericInputSource::seekThunk;
  out->read = &GenericInputSource::readThunk;
  out->release = &GenericInputSource::releaseThunk;
  // An empty name counts as blank too, since the loop then never runs. Otherwise the record points
  // into info_, so its display name lasts only as long as this object.
  bool blank = true;
  for (const char* p = info_.displayName; *p && blank; ++p)
    if (*p != ' ' && *p != '\t') blank = false;
  out->displayName = blank ? nullptr : info_.displayName;
}

GenericInputSource* GenericInputSource::check(void* data) {
  if (!isLive(data)) return nullptr;
  auto* s = static_cast<GenericInputSource*>(data);
  // The live set holds both kinds of object, so being in it does not prove the kind; the tag has
  // to agree as well.
  return s->tag_ == kTag ? s : nullptr;
}

int32_t GenericInputSource::seekThunk(void* data, int32_t position) {
  GenericInputSource* s = check(data);
  return s ? s->seek(position) : 0;
}

int32_t GenericInputSource::readThunk(void* data, void* buffer, int32_t count) {
  GenericInputSource* s = check(data);
  return s ? s->read(buffer, count) : -1;
}

void GenericInputSource::releaseThunk(void* data) {
  // Deletes through the virtual destructor, so the object must come from new. A second release
  // finds the address gone from the set and does nothing.
  if (GenericInputSource* s = check(data)) delete s;
}

GenericDataSource::GenericDataSource() : name_(1024) { addLive(this); }

GenericDataSource::~GenericDataSource() {
  removeLive(this);
  tag_ = 0;
}

void GenericDataSource::makeDataSourceRecord(DataSourceRecord* out) {
  // Must come before the assignments; it leaves the fields not set below at zero.
  std::memset(static_cast<void*>(out), 0, sizeof(*out));
  out->data = this;
  out->rewind = &GenericDataSource::rewindThunk;
  out->getNextDoc = &GenericDataSource::nextThunk;
  out->release = &GenericDataSource::releaseThunk;
  out->name = name_.text();
}

GenericDataSource* GenericDataSource::check(void* data) {
  if (!isLive(data)) return nullptr;
  auto* s = static_cast<GenericDataSource*>(data);
  return s->tag_ == kTag ? s : nullptr;
}

int32_t GenericDataSource::rewindThunk(void* data) {
  GenericDataSource* s = check(data);
  return s ? s->rewind() : -1;
}

int32_t GenericDataSource::nextThunk(void* data, lxhInputSource* out) {
  GenericDataSource* s = check(data);
  // A released source answers as an exhausted one does, so a caller's loop ends in both cases.
  return s ? s->getNextDoc(out) : -1;
}

void GenericDataSource::releaseThunk(void* data) {
  if (GenericDataSource* s = check(data)) delete s;
}
