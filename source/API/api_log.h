// Debug-log lines of the engine interfaces, written exactly as given: the
// parts are joined without separators (the foundation's label forms add a
// blank between parts).
#pragma once

#include <cstdint>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/xstring.h"

namespace lx {

inline void logJoined(const char* a, const char* b = nullptr, const char* c = nullptr, const char* d = nullptr) {
  if (!debugLogIsActive()) return;
  XString line(2048);
  line.appendText(a).appendText(b).appendText(c).appendText(d);
  debugLog(line.text());
}

inline void logJoinedNumber(const char* label, int32_t n) {
  if (!debugLogIsActive()) return;
  XString line(256);
  line.appendText(label).appendLong(n);
  debugLog(line.text());
}

}  // namespace lx
