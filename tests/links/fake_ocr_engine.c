/* A fake OCR engine library: the eleven entries of the OCR interface (the
   build without OCRProcessImagesEx2 lacks that one). Each call, and the
   library's loading and unloading, is appended to the file that
   LXTEST_OCR_LOG names, one line each:

     load ENGINE
     call NAME ENGINE ANSWER CWD ARG...
     unload ENGINE

   The answer is made from the name and the arguments, so that a test can see
   it came back unchanged. */
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

#ifndef ENGINE_NAME
#error "ENGINE_NAME names the build"
#endif

static void note(const char* line) {
  const char* log = getenv("LXTEST_OCR_LOG");
  if (!log) return;
  FILE* f = fopen(log, "a");
  if (!f) return;
  fputs(line, f);
  fclose(f);
}

__attribute__((constructor)) static void loaded(void) { note("load " ENGINE_NAME "\n"); }
__attribute__((destructor)) static void unloaded(void) { note("unload " ENGINE_NAME "\n"); }

static int32_t answer(const char* name, int count, ...) {
  uint32_t h = 2166136261u;
  for (const char* p = name; *p; ++p) h = (h ^ (uint8_t)*p) * 16777619u;
  char line[8192];
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) strcpy(cwd, "?");
  intptr_t args[8];
  va_list ap;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) {
    args[i] = va_arg(ap, intptr_t);
    h = (h ^ (uint32_t)args[i]) * 16777619u;
  }
  va_end(ap);
  int32_t result = (int32_t)(h & 0x3FFFFFFF);
  int n = snprintf(line, sizeof line, "call %s %s %d %s", name, ENGINE_NAME, result, cwd);
  for (int i = 0; i < count && n < (int)sizeof line; ++i)
    n += snprintf(line + n, sizeof line - (size_t)n, " %ld", (long)args[i]);
  if (n < (int)sizeof line - 1) strcat(line, "\n");
  note(line);
  return result;
}

EXPORT int32_t OCRInitialize(intptr_t a, intptr_t b, intptr_t c) { return answer("OCRInitialize", 3, a, b, c); }
EXPORT int32_t OCRUninitialize(intptr_t a) { return answer("OCRUninitialize", 1, a); }
EXPORT int32_t OCRGetProductName(intptr_t a, intptr_t b) { return answer("OCRGetProductName", 2, a, b); }
EXPORT int32_t OCRListFormats(intptr_t a, intptr_t b) { return answer("OCRListFormats", 2, a, b); }
EXPORT int32_t OCRPreferences(intptr_t a, intptr_t b) { return answer("OCRPreferences", 2, a, b); }
EXPORT int32_t OCRProcessImagesEx(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g,
                                  intptr_t h) {
  return answer("OCRProcessImagesEx", 8, a, b, c, d, e, f, g, h);
}
#ifndef WITHOUT_EX2
EXPORT int32_t OCRProcessImagesEx2(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  return answer("OCRProcessImagesEx2", 4, a, b, c, d);
}
#endif
EXPORT int32_t OCRSetFlags(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  return answer("OCRSetFlags", 4, a, b, c, d);
}
EXPORT int32_t OCRGetCurrentLanguage(intptr_t a) { return answer("OCRGetCurrentLanguage", 1, a); }
EXPORT int32_t OCRSetCurrentLanguage(intptr_t a) { return answer("OCRSetCurrentLanguage", 1, a); }
EXPORT int32_t OCRGetLanguageInfo(intptr_t a, intptr_t b) { return answer("OCRGetLanguageInfo", 2, a, b); }
