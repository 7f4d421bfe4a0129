// The count of live TextInputSource objects (the sources through which a
// caller hands in a document's text). Each one counts itself when made and
// when destroyed; the count is kept under the engine lock and logged.
#pragma once

#include <cstdint>

class TextInputSource {
 public:
  static int32_t countCreated();  // the new count
  static int32_t countDeleted();  // the new count
  static int32_t liveCount();
};
