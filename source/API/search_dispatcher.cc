/*
 * Forwards search events to a client's automation object by calling its Receive methods and
 * CheckForAbort. While a search runs, DispatchSearchMessage gets each report, finds the dispatcher
 * through the untyped data pointer and passes found documents to handleSearchFound. sendResults
 * replays the finished result list through sendAtEnd, from the job's buffer or else from its
 * results file. Method ids are looked up once at construction, and the calls made through them are
 * skipped when the id is -1. The texts are built in members that are cleared before each use.
 */
#include "API/search_dispatcher.h"

#include <cstring>
#include <string>

#include "API/lxh_api.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/live_set.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/search_notification_handler.h"
#include "SEARCH/search_results_file.h"
#include "SEARCH/search_results_item.h"

namespace {

// Allocated once and never deleted, so a dispatcher destroyed during program exit can still take
// itself out of the set.
lx::LiveSet& liveSearchDispatchers() {
  static lx::LiveSet* s = new lx::LiveSet();
  return *s;
}

}  // namespace

SearchDispatcher::SearchDispatcher(const lx::VARIANT* statusHandler, lxhSearchJob* job)
    : Dispatcher(statusHandler), job_(job) {
  hits_ = getDispId("ReceiveHits");
  hitsAtEnd_ = getDispId("ReceiveHitsAtEnd");
  hitCountByWord_ = getDispId("ReceiveHitCountByWord");
  found_ = getDispId("ReceiveFound");
  foundAtEnd_ = getDispId("ReceiveFoundAtEnd");
  foundWithDetail_ = getDispId("ReceiveFoundWithDetail");
  checkForAbort_ = getDispId("CheckForAbort");
  hitByteOffsets_ = getDispId("ReceiveHitByteOffsets");
  // Registered as a Dispatcher pointer because the set compares bare addresses, and a base part
  // may lie at another address than the whole object. The callback data must be converted the same
  // way.
  liveSearchDispatchers().add(static_cast<Dispatcher*>(this));
}

SearchDispatcher::~SearchDispatcher() { liveSearchDispatchers().remove(static_cast<Dispatcher*>(this)); }

// The data pointer is looked up in the live set before it is used, so a report for a destroyed
// dispatcher is dropped instead of reaching freed memory. The answer is cleared first, so each
// path that sets none leaves 0; a client without CheckForAbort also answers 0.
int32_t SearchDispatcher::DispatchSearchMessage(void* data, ReportMessage* message) {
  if (!message) return 0;
  message->answer = 0;
  Dispatcher* d = liveSearchDispatchers().contains(data) ? Dispatcher::fromData(data) : nullptr;
  if (!d) {
    debugLog("Search status message -- bad callback idispatch");
    return 0;
  }
  auto* self = static_cast<SearchDispatcher*>(d);
  switch (message->code) {
    case lxhReportAbortQuery:
      message->answer = self->checkForAbort_ != -1 ? self->callWithResult(self->checkForAbort_) : 0;
      return message->answer;
    case lxhReportSearching:
      self->callText("ReceiveSearching", message->word3 ? reinterpret_cast<const char*>(message->word3) : "");
      break;
    case lxhReportFound: self->handleSearchFound(*message); break;
    default: break;
  }
  return 0;
}

