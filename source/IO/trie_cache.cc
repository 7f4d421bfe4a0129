// Reads and writes the stored form drawn at the top of trie_cache.h.
#include "IO/trie_cache.h"

#include "IO/file.h"
#include "IO/io_file.h"
#include "OBJECTS/error_message.h"

void TrieCache::readPage(uint32_t id, uint8_t* item) {
  int32_t offset = static_cast<int32_t>((id - kFirstId) * 4096u);
  if (id < kFirstId || id > kLastId || file_ == nullptr || file_->file() == nullptr) {
    ErrorMessage("ERROR TrieCache::flush: id = %ld  ptr = %ld", static_cast<int32_t>(id), offset).post();
    return;
  }
  ++pagesRead_;
  File* f = file_->file();
  f->seek(offset);
  f->read(item, 4096);
}

void TrieCache::writePage(uint32_t id, const uint8_t* item) {
  if (id <= kFirstId || id > kLastId || file_ == nullptr || file_->file() == nullptr) {
    ErrorMessage("ERROR TrieCache::flush: id = %ld", static_cast<int32_t>(id)).post();
    return;
  }
  ++pagesWritten_;
  File* f = file_->file();
  f->seek(static_cast<int32_t>((id - kFirstId) * 4096u));
  f->write(item, 4096);
}
