// Free space of the file system that holds a path.
#pragma once

#include <cstdint>
#include <string>

namespace lx {

struct DiskSpace {
  uint32_t bytesPerBlock = 0;  // fundamental block size of the file system
  uint64_t freeBlocks = 0;     // blocks an unprivileged caller may still use
};

// Asks the file system holding path (or, when path does not exist yet, its
// nearest existing parent folder). 0, or an errno-style code.
int queryDiskSpace(const char* path, DiskSpace* out);

// The mount point and file-system type of the volume holding path (or its
// nearest existing parent). 0, or an errno-style code.
int queryVolume(const char* path, std::string* mountPoint, std::string* fsType);

// Tests replace the query to simulate a full or failing volume. Returns the
// previous probe; null restores the real query.
using DiskSpaceProbe = int (*)(const char* path, DiskSpace* out);
DiskSpaceProbe setDiskSpaceProbe(DiskSpaceProbe probe);

}  // namespace lx
