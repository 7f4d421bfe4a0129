// What the benchmarks share: every file of the corpus read as plain text,
// and the index job that makes a new index of the corpus folder.
#pragma once

#include <cstdio>
#include <string>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "API/viewer_records.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/plain_text_import.h"
#include "IMPORT/viewer_table.h"

namespace lxbench {

inline ImportBase* makeText(MakeViewerParams* params) {
  return new ImportAnsi(new InputFromISource(params->source));
}

// Registers a format that reads any file as plain text.
inline void registerCorpusText() {
  ViewerInfo text;
  std::snprintf(text.name, sizeof text.name, "%s", "Bench Text");
  text.flags = ViewerInfo::kMakesImport;
  text.namePatterns = "*\0";
  text.namePatternScore = 60;
  text.makeImport = &makeText;
  lxhRegisterViewer(&text);
}

// Creates the index at index and adds every file of corpus to it.
inline void prepareCorpusJob(lxhIndexJob& job, const std::string& corpus, const std::string& index) {
  std::snprintf(job.indexName, sizeof job.indexName, "%s", "Bench Index");
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", index.c_str());
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", corpus.c_str());
  job.create = 1;
  job.add = 1;
  job.addToLibrary = 0;
}

}  // namespace lxbench
