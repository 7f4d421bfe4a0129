/* Stands in for the host's error-text library: the caption of the registry
   library's error box. */
#include <stdint.h>
#include <uchar.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT int32_t LoadResourceString(uint32_t id, char16_t* buffer, int32_t size) {
  static const char16_t caption[] = u"Settings Error";
  if (id != 2017 || !buffer || size <= 0) return 0;
  int32_t n = 0;
  while (caption[n] && n < size - 1) {
    buffer[n] = caption[n];
    ++n;
  }
  buffer[n] = 0;
  return n;
}
