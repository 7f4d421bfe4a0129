#include "IMPORT/generic_viewer.h"

#include <cstring>
#include <new>

#include "OBJECTS/live_set.h"

#include "OBJECTS/text_utils.h"

namespace {

// Live viewers and containers: a handle is looked up before its tag is read.
lx::LiveSet& liveObjects() {
  static lx::LiveSet* s = new lx::LiveSet();
  return *s;
}
void addLive(const void* p) { liveObjects().add(p); }
void removeLive(const void* p) { liveObjects().remove(p); }
bool isLive(const void* p) { return liveObjects().contains(p); }

}  // namespace

// ---- GenericViewer

GenericViewer::GenericViewer(lxhInputSource* source, const char* typeName, uint32_t typeId)
    : errorsInUse_(&errors_), typeId_(typeId) {
  cacheBuffer_ = new (std::nothrow) char[kBlockSize];
  cache_.buffer = cacheBuffer_;
  cache_.bufferSize = cacheBuffer_ ? kBlockSize : 0;
  copyString(typeName_, typeName ? typeName : "", sizeof typeName_);
  if (source) {
    lxhInputSourceReader reader(*source);
    reader.getFileInfo(fileInfo_);
  }
  fileInfo_.typeId = static_cast<uint16_t>(typeId_);
  copyString(fileInfo_.typeName, typeName_, sizeof fileInfo_.typeName);
  addLive(this);
}

GenericViewer::~GenericViewer() {
  removeLive(this);
  tag_ = 0;
  delete[] cacheBuffer_;
}

void GenericViewer::getFileInfo(FileInfo* info) {
  if (info) info->copy(fileInfo_);
}

GenericViewer* GenericViewer::fromHandle(void* handle) {
  if (!isLive(handle)) return nullptr;
  auto* v = static_cast<GenericViewer*>(handle);
  return v->tag_ == kTag ? v : nullptr;
}

void GenericViewer::fillViewerInfo(ViewerInfo* info) {
  info->destroyViewer = &GenericViewer::destroyThunk;
  info->readTextBlock = &GenericViewer::readThunk;
  info->seekTextBlock = &GenericViewer::seekThunk;
  info->getFileInfo = &GenericViewer::fileInfoThunk;
  info->textBlockSize = kBlockSize;
}

void GenericViewer::destroyThunk(void* handle) {
  if (GenericViewer* v = fromHandle(handle)) delete v;
}

void GenericViewer::fileInfoThunk(void* handle, FileInfo* info) {
  if (GenericViewer* v = fromHandle(handle)) v->getFileInfo(info);
}

void GenericViewer::readThunk(void* handle, TextBlock* block) {
  GenericViewer* v = fromHandle(handle);
  if (!v || !block) return;
  if (v->counter_ == -1 && v->cache_.length > 0) {
    block->copy(v->cache_);
    ++v->counter_;
    return;
  }
  v->readBlock(block);
  if (v->counter_ == -1) v->cache_.copy(*block);
  ++v->counter_;
}

void GenericViewer::seekThunk(void* handle, TextPosition* position) {
  GenericViewer* v = fromHandle(handle);
  if (!v || !position) return;
  const bool skip =
      v->lastPosition_.words[0] == 0 && position->words[0] == 0 && v->cache_.length > 0 && v->counter_ <= 0;
  v->counter_ = -1;
  v->lastPosition_.copy(*position);
  if (skip) return;
  v->cache_.length = 0;
  v->restart(position);
}

// ---- GenericContainer

GenericContainer::GenericContainer(lxhInputSource* source) {
  if (source) {
    lxhInputSourceReader reader(*source);
    reader.getFileInfo(fileInfo_);
  }
  addLive(this);
}

GenericContainer::~GenericContainer() {
  removeLive(this);
  tag_ = 0;
}

void GenericContainer::getFileInfo(FileInfo* info) {
  if (info) info->copy(fileInfo_);
}

GenericContainer* GenericContainer::fromHandle(void* handle) {
  if (!isLive(handle)) return nullptr;
  auto* c = static_cast<GenericContainer*>(handle);
  return c->tag_ == kTag ? c : nullptr;
}

int32_t GenericContainer::progressOf(void* handle) {
  GenericContainer* c = fromHandle(handle);
  return c ? c->getProgress() : -1;
}

void GenericContainer::fillViewerInfo(ViewerInfo* info) {
  // Every thunk but destroyViewer is only handed the handle that the same
  // record made; all of them refuse a dead or foreign one all the same.
  info->destroyViewer = [](void* h) {
    if (GenericContainer* c = fromHandle(h)) delete c;
  };
  info->getFileInfo = [](void* h, FileInfo* i) {
    if (GenericContainer* c = fromHandle(h)) c->getFileInfo(i);
  };
  info->getCount = [](void* h) -> int32_t {
    GenericContainer* c = fromHandle(h);
    return c ? c->getCount() : -1;
  };
  info->getFirst = [](void* h, ContainerItemInfo* i) -> int32_t {
    GenericContainer* c = fromHandle(h);
    return c ? c->getFirst(i) : -1;
  };
  info->getNext = [](void* h, ContainerItemInfo* i) -> int32_t {
    GenericContainer* c = fromHandle(h);
    return c ? c->getNext(i) : -1;
  };
  info->getInfoByName = [](void* h, const char* n, ContainerItemInfo* i) -> int32_t {
    GenericContainer* c = fromHandle(h);
    return c ? c->getInfoByName(n, i) : -1;
  };
  info->getInfoByIndex = [](void* h, uint32_t n, ContainerItemInfo* i) -> int32_t {
    GenericContainer* c = fromHandle(h);
    return c ? c->getInfoByIndex(n, i) : -1;
  };
  info->extractToMem = [](void* h, ContainerItemInfo* i, void* b, uint32_t s) -> int32_t {
    GenericContainer* c = fromHandle(h);
    return c ? c->extractToMem(i, b, s) : -1;
  };
  info->extractToFile = [](void* h, ContainerItemInfo* i, const char* f) -> int32_t {
    GenericContainer* c = fromHandle(h);
    return c ? c->extractToFile(i, f) : -1;
  };
}

