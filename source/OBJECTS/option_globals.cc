/*
 * Holds the one shared OptionGlobals, built with defaults on first use.
 */
#include "OBJECTS/option_globals.h"

namespace lx {

OptionGlobals& optionGlobals() {
  static OptionGlobals g;
  return g;
}

}  // namespace lx
