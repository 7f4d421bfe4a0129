// Movable memory blocks held by handle: a block is reached through a lock
// that answers its address and is freed by its handle. Handles are checked
// against the live ones, so a freed or foreign handle is refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lx {

struct GlobalBlock;
using HGLOBAL = GlobalBlock*;

constexpr uint32_t GMEM_MOVEABLE = 0x0002;
constexpr uint32_t GMEM_ZEROINIT = 0x0040;

// A block of bytes (zeroed with GMEM_ZEROINIT); null when it cannot be had.
HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);
// The block's address, one lock more; null for a handle not live.
void* GlobalLock(HGLOBAL block);
// One lock less: true while locks remain.
bool GlobalUnlock(HGLOBAL block);
// The locks held; 0 for a handle not live.
uint32_t globalLockCount(HGLOBAL block);
// Bytes of the block; 0 for a handle not live.
size_t GlobalSize(HGLOBAL block);
// Frees the block: null, or the handle itself when it is not live.
HGLOBAL GlobalFree(HGLOBAL block);

}  // namespace lx