// ---- AnsiFileParser

AnsiFileParser::AnsiFileParser(lxhInputSource* source, const char* typeName, uint32_t typeId)
    : GenericViewer(source, typeName, typeId),
      reader_(source, 2048),
      size_(reader_.size()),
      // "Ascii" (203) is OEM text, mapped by its importer: its bytes pass.
      decoder_(typeId == 203 ? AnsiTextDecoder::kWindows1252 : AnsiTextDecoder::kUndecided) {}

void AnsiFileParser::topUp() {
  if (!lineEnds_ && line_.size() < kLineBuffer - 1) lineEnds_ = reader_.readLinePart(line_, kLineBuffer - 1);
}

uint32_t AnsiFileParser::cutAfterBlank(uint32_t n) const {
  for (uint32_t i = n; i > 0; --i)
    if (line_[i - 1] == ' ' || line_[i - 1] == '\t') return i;
  return n;
}

void AnsiFileParser::readBlock(TextBlock* block) {
  block->position.clear();
  // The byte position: low 32 bits in the first word, the rest in the second.
  const uint64_t at = static_cast<uint64_t>(pending_ ? pendingStart_ : reader_.getPosition());
  block->position.words[0] = static_cast<uint32_t>(at);
  block->position.words[1] = static_cast<uint32_t>(at >> 32);
  block->position.words[2] = decoder_.mode();
  block->position.byte = 1;
  uint32_t limit = block->bufferSize / 2;
  if (limit > 4096) limit = 4096;
  // The lines go into the block as they are, to be decoded there at once
  // unless bytes pass unchanged. Decoding gives at most the bytes read and
  // the ones the decoder holds.
  auto* raw = reinterpret_cast<uint8_t*>(block->buffer);
  const uint32_t held = static_cast<uint32_t>(decoder_.heldBytes());
  const uint32_t capacity = block->bufferSize > held ? block->bufferSize - held : 0;
  uint32_t n = 0;
  while ((pending_ || !reader_.atEnd()) && n < limit) {
    if (!pending_) {
      // Lines ending in a plain line feed go in at once, straight from the
      // reader's buffer; any other line as below (so is one that fills the
      // line buffer, which is cut even with its end at hand).
      uint32_t room = capacity > n ? capacity - n : 0;
      if (room > kLineBuffer - 1) room = kLineBuffer - 1;
      const int32_t copied =
          reader_.copyPlainLines(raw + n, static_cast<int32_t>(room), static_cast<int32_t>(limit - n));
      if (copied > 0) {
        n += static_cast<uint32_t>(copied);
        continue;
      }
      pendingStart_ = reader_.getPosition();
      line_.clear();
      lineEnds_ = false;
      pending_ = true;
    }
    topUp();
    const uint32_t length = static_cast<uint32_t>(line_.size());
    // The whole line and its LF; of a line longer than the buffer, its part
    // up to its last blank.
    uint32_t take = lineEnds_ ? length + 1 : cutAfterBlank(length);
    const uint32_t room = capacity > n ? capacity - n : 0;
    if (take > room) {
      // Never past the block: what does not fit waits for the next block,
      // and only a part too long for a whole block is cut to it.
      if (n > 0) break;
      take = cutAfterBlank(room < length ? room : length);
    }
    if (take == 0) break;
    const uint32_t bytes = take > length ? length : take;
    std::memcpy(raw + n, line_.data(), bytes);
    if (take > length) raw[n + length] = '\n';
    n += take;
    if (take > length) {
      pending_ = false;
    } else {
      line_.erase(0, take);
      pendingStart_ += take;
    }
  }
  block->length =
      decoder_.passesBytes() ? n : static_cast<uint32_t>(decoder_.decodeInPlace(raw, static_cast<int32_t>(n), raw_));
  const int64_t progress = size_ > 0 ? reader_.getPosition() * 1000 / size_ : 0;
  block->progress = static_cast<uint32_t>(progress > 1000 ? 1000 : progress < 0 ? 0 : progress);
}

void AnsiFileParser::restart(TextPosition* position) {
  pending_ = false;
  line_.clear();
  const uint64_t at = position ? (uint64_t{position->words[1]} << 32) | position->words[0] : 0;
  reader_.seek(static_cast<int64_t>(at));
  // Once judged, the document's mode stays. A reader that has not judged
  // it yet takes the mode the position was read in (a position of an
  // earlier build carries none: the text decides).
  decoder_.restart(at);
  if (position && decoder_.mode() == AnsiTextDecoder::kUndecided) decoder_.setMode(position->words[2]);
}
