/*
 * Serves reads by copying from a text buffer in memory at the current position and moving that
 * position on, while the constructor and destructor keep one shared count of live objects.
 */
#include "IMPORT/text_input_source.h"

#include <cstring>

#include "OBJECTS/critical_section.h"
#include "OBJECTS/debug_log.h"

namespace {
int32_t gCount = 0;  // guarded by the engine lock
}

TextInputSource::TextInputSource() : GenericInputSource(nullptr) { countCreated(); }

TextInputSource::~TextInputSource() { countDeleted(); }

void TextInputSource::setText(const char* bytes, int32_t n) {
  text_.clear();
  if (bytes && n > 0) text_.appendBytes(bytes, n);
  mutableInfo().size = static_cast<uint32_t>(text_.length());
}

int32_t TextInputSource::read(void* buffer, int32_t count) {
  const int32_t at = position();
  // What is left of the text caps count: with 10 bytes, position 8 and count 5, n is 2. At the end
  // n is 0, so nothing is copied.
  int32_t n = text_.length() - at;
  if (count < n) n = count;
  if (n > 0 && at >= 0) {
    std::memcpy(buffer, text_.text() + at, static_cast<size_t>(n));
    seek(at + n);
    return n;
  }
  return 0;
}

int32_t TextInputSource::countCreated() {
  int32_t n;
  {
    LockGuard lock(globalLock());
    // Copied under the lock, so the number logged and returned belongs to this call.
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
