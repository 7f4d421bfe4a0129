/*
 * Hands out memory by moving a pointer through a heap block, with nothing recorded per item. The
 * pool stacks such blocks: allocate tries the newest and puts a fresh one in front when the
 * request does not fit, while older blocks stay in place so that pointers into them remain valid
 * until freeAll.
 */
#include "OBJECTS/mem_block.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "OBJECTS/xstring.h"

MemBlock::MemBlock() = default;

MemBlock::MemBlock(int size) { allocate(size); }

MemBlock::~MemBlock() { release(); }

int MemBlock::allocate(int size) {
  if (base_ || size < 1) return -1;
  base_ = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  if (!base_) return -1;
  size_ = size;
  reset();
  return 0;
}

int MemBlock::allocate(int size, const char*, int) { return allocate(size); }

char* MemBlock::takeZeroed(int n) {
  char* p = take(n);
  if (p) std::memset(p, 0, static_cast<size_t>(n));
  return p;
}

void MemBlock::giveBackLast() {
  giveBack(lastSize_);
  // Zeroed so that a second call gives nothing back.
  lastSize_ = 0;
}

char* MemBlock::copyString(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  // Compared as size_t before the cast to int, so an overlong text cannot wrap to a small or
  // negative length.
  if (n > static_cast<size_t>(bytesLeft_)) return nullptr;
  char* p = take(static_cast<int>(n));
  if (p) std::memcpy(p, text, n);
  return p;
}

char* MemBlock::copyXString(const XString& s) { return copyString(s.text()); }

void MemBlock::reset() {
  next_ = base_;
  bytesLeft_ = size_;
  lastSize_ = 0;
}

void MemBlock::release() {
  std::free(base_);
  base_ = nullptr;
  next_ = nullptr;
  size_ = 0;
  bytesLeft_ = 0;
  lastSize_ = 0;
}

LinkedMemPool::LinkedMemPool(int blockSize) : blockSize_(blockSize > kMinBlockSize ? blockSize : kMinBlockSize) {
  ensureBlock();
}

LinkedMemPool::~LinkedMemPool() { freeAll(); }

int LinkedMemPool::addBlock() {
  auto* block = new (std::nothrow) LinkedMemBlock(blockSize_, newest_);
  if (!block) return -1;
  // The block object can exist although its heap memory failed; it is dropped before it joins the
  // chain.
  if (!block->hasMemory()) {
    delete block;
    return -1;
  }
  newest_ = block;
  usable_ = 1;
  return 0;
}

int LinkedMemPool::ensureBlock() {
  if (!newest_) addBlock();
  return usable_ ? 0 : -1;
}

char* LinkedMemPool::allocate(int n) {
  if (n < 0) return nullptr;
  if ((!newest_ || !usable_) && addBlock() != 0) return nullptr;
  for (;;) {
    if (n < newest_->bytesLeft()) return newest_->take(n);
    // A request below the block size fits an empty block, so only larger ones raise it: n = 128
    // with 128-byte blocks makes it 256, and the next pass succeeds because 128 < 256.
    if (n >= blockSize_) {
      if (n >= kMaxRequest) return nullptr;
      blockSize_ = n + kMinBlockSize;
    }
    if (addBlock() != 0) return nullptr;
  }
}

char* LinkedMemPool::copyString(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  if (n >= static_cast<size_t>(kMaxRequest)) return nullptr;
  char* p = allocate(static_cast<int>(n));
  if (p) std::memcpy(p, text, n);
  return p;
}

void LinkedMemPool::freeAll() {
  while (newest_) {
    // Read the link before the delete destroys it.
    LinkedMemBlock* older = newest_->older();
    delete newest_;
    newest_ = older;
  }
  usable_ = 0;
}
