/* A program of one's own in C, built against an installed lexcore with
   pkg-config: it indexes a folder and searches the index.
   Usage: search_folder PRIVATE_DIR INDEX_DIR FOLDER REQUEST
   Prints "<hits> <file>" for each found file, then "<files> files, <hits>
   hits"; 0 on success, 1 when a job fails (with the job's messages). */
#include <stdio.h>
#include <string.h>

#include <lexcore/lxh_api.h>

enum { kMaxFound = 100, kMaxMessages = 20, kTextBytes = 4096 };

/* The job's message list: a C caller lends it the arrays. */
static int32_t codes[kMaxMessages];
static char texts[kTextBytes];
static char* messages[kMaxMessages];
static char* args1[kMaxMessages];
static char* args2[kMaxMessages];

static void makeErrorList(lxhErrorHandler* errors) {
  memset(errors, 0, sizeof *errors);
  errors->structSize = sizeof *errors;
  errors->codes = codes;
  errors->textBuffer = texts;
  errors->messages = messages;
  errors->args1 = args1;
  errors->args2 = args2;
  errors->textBufferSize = kTextBytes;
  errors->maxMessages = kMaxMessages;
}

/* Messages the engine posts outside a job's list. */
static void showMessage(void* data, const char* text) {
  (void)data;
  fprintf(stderr, "%s\n", text);
}

static int failed(const char* job, const lxhErrorHandler* errors) {
  fprintf(stderr, "%s failed\n", job);
  for (int32_t i = 0; i < errors->count; ++i) fprintf(stderr, "%s [%s]\n", errors->messages[i], errors->args1[i]);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s PRIVATE_DIR INDEX_DIR FOLDER REQUEST\n", argv[0]);
    return 2;
  }
  lxhInitInfo init;
  memset(&init, 0, sizeof init);
  init.structSize = sizeof init;
  snprintf(init.WorkDir, sizeof init.WorkDir, "%s", argv[1]);
  init.pShowErrorFn = showMessage;
  int16_t result = -1;
  lxhsDoInit(&init, &result);
  if (result != 0) {
    fprintf(stderr, "init failed: %s\n", init.errorText ? init.errorText : "");
    return 1;
  }

  int status = 0;
  lxhErrorHandler errors;
  makeErrorList(&errors);

  lxhIndexJob index;
  memset(&index, 0, sizeof index);
  index.structSize = sizeof index;
  index.errorHandler = &errors;
  snprintf(index.indexName, sizeof index.indexName, "%s", "Folder");
  snprintf(index.indexPath, sizeof index.indexPath, "%s", argv[2]);
  snprintf(index.toAdd.dir, sizeof index.toAdd.dir, "%s", argv[3]);
  index.create = 1;
  index.add = 1;
  lxhsDoIndexJob(&index, &result);
  if (result != 0) {
    status = failed("index", &errors);
  } else {
    /* A string set of one index folder: the text, then an empty text. */
    char indexes[sizeof index.indexPath + 1] = {0};
    memcpy(indexes, index.indexPath, sizeof index.indexPath);

    static RetrievedFile found[kMaxFound];
    static int32_t order[kMaxFound];
    lxhRetrievedFileTable table = {found, order, kMaxFound, 0};

    lxhSearchJob search;
    memset(&search, 0, sizeof search);
    search.structSize = sizeof search;
    search.errorHandler = &errors;
    snprintf(search.request, sizeof search.request, "%s", argv[4]);
    search.indexesToSearch = indexes;
    search.action.searchIndexes = 1;
    search.output.listingFlags = lxhResultsInMemory;
    search.resultsBuffer = &table;
    search.maxFilesToRetrieve = kMaxFound;
    lxhsDoSearchJob(&search, &result);
    if (result != 0) {
      status = failed("search", &errors);
    } else {
      for (int32_t i = 0; i < table.count; ++i) {
        const RetrievedFile* file = &table.fileTable[table.sortOrder[i]];
        printf("%d %s\n", (int)file->hitCount, file->fileName);
      }
      printf("%d files, %d hits\n", (int)search.fileCount, (int)search.hitCount);
    }
  }
  lxhsDoShutDown(&result);
  return status;
}
