/*
 * Serves memory blocks by handle, with a lock count beside the bytes. Every call asks the set of
 * live handles before it touches a block.
 */
#include "platform/global_memory.h"

#include <atomic>
#include <new>
#include <vector>

#include "source/OBJECTS/live_set.h"

namespace lx {

struct GlobalBlock {
  std::vector<uint8_t> bytes;
  std::atomic<uint32_t> locks{0};
};

namespace {

LiveSet& live() {
  static LiveSet l;
  return l;
}

}  // namespace

// The flags are ignored; the bytes start as zero either way.
HGLOBAL GlobalAlloc(uint32_t, size_t bytes) {
  GlobalBlock* block = nullptr;
  try {
    block = new GlobalBlock{std::vector<uint8_t>(bytes, 0)};
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  live().add(block);
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (!live().contains(block)) return nullptr;
  ++block->locks;
  return block->bytes.data();
}

bool GlobalUnlock(HGLOBAL block) {
  if (!live().contains(block)) return false;
  uint32_t locks = block->locks.load();
  // A failed exchange reloads locks, so the count never drops below 0. Afterwards locks holds the
  // count before this call: 2 answers true, 1 and 0 answer false.
  while (locks > 0 && !block->locks.compare_exchange_weak(locks, locks - 1)) {
  }
  return locks > 1;
}

uint32_t globalLockCount(HGLOBAL block) { return live().contains(block) ? block->locks.load() : 0; }

size_t GlobalSize(HGLOBAL block) { return live().contains(block) ? block->bytes.size() : 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!live().take(block)) return block;
  delete block;
  return nullptr;
}

}  // namespace lx
