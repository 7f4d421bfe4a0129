// Free space of the file system that holds a path.
#pragma once

#include <cstdint>

namespace lx {

struct DiskSpace {
  uint32_t bytesPerBlock = 0;  // fundamental block size of the file system
  uint64_t freeBlocks = 0;     // blocks an unprivileged caller may still use
};

// Asks the file system holding path (or, when path does not exist yet, its
// nearest existing parent folder). 0, or an errno-style code.
int queryDiskSpace(const char* path, DiskSpace* out);

// Tests replace the query to simulate a full or failing volume. Returns the
// previous probe; null restores the real query.
using DiskSpaceProbe = int (*)(const char* path, DiskSpace* out);
DiskSpaceProbe setDiskSpaceProbe(DiskSpaceProbe probe);

}  // namespace lx
