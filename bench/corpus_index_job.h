// What the benchmarks share: the index job that makes a new index of the
// corpus folder, each file read through the engine's own format recognition.
#pragma once

#include <cstdio>
#include <string>

#include "API/lxh_job_records.h"

namespace lxbench {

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
