/*
 * Keeps the engine lock in a function-local static, so concurrent first callers share one fully
 * built object.
 */
#include "OBJECTS/critical_section.h"

CriticalSection& globalLock() {
  static CriticalSection section;
  return section;
}
