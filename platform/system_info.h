// What the operating system says about itself: its name and version, the
// memory figures, error texts, the file a loaded function came from and the
// calling thread's id.
#pragma once

#include <cstdint>
#include <string>

namespace lx {

struct OsVersion {
  std::string name;    // the kernel's name, "Linux"
  uint32_t major = 0;  // release numbers: "6.1.0-13-amd64" gives 6, 1, 0
  uint32_t minor = 0;
  uint32_t build = 0;
  std::string servicePack;  // the kernel's version text ("#1 SMP ..."), may be empty
};
OsVersion osVersion();

// The seven figures of the system's memory status, in bytes (load in percent).
struct MemoryFigures {
  uint32_t load = 0;  // percent of physical memory in use
  uint64_t totalPhysical = 0;
  uint64_t availablePhysical = 0;
  uint64_t totalPageFile = 0;  // memory plus swap
  uint64_t availablePageFile = 0;
  uint64_t totalVirtual = 0;      // the process's user address space
  uint64_t availableVirtual = 0;  // less what the process has mapped
};
MemoryFigures memoryFigures();

// The system's text for an errno value; empty for a value it does not know.
std::string systemErrorMessage(int code);

// The file of the loaded object (library or program) that holds address;
// false when unknown.
bool modulePathOf(const void* address, std::string* path);

// The kernel's id of the calling thread.
uint32_t currentThreadId();

// The folder for temporary files: $TMPDIR, else "/tmp"; always ends in '/'.
std::string tempFolder();

}  // namespace lx
