// A program of one's own in C++, built against an installed lexcore with
// find_package(lexcore): the same job as search_folder.c, written with the
// records' C++ constructors and helpers.
// Usage: search_folder PRIVATE_DIR INDEX_DIR FOLDER REQUEST
#include <cstdio>
#include <string>

#include <lexcore/lxh_api.h>

namespace {

constexpr int kMaxFound = 100;

// Messages the engine posts outside a job's list.
void showMessage(void*, const char* text) { std::fprintf(stderr, "%s\n", text); }

int failed(const char* job, const lxhErrorHandler& errors) {
  std::fprintf(stderr, "%s failed\n", job);
  for (int32_t i = 0; i < errors.count; ++i) std::fprintf(stderr, "%s [%s]\n", errors.getMessage(i), errors.getArg1(i));
  return 1;
}

// Indexes folder into indexDir and prints what request finds there.
int indexAndSearch(const std::string& indexDir, const std::string& folder, const std::string& request) {
  lxhErrorHandler errors(20, 4096);
  int16_t result = -1;

  lxhIndexJob index;
  index.errorHandler = &errors;
  std::snprintf(index.indexName, sizeof index.indexName, "%s", "Folder");
  std::snprintf(index.indexPath, sizeof index.indexPath, "%s", indexDir.c_str());
  std::snprintf(index.toAdd.dir, sizeof index.toAdd.dir, "%s", folder.c_str());
  index.create = 1;
  index.add = 1;
  lxhsDoIndexJob(&index, &result);
  if (result != 0) return failed("index", errors);

  const std::string indexes = indexDir + '\0';  // a string set of one folder
  RetrievedFileTableOwner table(kMaxFound);
  lxhSearchJob search;
  search.errorHandler = &errors;
  std::snprintf(search.request, sizeof search.request, "%s", request.c_str());
  search.indexesToSearch = indexes.c_str();
  search.action.searchIndexes = 1;
  search.output.listingFlags = lxhSearchJob::kResultsInMemory;
  search.resultsBuffer = &table;
  search.maxFilesToRetrieve = kMaxFound;
  lxhsDoSearchJob(&search, &result);
  if (result != 0) return failed("search", errors);

  for (int32_t i = 0; i < table.count; ++i) {
    const RetrievedFile* file = table.item(i);
    std::printf("%d %s\n", static_cast<int>(file->hitCount), file->fileName);
  }
  std::printf("%d files, %d hits\n", static_cast<int>(search.fileCount), static_cast<int>(search.hitCount));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PRIVATE_DIR INDEX_DIR FOLDER REQUEST\n", argv[0]);
    return 2;
  }
  lxhInitInfo init;
  std::snprintf(init.WorkDir, sizeof init.WorkDir, "%s", argv[1]);
  init.pShowErrorFn = showMessage;
  int16_t result = -1;
  lxhsDoInit(&init, &result);
  if (result != 0) {
    std::fprintf(stderr, "init failed: %s\n", init.errorText ? init.errorText : "");
    return 1;
  }
  const int status = indexAndSearch(argv[2], argv[3], argv[4]);
  lxhsDoShutDown(&result);
  return status;
}
