// A live engine and an index that its own index job made over a folder of
// documents, for tests that search real indexes. Header only: include it
// from test programs that link the engine.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "API/lxh_results_api.h"
#include "API/lxh_search_notification_item.h"
#include "support/temp_dir.h"

namespace lxtest {

class EngineIndex {
 public:
  // Starts the engine on folders of its own. 0 or the engine's result.
  int16_t start() {
    lxhInitInfo info;
    std::snprintf(info.WorkDir, sizeof info.WorkDir, "%s", work_.path().c_str());
    std::snprintf(info.HomeDir, sizeof info.HomeDir, "%s", home_.path().c_str());
    int16_t r = 7;
    lxhsDoInit(&info, &r);
    return r;
  }
  ~EngineIndex() { stop(); }
  // Shuts the engine down, however often it was started.
  void stop() {
    while (dllInterface::current()) {
      int16_t r = 0;
      lxhsDoShutDown(&r);
    }
  }
  // Writes a file into the engine's private folder; its path.
  std::string writePrivate(const std::string& name, const std::string& bytes) const { return work_.write(name, bytes); }
  std::string privateFile(const std::string& name) const { return work_.file(name); }
  // Writes the documents (name -> text) and indexes them into a new index
  // named name. The index job's result.
  int16_t make(const char* name, const std::map<std::string, std::string>& documents) {
    for (const auto& [file, text] : documents) docs_.write(file, text);
    folder_ = index_.file("index");
    lxhIndexJob job;
    std::snprintf(job.indexName, sizeof job.indexName, "%s", name);
    std::snprintf(job.indexPath, sizeof job.indexPath, "%s", folder_.c_str());
    std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", docs_.path().c_str());
    job.create = 1;
    job.add = 1;
    job.addToLibrary = 0;
    int16_t r = 5;
    lxhsDoIndexJob(&job, &r);
    list_ = folder_ + std::string(1, '\0') + std::string(1, '\0');
    return r;
  }
  const std::string& folder() const { return folder_; }
  const char* indexList() const { return list_.data(); }  // the folder as a string set
  std::string document(const std::string& name) const { return docs_.file(name); }
  const std::string& documentFolder() const { return docs_.path(); }

 private:
  TempDir work_, home_, docs_, index_;
  std::string folder_, list_;
};

// One search job over an index folder, its results in memory (at most max
// documents): the documents in the order found, the job's result and its
// file count.
struct FoundDocuments {
  std::vector<RetrievedFile> documents;
  int16_t result = -1;
  int32_t fileCount = -1;
};
// Runs a search job prepared by the caller, its results in memory.
inline FoundDocuments runSearch(lxhSearchJob& job, int32_t max = 50) {
  RetrievedFileTableOwner table(max);
  job.output.listingFlags = lxhSearchJob::kResultsInMemory;
  job.resultsBuffer = &table;
  job.maxFilesToRetrieve = max;
  FoundDocuments out;
  lxhsDoSearchJob(&job, &out.result);
  out.fileCount = job.fileCount;
  for (int32_t i = 0; i < table.count; ++i) out.documents.push_back(*table.item(i));
  return out;
}

inline FoundDocuments searchIndex(const std::string& folder, const std::string& request,
                                  const std::string& conditions = "", int32_t max = 50) {
  const std::string indexes = folder + std::string(2, '\0');
  lxhSearchJob job;
  std::snprintf(job.request, sizeof job.request, "%s", request.c_str());
  std::snprintf(job.fileConditions, sizeof job.fileConditions, "%s", conditions.c_str());
  job.action.searchIndexes = 1;
  job.indexesToSearch = indexes.data();
  return runSearch(job, max);
}

// The file names (without their folders) that each request finds in the
// index; a request that finds nothing has an empty set. Indexes that answer
// alike give equal maps.
inline std::map<std::string, std::set<std::string>> foundNames(const std::string& folder,
                                                               const std::vector<std::string>& requests) {
  std::map<std::string, std::set<std::string>> out;
  for (const std::string& r : requests) {
    std::set<std::string>& names = out[r];
    for (const RetrievedFile& f : searchIndex(folder, r).documents) {
      const std::string path = f.fileName;
      names.insert(path.substr(path.rfind('/') + 1));
    }
  }
  return out;
}

// The file names (without their folders) of a result set's documents, read
// one by one through lxhSR_GetDocInfo; the set is freed.
inline std::set<std::string> namesReadAndFreed(lxhSearchResultsHandle set) {
  std::set<std::string> names;
  lxhSearchNotificationItem item;
  for (int32_t i = 0; lxhSR_GetDocInfo(set, i, &item) == 0; ++i) {
    const std::string path = item.fileName ? item.fileName : "";
    names.insert(path.substr(path.rfind('/') + 1));
  }
  lxhSR_Free(set);
  return names;
}

}  // namespace lxtest
