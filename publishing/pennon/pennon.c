/* libPennon.so: the publisher's texts and dialog templates by number. The
   tables come from Pennon.txt through pennon_gen. */
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>

#define EXPORT __attribute__((visibility("default")))

struct PennonEntry {
  uint32_t id;
  const char16_t* text;
};

#include "pennon_tables.inc"

/* Copies at most size - 1 units and a null; the units copied, 0 when the
   table has no entry id. */
static int32_t copyEntry(const struct PennonEntry* table, size_t count, uint32_t id, char16_t* buffer,
                         int32_t size) {
  if (!buffer || size <= 0) return 0;
  for (size_t i = 0; i < count; ++i) {
    if (table[i].id != id) continue;
    int32_t n = 0;
    while (table[i].text[n] && n < size - 1) {
      buffer[n] = table[i].text[n];
      ++n;
    }
    buffer[n] = 0;
    return n;
  }
  buffer[0] = 0;
  return 0;
}

EXPORT int32_t LoadResourceString(uint32_t id, char16_t* buffer, int32_t size) {
  return copyEntry(kTexts, sizeof kTexts / sizeof kTexts[0], id, buffer, size);
}

EXPORT int32_t LoadResourceTemplate(uint32_t id, char16_t* buffer, int32_t size) {
  return copyEntry(kTemplates, sizeof kTemplates / sizeof kTemplates[0], id, buffer, size);
}
