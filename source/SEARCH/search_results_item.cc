#include "SEARCH/search_results_item.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "IMPORT/data_source_list.h"
#include "OBJECTS/case_tables.h"
#include "OBJECTS/country.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/xstring.h"

namespace {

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
  // The arrays keep their room: items are cleared and filled again for
  // every document a search finds.
  hits_.clear();
  wordMap_.clear();
  fields_.clear();
  if (hitDetails_) hitDetails_->clear();
  hasDocInfo_ = 0;
}

void CSearchResultsItem::addHit(int32_t wordNumber) {
  if (hits_.capacity() == 0) hits_.reserve(kBlockSize);
  hits_.push_back(wordNumber);
}

void CSearchResultsItem::addHitDetail(const char* text) {
  if (!hitDetails_) hitDetails_ = std::make_unique<DStringList>();
  hitDetails_->add(text);
}

const DStringList& CSearchResultsItem::hitDetails() const {
  static const DStringList* const none = new DStringList();
  return hitDetails_ ? *hitDetails_ : *none;
}

void CSearchResultsItem::setHitCount(int32_t n) {
  hits_.resize(n > 0 ? static_cast<size_t>(n) : 0);  // new entries 0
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
  record_.hits = hits_.empty() ? nullptr : hits_.data();
  record_.wordMap = wordMap_.empty() ? nullptr : wordMap_.data();
  record_.wordMapCount = static_cast<int16_t>(wordMap_.size());
  record_.hitDetails = hitDetails_ && hitDetails_->count() > 0 ? hitDetails_->text() : nullptr;
}

namespace {

bool equalNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (lx::toLowerChar(*a) != lx::toLowerChar(*b)) return false;
  return *a == *b;
}

void addPair(DStringList& list, const char* name, const char* value) {
  list.add(name);
  list.add(value ? value : "");
}

void addNumber(DStringList& list, const char* name, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  addPair(list, name, text);
}

}  // namespace

void CSearchResultsItem::assign(const CSearchResultsItem& other) {
  if (&other == this) return;
  record_ = other.record_;
  hits_ = other.hits_;
  wordMap_ = other.wordMap_;
  fields_ = other.fields_;
  if (other.hitDetails_ && other.hitDetails_->count() > 0) {
    if (!hitDetails_) hitDetails_ = std::make_unique<DStringList>();
    *hitDetails_ = *other.hitDetails_;
  } else if (hitDetails_) {
    hitDetails_->clear();
  }
  hasDocInfo_ = other.hasDocInfo_;
  bindFields();
}

void CSearchResultsItem::setFromRecord(const lxhSearchNotificationItem& source, bool keepMap) {
  clear();
  record_.modified.copy(source.modified);
  record_.hitCount = source.hitCount;
  record_.wordCount = source.wordCount;
  record_.size = source.size;
  record_.score = source.score;
  record_.docId = source.docId;
  record_.indexNumber = source.indexNumber;
  record_.typeId = source.typeId;
  setFields(source.fileName, source.title, source.displayName, source.userFields, source.location,
            source.shortName, source.indexPath);
  if (source.hits && source.hitCount > 0) hits_.assign(source.hits, source.hits + source.hitCount);
  if (keepMap && source.wordMap && source.wordMapCount > 0)
    wordMap_.assign(source.wordMap, source.wordMap + source.wordMapCount);
  if (source.hitDetails && !isBlank(source.hitDetails)) {
    if (!hitDetails_) hitDetails_ = std::make_unique<DStringList>();
    hitDetails_->setFromMultiString(source.hitDetails);
  }
  bindFields();
}

void CSearchResultsItem::toRecord(lxhSearchNotificationItem& out) {
  bindFields();
  out.copy(record_);
}

const char* CSearchResultsItem::userFieldValue(const char* name) const {
  if (isBlank(name)) return "";
  for (int32_t i = 0; i + 1 < fields_.count(); i += 2)
    if (equalNoCase(fields_.at(i), name)) return fields_.at(i + 1);
  return "";
}

void CSearchResultsItem::getFieldStrings(DStringList& list) const {
  addPair(list, "_filename", record_.fileName);
  addPair(list, "_displayName", record_.displayName);
  addPair(list, "_title", record_.title);
  addPair(list, "_indexPath", record_.indexPath);
  addNumber(list, "_score", record_.scorePercent);
  addNumber(list, "_hitcount", record_.hitCount);
  addNumber(list, "_size", record_.size);
  addNumber(list, "_wordcount", record_.wordCount);
  addNumber(list, "_iindex", record_.indexNumber);

  DateTime when;
  when.setFromFileDate(record_.modified);
  char text[Country::kTextSize];
  addPair(list, "_date", theCountry().dateText(text, when));
  std::snprintf(text, sizeof text, "M%2.2d/D%2.2d/Y%4.4d", record_.modified.month, record_.modified.day,
                record_.modified.year);
  addPair(list, "_genericDate", text);
  addPair(list, "_time", theCountry().timeText(text, when));

  XString location(1024), shortName(512);
  splitDocumentName(location, shortName, record_.fileName ? record_.fileName : "",
                    record_.displayName ? record_.displayName : "");
  addPair(list, "_shortName", shortName.text());
  addPair(list, "_location", location.text());
  for (int32_t i = 12; i + 1 < fields_.count(); i += 2) addPair(list, fields_.at(i), fields_.at(i + 1));
  if (hitDetails_ && hitDetails_->count() > 0) {
    std::string joined;
    for (int32_t i = 0; i < hitDetails_->count(); ++i) {
      if (i) joined += "\r\n";
      joined += hitDetails_->at(i);
    }
    addPair(list, "_hitDetails", joined.c_str());
  }
}
