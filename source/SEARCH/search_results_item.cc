#include "SEARCH/search_results_item.h"

#include <cstring>

namespace {

// The array's elements in one block (a new array when they span several).
template <typename T>
void makeSingleBlock(std::unique_ptr<ArrayV<T>>& array) {
  if (array->blockCount() <= 1) return;
  const int32_t n = array->getCount();
  auto single = std::make_unique<ArrayV<T>>(n > CSearchResultsItem::kBlockSize ? n : CSearchResultsItem::kBlockSize, 1);
  for (int32_t i = 0; i < n; ++i) single->append(array->at(i));
  array = std::move(single);
}

bool isBlank(const char* s) {
  if (!s) return true;
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t') return false;
  return true;
}

}  // namespace

CSearchResultsItem::CSearchResultsItem() { clear(); }

void CSearchResultsItem::clear() {
  record_ = lxhSearchNotificationItem();
  record_.scorePercent = -1;
  hits_ = std::make_unique<ArrayV<int32_t>>(kBlockSize, 1);
  wordMap_ = std::make_unique<ArrayV<WordMapEntry>>(kBlockSize, 1);
  fields_.clear();
  hitDetails_.clear();
  hasDocInfo_ = 0;
}

void CSearchResultsItem::setHitCount(int32_t n) {
  if (n < 0) n = 0;
  if (n < hits_->getCount()) {
    hits_->setCount(n);
    return;
  }
  while (hits_->getCount() < n) hits_->append(0);
}

void CSearchResultsItem::setFields(const char* fileName, const char* title, const char* displayName,
                                   const char* userFields, const char* location, const char* shortName,
                                   const char* indexPath) {
  fields_.clear();
  fields_.add("_filename");
  fields_.add(fileName);
  fields_.add("_title");
  fields_.add(title);
  fields_.add("_displayName");
  fields_.add(displayName);
  fields_.add("_location");
  fields_.add(location);
  fields_.add("_shortName");
  fields_.add(shortName);
  fields_.add("_indexPath");
  fields_.add(indexPath);
  if (userFields)
    for (const char* s = userFields; *s; s += std::strlen(s) + 1) fields_.add(s);
  bindFields();
  if (!isBlank(fileName)) hasDocInfo_ = 1;
}

void CSearchResultsItem::bindFields() {
  const int32_t n = fields_.count();
  auto value = [&](int32_t i) -> const char* { return i < n ? fields_.at(i) : nullptr; };
  record_.fileName = value(1);
  record_.title = value(3);
  record_.displayName = value(5);
  record_.location = value(7);
  record_.shortName = value(9);
  record_.indexPath = value(11);
  record_.userFields = n >= 13 ? fields_.at(12) : nullptr;
  makeSingleBlock(hits_);
  makeSingleBlock(wordMap_);
  record_.hits = hits_->getCount() > 0 ? &hits_->at(0) : nullptr;
  record_.wordMap = wordMap_->getCount() > 0 ? &wordMap_->at(0) : nullptr;
  record_.wordMapCount = static_cast<int16_t>(wordMap_->getCount());
  record_.hitDetails = hitDetails_.count() > 0 ? hitDetails_.text() : nullptr;
}
