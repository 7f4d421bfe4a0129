/* An external viewer module for tests. With LXTEST_PARSERS undefined it
   offers three parsers, "Module Test Alpha" .. "Gamma", each recognising a
   document that begins with "LXMODA" .. "LXMODC" and reading the text after
   it; built with LXTEST_PARSERS=0 it answers -1 at once. Either way it
   offers the provider "lxmod://", whose documents are "LXMODA provided "
   and the name. lxtestCalls tells the indexes lxhMakeViewerInfo was asked. */
#include <stdlib.h>
#include <string.h>

#include "source/API/viewer_info.h"

#define EXPORT __attribute__((visibility("default")))

#ifndef LXTEST_PARSERS
/* kNames and kSignatures have three entries, so a build may not set this above 3. */
#define LXTEST_PARSERS 3
#endif

enum { kSignatureLength = 6 };

static const char* const kNames[3] = {"Module Test Alpha", "Module Test Beta", "Module Test Gamma"};
static const uint8_t kSignatures[3][kSignatureLength + 1] = {"LXMODA", "LXMODB", "LXMODC"};

/* Holds the first 16 indexes asked; later ones are neither stored nor counted. */
static int32_t gCalls[16];
static int32_t gCallCount;

/* The indexes asked so far into calls (up to max); their count. */
EXPORT int32_t lxtestCalls(int32_t* calls, int32_t max) {
  for (int32_t i = 0; i < gCallCount && i < max; ++i) calls[i] = gCalls[i];
  /* The count may exceed max, which tells the caller that its array was too short. */
  return gCallCount;
}

/* The whole document in memory. at is the next byte to hand out and never passes size. */
typedef struct {
  char* text;
  uint32_t size;
  uint32_t at;
} Document;

static void* makeViewer(lxhInputSource* source) {
  Document* d = calloc(1, sizeof *d);
  if (!d) return NULL;
  /* The extra byte keeps the request non-zero for an empty source. */
  d->text = malloc(source->size + 1u);
  if (!d->text) {
    free(d);
    return NULL;
  }
  if (source->seek) source->seek(source->data, 0);
  while (d->size < source->size) {
    const int32_t got = source->read(source->data, d->text + d->size, (int32_t)(source->size - d->size));
    /* A source that ends early or fails leaves a shorter document, since size counts only the
       bytes received. */
    if (got <= 0) break;
    d->size += (uint32_t)got;
  }
  /* Reading starts after the signature: at 6 in a 26-byte document, at 4 in one of only 4 bytes. */
  d->at = d->size < kSignatureLength ? d->size : kSignatureLength;
  return d;
}

static void destroyViewer(void* handle) {
  Document* d = handle;
  if (!d) return;
  free(d->text);
  free(d);
}

static void readTextBlock(void* handle, TextBlock* block) {
  Document* d = handle;
  uint32_t n = d->size - d->at;
  if (n > block->bufferSize) n = block->bufferSize;
  memset(&block->position, 0, sizeof block->position);
  /* The block's starting offset, in the form seekTextBlock takes to return here. */
  block->position.words[0] = d->at;
  if (n) memcpy(block->buffer, d->text + d->at, n);
  block->length = n;
  d->at += n;
  /* Progress in thousandths: with 16 of 26 bytes handed out it is 615. The 64-bit product cannot
     overflow. At the end, length is 0 and progress 1000. */
  block->progress = d->size ? (uint32_t)(1000ull * d->at / d->size) : 1000;
}

static void seekTextBlock(void* handle, TextPosition* position) {
  Document* d = handle;
  uint32_t at = position->words[0];
  /* Offsets inside the signature move to its end, and the next line caps them at the document's
     size. */
  if (at < kSignatureLength) at = kSignatureLength;
  d->at = at < d->size ? at : d->size;
}

static void getFileInfo(void* handle, FileInfo* info) {
  Document* d = handle;
  info->size = d->size;
}

EXPORT int32_t lxhMakeViewerInfo(int32_t index, ViewerInfo* info) {
  /* Recorded before the range check, so refused indexes show up in lxtestCalls as well. */
  if (gCallCount < (int32_t)(sizeof gCalls / sizeof gCalls[0])) gCalls[gCallCount++] = index;
  if (index < 0 || index >= LXTEST_PARSERS) return -1;
  strcpy(info->name, kNames[index]);
  info->signature = kSignatures[index];
  info->signatureLength = kSignatureLength;
  info->signatureScore = 500;
  info->flags = lxhViewerCharMode0;
  info->makeViewer = makeViewer;
  info->destroyViewer = destroyViewer;
  info->readTextBlock = readTextBlock;
  info->seekTextBlock = seekTextBlock;
  info->getFileInfo = getFileInfo;
  return 0;
}

typedef struct {
  char text[600];
  uint32_t at;
} Provided;

static int32_t providedSeek(void* data, int32_t position) {
  Provided* p = data;
  p->at = (uint32_t)position;
  return 0;
}

static int32_t providedRead(void* data, void* buffer, int32_t count) {
  Provided* p = data;
  const uint32_t size = (uint32_t)strlen(p->text);
  /* A position at or past the end reads 0 bytes, which ends the loop in makeViewer. */
  uint32_t n = p->at < size ? size - p->at : 0;
  if (n > (uint32_t)count) n = (uint32_t)count;
  memcpy(buffer, p->text + p->at, n);
  p->at += n;
  return (int32_t)n;
}

static int32_t openDocument(void* data, const char* name, lxhInputSource* out) {
  (void)data;
  Provided* p = calloc(1, sizeof *p);
  if (!p) return -1;
  strcpy(p->text, "LXMODA provided ");
  /* The 16-character prefix, at most 500 characters of the name and the terminator take 517 of the
     600 bytes. */
  strncat(p->text, name, 500);
  memset(out, 0, sizeof *out);
  /* The name is not copied, so the caller's string must outlive its use through out. */
  out->name = name;
  out->size = (uint32_t)strlen(p->text);
  out->data = p;
  out->seek = providedSeek;
  out->read = providedRead;
  /* Plain free is enough because the document is a single allocation with its text inside. */
  out->release = free;
  return 0;
}

EXPORT void lxhMakeDataSourceProvider(DataSourceProviderInfo* info) {
  info->name = "lxmod://";
  info->openDocument = openDocument;
}
