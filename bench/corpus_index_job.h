// What the benchmarks share: the index job that makes a new index of the
// corpus folder, each file read through the engine's own format recognition,
// and a search callback that counts the found documents and their hits.
#pragma once

#include <cstdio>
#include <string>

#include "API/lxh_job_records.h"

namespace lxbench {

// A search job's report callback: data is int32_t[2], documents and hits,
// added to for each found document (lxhReportFound).
inline int32_t countFound(void* data, ReportMessage* m) {
  if (m->code == lxhReportFound) {
    auto* out = static_cast<int32_t*>(data);
    out[0] += 1;
    out[1] += static_cast<int32_t>(m->word1);
  }
  return 0;
}

// Creates the index at index and adds every file of corpus and its subfolders.
inline void prepareCorpusJob(lxhIndexJob& job, const std::string& corpus, const std::string& index) {
  std::snprintf(job.indexName, sizeof job.indexName, "%s", "Bench Index");
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", index.c_str());
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s<+>", corpus.c_str());  // with its subfolders
  job.create = 1;
  job.add = 1;
  job.addToLibrary = 0;
}

}  // namespace lxbench
