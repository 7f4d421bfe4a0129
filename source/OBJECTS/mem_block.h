// Memory carved out of larger heap blocks, for strings and records that live
// as long as their owner and are released all at once.
//
// MemBlock is a bump allocator over one heap block. LinkedMemPool is a chain
// of such blocks, newest first, that grows a block at a time; single items
// cannot be freed, memory returns only with freeAll or the pool's end.
// Neither is locked: each belongs to one owner.
#pragma once

#include <cstdint>

class XString;

class MemBlock {
 public:
  MemBlock();                   // without memory
  explicit MemBlock(int size);  // a heap block of size bytes, all free
  virtual ~MemBlock();
  MemBlock(const MemBlock&) = delete;
  MemBlock& operator=(const MemBlock&) = delete;

  // Gives an empty block size bytes, all free. -1 when it already has
  // memory, size < 1 or the heap fails; else 0. The source file and line of
  // the second form are ignored.
  int allocate(int size);
  int allocate(int size, const char* file, int line);

  // n bytes at the bump pointer; null when fewer than n are left (or n < 0).
  // Keeps n as the last size for giveBackLast.
  char* take(int n) {
    if (n < 0 || n > bytesLeft_ || !base_) return nullptr;
    char* p = next_;
    next_ += n;
    bytesLeft_ -= n;
    lastSize_ = n;
    return p;
  }
  char* takeZeroed(int n);
  // Moves the bump pointer back by n bytes (never before the block's start).
  void giveBack(int n) {
    if (n <= 0 || !base_) return;
    const int used = size_ - bytesLeft_;
    if (n > used) n = used;
    next_ -= n;
    bytesLeft_ += n;
  }
  // Gives back the most recent take; the last size becomes 0.
  void giveBackLast();
  // A copy of the text with its terminator, taken from the block; null when
  // it does not fit. A null text counts as "".
  char* copyString(const char* text);
  char* copyXString(const XString& s);
  // Everything free again.
  void reset();
  int bytesLeft() const { return bytesLeft_; }
  int size() const { return size_; }
  bool hasMemory() const { return base_ != nullptr; }
  // The block's first byte (null when it has no memory).
  char* data() const { return base_; }
  // Frees the heap block; base, size and bytes left 0.
  void release();

  // The buffer flag marks the blocks of a HugeBuf.
  void setBufferFlag(int flag) { bufferFlag_ = flag; }
  int bufferFlag() const { return bufferFlag_; }

 private:
  char* base_ = nullptr;    // the heap block (null when none)
  int32_t size_ = 0;        // bytes of the block
  int32_t bytesLeft_ = 0;   // bytes not yet taken
  char* next_ = nullptr;    // first free byte
  int32_t lastSize_ = 0;    // size of the most recent take
  int32_t bufferFlag_ = 0;  // 1 on the blocks of a HugeBuf
};

// A MemBlock in a LinkedMemPool's chain.
class LinkedMemBlock : public MemBlock {
 public:
  LinkedMemBlock(int size, LinkedMemBlock* older) : MemBlock(size), older_(older) {}
  ~LinkedMemBlock() override = default;
  LinkedMemBlock* older() const { return older_; }

 private:
  LinkedMemBlock* older_;  // the next (older) block of the pool
};

class LinkedMemPool {
 public:
  // Blocks of max(blockSize, 128) bytes; the first one is made at once.
  explicit LinkedMemPool(int blockSize);
  ~LinkedMemPool();
  LinkedMemPool(const LinkedMemPool&) = delete;
  LinkedMemPool& operator=(const LinkedMemPool&) = delete;

  // Makes the first block when there is none: 0 when the pool is usable,
  // -1 otherwise.
  int ensureBlock();
  // n bytes from the newest block, or from a new one when they do not fit
  // there. A request at or above the block size raises the block size to
  // n + 128 for this and later blocks. Null when memory is short, n < 0 or
  // n >= 64000.
  char* allocate(int n);
  // A copy of the text in pool memory (null counts as ""); null when memory
  // is short.
  char* copyString(const char* text);
  // Deletes every block; the pool is unusable until ensureBlock or the next
  // allocate.
  void freeAll();

  int blockSize() const { return blockSize_; }
  bool isUsable() const { return usable_ != 0; }
  const LinkedMemBlock* newest() const { return newest_; }

  static constexpr int kMinBlockSize = 128;
  static constexpr int kMaxRequest = 64000;  // requests from here on fail

 private:
  int addBlock();  // a new block of the block size in front; 0 or -1

  int32_t usable_ = 0;                 // nonzero: blocks may be taken from
  int32_t blockSize_ = kMinBlockSize;  // bytes of a new block
  LinkedMemBlock* newest_ = nullptr;   // the chain runs newest to oldest
};
