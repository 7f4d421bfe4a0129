// The engine's built-in formats registered once for a whole test program.
// Header only: include it from test programs that link the engine.
#pragma once

#include "IMPORT/builtin_viewers.h"

namespace lxtest {

inline void registerBuiltInViewersOnce() {
  static const bool registered = (registerBuiltInViewers(), true);
  (void)registered;
}

}  // namespace lxtest
