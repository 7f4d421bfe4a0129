// Reads and writes the stored form drawn at the top of trie_cache.h.
#include "IO/trie_cache.h"

#include <algorithm>
#include <cstring>

#include "IO/file.h"
#include "IO/io_file.h"
#include "IO/trie_leaf_node.h"
#include "IO/trie_record.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/xstring.h"

void TrieCache::readPage(uint32_t id, uint8_t* item) {
  // Page 4098 gives offset 8192, and kLastId gives 2147479552, which still fits a signed 32-bit
  // offset. For an id out of range the result goes into the error text, not into a seek.
  int32_t offset = static_cast<int32_t>((id - kFirstId) * 4096u);
  if (id < kFirstId || id > kLastId || file_ == nullptr || file_->file() == nullptr) {
    std::memset(item, 0, 4096);
    ErrorMessage("ERROR TrieCache::flush: id = %ld  ptr = %ld", static_cast<int32_t>(id), offset).post();
    return;
  }
  ++pagesRead_;
  File* f = file_->file();
  f->seek(offset);
  // A negative result counts as zero bytes, so a failed read leaves the whole item zero. checkItem
  // rejects such a page, as its stored id reads 0.
  const int32_t got = std::max(f->read(item, 4096), 0);
  if (got < 4096) std::memset(item + got, 0, static_cast<size_t>(4096 - got));
}

void TrieCache::writePage(uint32_t id, const uint8_t* item) {
  // Unlike readPage, this refuses kFirstId too, since writing there would overwrite the header at
  // offset 0.
  if (id <= kFirstId || id > kLastId || file_ == nullptr || file_->file() == nullptr) {
    ErrorMessage("ERROR TrieCache::flush: id = %ld", static_cast<int32_t>(id)).post();
    return;
  }
  ++pagesWritten_;
  File* f = file_->file();
  f->seek(static_cast<int32_t>((id - kFirstId) * 4096u));
  f->write(item, 4096);
}

bool TrieCache::checkItem(uint32_t id, uint8_t* item) {
  // Comparing the stored id also catches a sound page lying at the wrong offset. Byte 0 then picks
  // the leaf or branch test.
  if (lx::getU32(item + 1) == id && (item[0] == 'L' ? TrieLeafNode::isSoundPage(item) : TrieRecord::isSoundPage(item)))
    return true;
  XString text(1024);
  text << "ERROR Key file damaged -- page ";
  text.appendULong(id);
  text << " of " << (file_ && file_->getName() ? file_->getName() : "") << " is not a sound page";
  reportDamage(text.text());
  return false;
}
