/*
 * Gives an automation client access to a result set, one current document at a time. getNthDoc
 * loads a document into item_, details_, detailsText_ and position_, and the other document
 * members read from these; a position_ of -1 means that none is current. Members that concern the
 * whole set, such as Count and Sort, go straight to the set. NewSearchReportJob hands a copy of it
 * to a report object.
 */
#include "API/search_results_object.h"

#include <strings.h>

#include <new>

#include "API/lxh_api.h"
#include "API/search_report_job.h"
#include "SEARCH/search_results.h"

namespace lx {

namespace {

// Wraps a function that returns a string as a read-only member. The cast relies on the entry being
// used only in the table of SearchResults.
template <class F>
DispatchMember textMember(const char* name, DISPID id, F read) {
  return {name, id, MemberKind::kReadOnly, VT_BSTR, {},
          [read](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfText(read(static_cast<SearchResults&>(self)).c_str());
            return S_OK;
          },
          nullptr};
}

template <class F>
DispatchMember longMember(const char* name, DISPID id, F read) {
  return {name, id, MemberKind::kReadOnly, VT_I4, {},
          [read](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfI4(read(static_cast<SearchResults&>(self)));
            return S_OK;
          },
          nullptr};
}

}  // namespace

const DispatchTable& SearchResults::table() {
  using R = SearchResults;
  static const DispatchTable t = {
      longMember("Count", 1, [](R& r) { return r.set().documentCount(); }),
      textMember("DocName", 2, [](R& r) { return r.docName(); }),
      longMember("DocHitCount", 3, [](R& r) { return r.docHitCount(); }),
      textMember("DocDetails", 4, [](R& r) { return r.docDetails(); }),
      textMember("DocHits", 5, [](R& r) { return r.docHits(); }),
      {"GetNthDoc", 6, MemberKind::kMethod, VT_BOOL, {VT_I4},
       [](DispatchObject& self, VARIANT* args, VARIANT* out) {
         *out = variantOfBool(static_cast<R&>(self).getNthDoc(args[0].lVal));
         return S_OK;
       },
       nullptr},
      {"DocDetailItem", 7, MemberKind::kReadOnly, VT_BSTR, {VT_BSTR},
       [](DispatchObject& self, VARIANT* args, VARIANT* out) {
         *out = variantOfText(static_cast<R&>(self).docDetailItem(textFromBstr(args[0].bstrVal)).c_str());
         return S_OK;
       },
       nullptr},
      textMember("Request", 8, [](R& r) { return std::string(r.set().request.text()); }),
      longMember("TotalHitCount", 9, [](R& r) { return r.set().hitCount; }),
      textMember("HitByteOffsets", 10, [](R& r) { return r.hitByteOffsets(); }),
      {"Sort", 11, MemberKind::kMethod, VT_EMPTY, {VT_I4, VT_BSTR},
       [](DispatchObject& self, VARIANT* args, VARIANT*) {
         static_cast<R&>(self).set().sort(args[0].lVal, textFromBstr(args[1].bstrVal).c_str());
         return S_OK;
       },
       nullptr},
      automation::newObject<R>(
          "NewSearchReportJob", 12, MemberKind::kMethod,
          [](R& r) {
            // The report works on its own copy, so a later Sort here does not change which
            // documents its item numbers mean.
            CSearchResults* copy = r.set().copy();
            return copy ? newSearchReportJob(copy) : nullptr;
          },
          true),
      automation::action<R>("MakePdfHighlightFile", 13,
                            [](R& r) { r.set().makePdfHighlightFile(r.position_, nullptr); }),
  };
  return t;
}

SearchResults::SearchResults(CSearchResults* set) : AutomationObject(table(), kIidSearchResults), set_(set) {}

SearchResults::~SearchResults() = default;

bool SearchResults::getNthDoc(int32_t position) {
  // The old document is dropped before the checks, so a failed call leaves none current instead of
  // a mix of two.
  item_.clear();
  position_ = -1;
  details_.clear();
  detailsText_.clear();
  if (position < 0 || position >= set_->documentCount() || set_->getDocInfo(position, item_) != 0) return false;
  position_ = position;
  item_.getFieldStrings(details_);
  // details_ holds names and values in turn, so "_filename" followed by "a.txt" becomes the line
  // "_filename = a.txt". The test on i + 1 leaves out a last name that has no value.
  for (int i = 0; i + 1 < details_.count(); i += 2)
    detailsText_ += std::string(details_.at(i)) + " = " + details_.at(i + 1) + "\r\n";
  return true;
}

// In an empty set this fails and position_ stays -1, which is why the callers test it again
// afterwards.
void SearchResults::selectFirstWhenNone() {
  if (position_ < 0) getNthDoc(0);
}

std::string SearchResults::docName() {
  selectFirstWhenNone();
  const char* name = position_ < 0 ? nullptr : item_.record().fileName;
  return name ? name : "";
}

// Does not select document 0 by itself: before GetNthDoc, DocName or DocDetails has made one
// current, the answer is 0.
int32_t SearchResults::docHitCount() const { return position_ < 0 ? 0 : item_.record().hitCount; }

std::string SearchResults::docDetails() {
  selectFirstWhenNone();
  const char* name = position_ < 0 ? nullptr : item_.record().fileName;
  return name && *name ? detailsText_ : std::string();
}

std::string SearchResults::docHits() const {
  std::string out;
  if (position_ < 0) return out;
  // A space follows each number, the last one too: hits 1 and 3 give "1 3 ".
  for (int32_t hit : item_.hits()) out += std::to_string(hit) + " ";
  return out;
}

std::string SearchResults::docDetailItem(const std::string& name) const {
  // Names are compared without regard to case, and the first match wins. With no current document
  // the list is empty and the result is "".
  for (int i = 0; i + 1 < details_.count(); i += 2)
    if (strcasecmp(details_.at(i), name.c_str()) == 0) return details_.at(i + 1);
  return "";
}

std::string SearchResults::hitByteOffsets() {
  std::string out;
  if (position_ < 0) return out;
  MapHitsJob job(item_.record());
  // Starts as a failure, so a call that leaves it untouched does not pass for a success.
  int16_t result = -1;
  lxhsMapHitsInFile(&job, &item_.record(), &result);
  if (result != 0) return out;
  for (int32_t i = 0; i < job.nTableEntries; ++i) {
    // An entry is word number, byte offset, page and paragraph. For "apple" in the two lines
    // "apple pear" and "apple plum" the entries are "1 0 0 0" and "3 11 0 1", joined by "; ".
    const MapHitsEntry& e = job.table[i];
    if (i) out += "; ";
    out += std::to_string(e.wordNumber) + " " + std::to_string(e.byteOffset) + " " + std::to_string(e.page) + " " +
           std::to_string(e.paragraph);
  }
  return out;
}

IDispatch* newSearchResults(CSearchResults* set) {
  auto* object = new (std::nothrow) SearchResults(set);
  // With no object to own the set, it is freed here, so the caller must not free it after a null.
  if (!object) delete set;
  return object;
}

}  // namespace lx
