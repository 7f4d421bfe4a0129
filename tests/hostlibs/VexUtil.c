/* Stands in for the host's utility module: the access-denied pattern of the
   registry library, which takes the key path. */
#include <stdint.h>
#include <uchar.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT int32_t LoadResourceString(uint32_t id, char16_t* buffer, int32_t size) {
  static const char16_t pattern[] = u"The settings key %s may not be read here.";
  if (id != 1037 || !buffer || size <= 0) return 0;
  int32_t n = 0;
  while (pattern[n] && n < size - 1) {
    buffer[n] = pattern[n];
    ++n;
  }
  buffer[n] = 0;
  return n;
}
