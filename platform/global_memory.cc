#include "platform/global_memory.h"

#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

namespace lx {

struct GlobalBlock {
  std::vector<uint8_t> bytes;
  uint32_t locks = 0;
};

namespace {

struct Live {
  std::mutex mutex;
  std::unordered_set<GlobalBlock*> blocks;  // guarded by mutex
};

Live& live() {
  static Live l;
  return l;
}

}  // namespace

HGLOBAL GlobalAlloc(uint32_t, size_t bytes) {
  GlobalBlock* block = nullptr;
  try {
    block = new GlobalBlock{std::vector<uint8_t>(bytes, 0), 0};
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  Live& l = live();
  std::lock_guard<std::mutex> guard(l.mutex);
  l.blocks.insert(block);
  return block;
}

void* GlobalLock(HGLOBAL block) {
  Live& l = live();
  std::lock_guard<std::mutex> guard(l.mutex);
  if (!l.blocks.count(block)) return nullptr;
  ++block->locks;
  return block->bytes.data();
}

bool GlobalUnlock(HGLOBAL block) {
  Live& l = live();
  std::lock_guard<std::mutex> guard(l.mutex);
  if (!l.blocks.count(block) || block->locks == 0) return false;
  return --block->locks > 0;
}

uint32_t globalLockCount(HGLOBAL block) {
  Live& l = live();
  std::lock_guard<std::mutex> guard(l.mutex);
  return l.blocks.count(block) ? block->locks : 0;
}

size_t GlobalSize(HGLOBAL block) {
  Live& l = live();
  std::lock_guard<std::mutex> guard(l.mutex);
  return l.blocks.count(block) ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  Live& l = live();
  {
    std::lock_guard<std::mutex> guard(l.mutex);
    if (!l.blocks.erase(block)) return block;
  }
  delete block;
  return nullptr;
}

}  // namespace lx
