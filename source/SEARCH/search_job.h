// SearchJobData: a search-job record together with the storage its pointer
// fields point at, so that a caller fills texts and lists and hands the
// record to the engine without managing that storage itself. CSearchJob
// adds the search filter the script commands fill and a searcher of its own
// that every run reuses.
#pragma once

#include <cstdint>
#include <memory>

#include "API/lxh_job_records.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/search_filter.h"
#include "SEARCH/search_settings.h"

class Searcher;

class SearchJobData : public lxhSearchJob {
 public:
  static constexpr int kListText = 512;  // first text size of each list
  static constexpr int kRequestChars = 8192;

  SearchJobData();
  SearchJobData(const SearchJobData&) = delete;
  SearchJobData& operator=(const SearchJobData&) = delete;

  // Points the record's list, request and table fields at the storage here.
  // Run it after changing the storage and before handing the record over.
  void bindFields();
  // A caller's table of n documents in place of the old one (none when
  // n <= 0), then bindFields.
  void allocFileTable(int32_t n);
  // The record cleared (its size kept), both texts, every list and the
  // table's count emptied, then bindFields.
  void clear();

  StringList& indexes() { return indexes_; }  // folders to search
  StringList& spare() { return spare_; }
  StringList& directories() { return directories_; }        // filesToSearch.dirs
  StringList& includeFilters() { return includeFilters_; }  // filesToSearch.includeFilters
  StringList& excludeFilters() { return excludeFilters_; }  // filesToSearch.excludeFilters
  XString& conditions() { return conditions_; }             // over fileConditions
  XString& requestText() { return request_; }               // request2
  lxhRetrievedFileTable* fileTable() { return table_.get(); }

 private:
  StringList indexes_{kListText};
  StringList spare_{kListText};
  StringList directories_{kListText};
  StringList includeFilters_{kListText};
  StringList excludeFilters_{kListText};
  XString conditions_;
  XString request_{kRequestChars + 1};
  std::unique_ptr<RetrievedFileTableOwner> table_;  // or none
};

class CSearchJob : public SearchJobData {
 public:
  static constexpr int32_t kSearchFiles = 1;
  static constexpr int32_t kSearchIndexes = 2;

  // flags: kSearchFiles and kSearchIndexes set the job's actions; the
  // job's searchers are made with settings.
  explicit CSearchJob(int32_t flags, const SearchSettings& settings = SearchSettings());
  ~CSearchJob();

  // Runs the job through lxhsDoSearchJob on this job's searcher (made when
  // there is none); the search's result.
  int16_t execute();
  // As SearchJobData::clear; the job keeps its searcher.
  void clear();

  SearchFilter& filter() { return filter_; }
  Searcher* searcher() const { return searcher_.get(); }

 private:
  SearchFilter filter_;
  SearchSettings settings_;             // for the searchers it makes
  std::unique_ptr<Searcher> searcher_;  // freed before the storage
};
