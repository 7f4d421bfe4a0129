/*
 * Keeps a job record's raw pointers in step with the texts and table that own the memory. Every
 * reset or table change ends by binding the fields again, and a run binds them once more before
 * the engine call. The searcher outlives resets, so its handle is put back separately.
 */
#include "SEARCH/search_job.h"

#include "API/lxh_api.h"
#include "OBJECTS/debug_log.h"
#include "SEARCH/searcher.h"

SearchJobData::SearchJobData() : conditions_(fileConditions, sizeof fileConditions) { bindFields(); }

void SearchJobData::bindFields() {
  indexesToSearch = indexes_.text();
  filesToSearch.dirs = directories_.text();
  filesToSearch.includeFilters = includeFilters_.text();
  filesToSearch.excludeFilters = excludeFilters_.text();
  request2 = request_.text();
  resultsBuffer = table_.get();
  const int32_t max = table_ ? table_->maxCount : 0;
  // The field is 16-bit, so a table of 40000 documents is reported as 32767.
  maxFilesToRetrieve = static_cast<int16_t>(max > INT16_MAX ? INT16_MAX : max);
}

void SearchJobData::allocFileTable(int32_t n) {
  table_.reset();
  if (n > 0) table_ = std::make_unique<RetrievedFileTableOwner>(n);
  bindFields();
}

void SearchJobData::clear() {
  // Assigns only the base record, which drops its pointers but leaves the owned storage alone.
  static_cast<lxhSearchJob&>(*this) = lxhSearchJob();
  conditions_.clear();
  request_.clear();
  indexes_.clear();
  spare_.clear();
  directories_.clear();
  includeFilters_.clear();
  excludeFilters_.clear();
  if (table_) table_->count = 0;
  bindFields();
}

CSearchJob::CSearchJob(int32_t flags, const SearchSettings& settings) : settings_(settings) {
  // Must precede the action flags, which it would wipe.
  SearchJobData::clear();
  action.searchFiles = (flags & kSearchFiles) ? 1 : 0;
  action.searchIndexes = (flags & kSearchIndexes) ? 1 : 0;
  searcher_ = std::make_unique<Searcher>(settings_);
  searchHandle = searcher_.get();
}

CSearchJob::~CSearchJob() { searcher_.reset(); }

void CSearchJob::clear() {
  SearchJobData::clear();
  searchHandle = searcher_.get();
}

int16_t CSearchJob::execute() {
  if (!searcher_) searcher_ = std::make_unique<Searcher>(settings_);
  searchHandle = searcher_.get();
  bindFields();
  debugLog("CSearchJob::execute");
  // Stays -1 if the call stores no result.
  int16_t result = -1;
  lxhsDoSearchJob(this, &result);
  debugLog("after search");
  return result;
}