void SearchDispatcher::handleSearchFound(const ReportMessage& message) {
  const auto* item = reinterpret_cast<const lxhSearchNotificationItem*>(message.word2);
  if (!item) {
    // A search with delayed document information sends no item.
    debugLog("Found-document message without an item -- no calls");
    return;
  }
  if (debugLogIsActive()) {
    debugLogNumber("Found document, hit count =", item->hitCount);
    debugLogString("   file name =", item->fileName ? item->fileName : "");
  }
  // One mapping serves both calls. The word numbers are in its table before the file is mapped, so
  // ReceiveHits can go out first and does not depend on the mapping succeeding: hits 3 and 17 are
  // sent as "3 17 ".
  if (hits_ != -1 || hitByteOffsets_ != -1) {
    MapHitsJob mapping(*item);
    if (hits_ != -1) {
      hitText_.clear();
      for (int32_t i = 0; i < mapping.nTableEntries; ++i) hitText_ << mapping.table[i].wordNumber << ' ';
      debugLogNumber("Hit text length =", hitText_.length());
      callText(hits_, hitText_.text());
    }
    if (hitByteOffsets_ != -1) {
      // Reports made during the mapping come back through the same callback, hence the pointer in
      // the form the live set knows.
      mapping.pReportCallBack = &SearchDispatcher::DispatchSearchMessage;
      mapping.pReportData = static_cast<Dispatcher*>(this);
      int16_t result = 0;
      lxhsMapHitsInFile(&mapping, const_cast<lxhSearchNotificationItem*>(item), &result);
      if (result == 0) {
        hitText_.clear();
        for (int32_t i = 0; i < mapping.nTableEntries; ++i) {
          const MapHitsEntry& e = mapping.table[i];
          if (i) hitText_ << "; ";
          hitText_ << e.wordNumber << ' ' << e.byteOffset << ' ' << e.page << ' ' << e.paragraph;
        }
        callText(hitByteOffsets_, hitText_.text());
      } else {
        // Offsets that were never found are not sent as if they were.
        debugLog("Hit mapping failed -- no ReceiveHitByteOffsets");
      }
    }
  }
  // The words lie one after another, each ended by a NUL, with an empty one closing the list: cat
  // and dog become "cat; dog". Without a list the client still gets the call, with an empty text.
  if (hitCountByWord_ != -1) {
    hitText_.clear();
    if (const char* words = SearchNotificationHandler::hitWords(item)) {
      for (const char* w = words; *w; w += std::strlen(w) + 1) {
        if (w != words) hitText_ << "; ";
        hitText_ << w;
      }
    }
    callText(hitCountByWord_, hitText_.text());
  }
  if (found_ != -1) callTextLong(found_, item->fileName ? item->fileName : "", item->score);
  if (foundWithDetail_ != -1) {
    CSearchResultsItem details;
    details.setFromRecord(*item, false);
    DStringList pairs;
    details.getFieldStrings(pairs);
    detailText_.clear();
    // Names and values alternate in the list; the bound i + 1 keeps a last name without a value
    // from reading past the end.
    for (int32_t i = 0; i + 1 < pairs.count(); i += 2) detailText_ << pairs.at(i) << " = " << pairs.at(i + 1) << "\r\n";
    callText(foundWithDetail_, detailText_.text());
  }
}

// n is the relative score for a natural-language search and the hit count for any other.
void SearchDispatcher::sendAtEnd(const char* name, int32_t n, const char* hits) {
  if (hitsAtEnd_ != -1) callText(hitsAtEnd_, hits);
  if (foundAtEnd_ != -1) callTextLong(foundAtEnd_, name, n);
}

void SearchDispatcher::sendResults() {
  if (!job_ || !wantsResults()) return;
  const bool natural = (job_->searchFlags & lxhSearchJob::lxhSearchNaturalLanguage) != 0;
  if (const lxhRetrievedFileTable* table = job_->resultsBuffer) {
    // Starting at 1 keeps the second argument of percent from being 0 when no score is positive.
    // With scores 50 and 200, the first file is sent with percent(50, 200).
    int32_t highest = 1;
    if (natural)
      for (int32_t i = 0; i < table->count; ++i)
        if (const RetrievedFile* f = table->item(i); f && f->score > highest) highest = f->score;
    for (int32_t i = 0; i < table->count; ++i) {
      const RetrievedFile* f = table->item(i);
      if (!f) continue;
      hitText_.clear();
      // hitsListed may exceed the size of the hits array, so it is limited before indexing.
      const int32_t listed = f->hitsListed < RetrievedFile::kMaxHits ? f->hitsListed : RetrievedFile::kMaxHits;
      for (int32_t h = 0; h < listed; ++h) hitText_ << f->hits[h] << ' ';
      sendAtEnd(f->fileName, natural ? percent(f->score, highest) : f->hitCount, hitText_.text());
    }
    return;
  }
  SearchResultsFile file;
  if (file.open(job_->output.resultsName, kOpenRead) != 0) {
    debugLogString("Open failed", job_->output.resultsName);
    return;
  }
  // A stored highest score of 0 is replaced by 1 for the same reason as in the buffer case.
  const int32_t highest = file.header.highestScore == 0 ? 1 : file.header.highestScore;
  for (int32_t r = file.readFirstItem(); r == 0; r = file.readNextItem()) {
    hitText_.clear();
    // A 0 from the hit list ends the loop, so it serves as the end mark and not as a word number.
    for (int32_t h = file.item.hits.getFirst(); h; h = file.item.hits.nextForward()) hitText_ << h << ' ';
    const int32_t n =
        natural ? percent(static_cast<int32_t>(file.item.Score), highest) : static_cast<int32_t>(file.item.HitCount);
    sendAtEnd(file.item.FileName.text(), n, hitText_.text());
  }
  file.close();
}
