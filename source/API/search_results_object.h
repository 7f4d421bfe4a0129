// SearchResults: the automation object over a copy of a search's result
// set. One document at a time is current (GetNthDoc); DocName and
// DocDetails make document 0 current when none is.
#pragma once

#include <memory>
#include <string>

#include "API/automation_members.h"
#include "OBJECTS/dstring_list.h"
#include "SEARCH/search_results_item.h"

class CSearchResults;

namespace lx {

class SearchResults : public AutomationObject {
 public:
  // Owns set.
  explicit SearchResults(CSearchResults* set);
  ~SearchResults() override;

  CSearchResults& set() { return *set_; }
  // Makes document position current; false (and none current) outside the set.
  bool getNthDoc(int32_t position);
  std::string docName();
  int32_t docHitCount() const;
  std::string docDetails();
  std::string docHits() const;
  std::string docDetailItem(const std::string& name) const;
  std::string hitByteOffsets();

 private:
  static const DispatchTable& table();
  void selectFirstWhenNone();

  std::unique_ptr<CSearchResults> set_;
  CSearchResultsItem item_;
  int32_t position_ = -1;
  DStringList details_{1024};
  std::string detailsText_;
};

// A new SearchResults owning set (freed here when memory is short); null then.
IDispatch* newSearchResults(CSearchResults* set);

}  // namespace lx
