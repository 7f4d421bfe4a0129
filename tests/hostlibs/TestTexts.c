/* A program's resource library for tests: texts by number, as a program's
   own resource library gives them. */
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>

#define EXPORT __attribute__((visibility("default")))

static const struct {
  uint32_t id;
  const char16_t* text;
} kTexts[] = {
    {100, u"Copy of %s"},      /* first copy of a name */
    {101, u"Copy (%d) of %s"}, /* numbered copy: number, rest */
    {102, u"Copy "},           /* the copy prefix */
    {103, u"of "},             /* the connector */
    {104, u""},                /* an empty connector */
    {110, u"Folder not found"},
    {111, u"Sitecaster"},
};

EXPORT int32_t LoadResourceString(uint32_t id, char16_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  for (size_t i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i) {
    if (kTexts[i].id != id) continue;
    int32_t n = 0;
    while (kTexts[i].text[n] && n < size - 1) {
      buffer[n] = kTexts[i].text[n];
      ++n;
    }
    buffer[n] = 0;
    return n;
  }
  return 0;
}
