/* A stand-in of the unzip module for tests, copied into a test home folder
   as libdunzip32.so. It holds three items "item0.txt" .. "item2.txt" and
   answers code C to function F when the archive is named ".../fake-F-C.zip";
   every other call succeeds. An extraction writes "fake item N" into the
   file the rename callback names. */
#include <stdio.h>
#include <string.h>

#include "plugins/dunzip/dunzip_api.h"

enum { kItems = 3 };

static int chosenCode(const DunzipCommand* c) {
  const char* slash = c->zipFile ? strrchr(c->zipFile, '/') : NULL;
  int function = 0, code = 0;
  if (slash && sscanf(slash + 1, "fake-%d-%d", &function, &code) == 2 && function == c->function) return code;
  return 0;
}

static void fill(DunzipCommand* c, int index) {
  if (!c->item) return;
  memset(c->item, 0, sizeof *c->item);
  c->item->index = (uint16_t)index;
  c->item->size = 11;
  snprintf(c->item->dateTime, sizeof c->item->dateTime, "01/02/2003 04:05");
  snprintf(c->item->name, sizeof c->item->name, "item%d.txt", index);
}

__attribute__((visibility("default"))) int32_t dunzip(DunzipCommand* c) {
  if (!c || c->structSize != (int32_t)sizeof *c) return DUNZIP_BAD_COMMAND;
  const int code = chosenCode(c);
  if (code != 0) {
    if (c->message) c->message(code, c->index, "chosen by the test");
    return code;
  }
  /* The block's state field is the search cursor. */
  switch (c->function) {
    case DUNZIP_RELEASE: c->state = NULL; return DUNZIP_OK;
    case DUNZIP_COUNT:
      c->itemCount = kItems;
      c->state = NULL;
      return DUNZIP_OK;
    case DUNZIP_FIRST: fill(c, 0); return DUNZIP_OK;
    case DUNZIP_ITEM:
      if (c->index < 0 || c->index >= kItems) return DUNZIP_INDEX_OUT_OF_BOUNDS;
      fill(c, c->index);
      return DUNZIP_OK;
    case DUNZIP_FIND_NEXT: {
      int i = (int)(intptr_t)c->state;
      for (; i < kItems; ++i) {
        char quoted[64];
        snprintf(quoted, sizeof quoted, "\"item%d.txt\"", i);
        if (c->pattern && strcmp(c->pattern, quoted) == 0) break;
      }
      if (i >= kItems) return DUNZIP_NOTHING_TO_DO;
      c->state = (void*)(intptr_t)(i + 1);
      fill(c, i);
      return DUNZIP_OK;
    }
    case DUNZIP_EXTRACT: {
      char name[DUNZIP_OUTPUT_NAME_SIZE] = "";
      if (!c->rename || c->rename(name, c->renameData) != 0 || !name[0]) return DUNZIP_CREATE_OUTPUT;
      FILE* f = fopen(name, "wb");
      if (!f) return DUNZIP_CREATE_OUTPUT;
      fprintf(f, "fake item %d", c->index);
      fclose(f);
      return DUNZIP_OK;
    }
    default: return DUNZIP_BAD_COMMAND;
  }
}
