/*
 * Clears and copies the file selection record bytewise, so copies share the original's texts.
 */
#include "API/lxh_file_spec.h"

#include <cstring>

void lxhFileSpec::clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void lxhFileSpec::copy(const lxhFileSpec& other) {
  if (&other != this) std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
}
