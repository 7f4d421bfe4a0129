#include "IMPORT/text_input_source.h"

#include "OBJECTS/critical_section.h"
#include "OBJECTS/debug_log.h"

namespace {
int32_t gCount = 0;  // guarded by the engine lock
}

int32_t TextInputSource::countCreated() {
  int32_t n;
  {
    LockGuard lock(globalLock());
    n = ++gCount;
  }
  debugLogNumber("TextInputSource created, count = ", n);
  return n;
}

int32_t TextInputSource::countDeleted() {
  int32_t n;
  {
    LockGuard lock(globalLock());
    n = --gCount;
  }
  debugLogNumber("TextInputSource deleted, count = ", n);
  return n;
}

int32_t TextInputSource::liveCount() {
  LockGuard lock(globalLock());
  return gCount;
}
