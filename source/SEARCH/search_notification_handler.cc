/*
 * Turns a RetrDocInfo into the plain record a callback reads, and answers the static calls a
 * callback makes with that record. The constructor registers the handler under a 32-bit number,
 * fills the item with values and pointers, and writes the number into its slots. getNextHit,
 * hitWords and hitDetails go through fromItem, which finds the handler by that number in one
 * process-wide table guarded by a mutex. The destructor takes the entry out, and from then on the
 * item and its copies are refused.
 */
#include "SEARCH/search_notification_handler.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "INDEX/doc_info.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"

namespace {

// Live handlers by handle. A handle is looked up here before the handler
// behind it is touched.
struct HandlerTable {
  std::mutex mutex;
  std::map<uint32_t, SearchNotificationHandler*> live;
  uint32_t last = 0;  // handle given most recently
};

// Allocated on first use and not deleted, so the table outlasts static destructors that might
// still reach it.
HandlerTable& handlers() {
  static HandlerTable* table = new HandlerTable();
  return *table;
}

uint32_t addHandler(SearchNotificationHandler* h) {
  HandlerTable& t = handlers();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Skips 0, which marks an empty slot, and numbers still in use. After 4294967295 the counter
  // wraps to 0, so the next handle is 1, or 2 if 1 is still live.
  do {
    ++t.last;
  } while (t.last == 0 || t.live.count(t.last));
  t.live[t.last] = h;
  return t.last;
}

SearchNotificationHandler* findHandler(uint32_t handle) {
  HandlerTable& t = handlers();
  // The lock covers the lookup only; the caller needs the handler to stay alive while it uses the
  // pointer.
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.live.find(handle);
  return it == t.live.end() ? nullptr : it->second;
}

void removeHandler(uint32_t handle) {
  HandlerTable& t = handlers();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.live.erase(handle);
}

}  // namespace

SearchNotificationHandler::SearchNotificationHandler(RetrDocInfo& doc, int16_t indexNumber, const StringList* hitWords,
                                                     bool withDetails) {
  handle_ = addHandler(this);
  item_.fileName = doc.FileName.text();
  const char* display = doc.DisplayName.length() ? doc.DisplayName.text() : doc.FileName.text();
  item_.displayName = display;
  item_.title = doc.Title.text();
  if (debugLogIsActive()) {
    char day[DateTime::kTextSize], time[DateTime::kTextSize];
    std::string line = std::string("info.modified ") + doc.modDate.dateText(day) + " " + doc.modDate.timeText(time) +
                       " tz=" + std::to_string(doc.modDate.zone) + " dst=" + std::to_string(doc.modDate.daylight);
    debugLog(line.c_str());
  }
  // The record is packed, so the date is written to an ordinary local and then assigned.
  FileDate date;
  doc.modDate.toFileDate(&date);
  item_.modified = date;
  item_.hitCount = static_cast<int32_t>(doc.HitCount);
  item_.wordCount = static_cast<int32_t>(doc.WordCount);
  item_.size = static_cast<int32_t>(doc.FileSize);
  item_.score = static_cast<int32_t>(doc.Score);
  item_.userFields = doc.UserFields.count() > 0 ? doc.UserFields.text() : nullptr;
  item_.docId = static_cast<int32_t>(doc.DocId);
  item_.indexNumber = indexNumber;
  for (int32_t i = 0; i < doc.map.count(); ++i) map_.push_back(doc.map.entry(i));
  item_.wordMapCount = static_cast<int16_t>(map_.size());
  // Taken after the last push_back, since a growing vector moves its entries.
  item_.wordMap = map_.empty() ? nullptr : map_.data();
  item_.typeId = static_cast<int32_t>(doc.FileType);
  // The reverse cursor yields the positions in ascending order.
  hits_.reserve(doc.HitCount + 1);
  doc.hits.rewindReverse();
  for (int32_t h = doc.hits.next(); h != 0; h = doc.hits.next()) hits_.push_back(h);
  // Ends the array for callers that walk item_.hits without using hitCount.
  hits_.push_back(0);
  item_.hits = hits_.data();
  splitDocumentName(location_, shortName_, doc.FileName.text(), display);
  item_.location = location_.text();
  item_.shortName = shortName_.text();
  const int32_t slot = static_cast<int32_t>(handle_);
  item_.reserved1 = slot;
  if (hitWords) {
    hitWords_.copyFrom(*hitWords);
    item_.reserved2 = slot;
  }
  if (withDetails) {
    // Only the pointer is kept, so doc must outlive this handler.
    hitDetails_ = doc.HitDetails.text();
    item_.hitDetails = hitDetails_;  // plain C callers read them from the record
    item_.reserved3 = slot;
  }
  item_.reserved4 = slot;
}

SearchNotificationHandler::~SearchNotificationHandler() {
  removeHandler(handle_);
  tag_ = 0;
}

SearchNotificationHandler* SearchNotificationHandler::fromItem(const lxhSearchNotificationItem* item) {
  if (!item) {
    debugLog("Validation error: Bad SearcnNotificationItem pointer");
    return nullptr;
  }
  SearchNotificationHandler* h = findHandler(static_cast<uint32_t>(item->reserved4));
  if (!h) {
    debugLog("Validation error: Bad SearchNotification pHandler pointer (1)");
    return nullptr;
  }
  if (h->tag_ != kTag) {
    debugLog("Validation error: Bad SearchNotification pHandler pointer (2)");
    return nullptr;
  }
  return h;
}

uint32_t SearchNotificationHandler::getNextHit(const lxhSearchNotificationItem* item) {
  SearchNotificationHandler* h = fromItem(item);
  if (!h) return static_cast<uint32_t>(-1);
  if (h->rewind_) {
    h->cursor_ = 0;
    h->rewind_ = 0;
  }
  // Hits {1, 3, 0} give 1, 3, 0 and then 1 again. The cursor stays on the closing 0 until the next
  // call rewinds it.
  const int32_t position = h->cursor_ < h->hits_.size() ? h->hits_[h->cursor_] : 0;
  if (position == 0) {
    h->rewind_ = 1;
    return 0;
  }
  ++h->cursor_;
  return static_cast<uint32_t>(position);
}

const char* SearchNotificationHandler::hitWords(const lxhSearchNotificationItem* item) {
  SearchNotificationHandler* h = fromItem(item);
  // The slot is read from the caller's item, so null means no words were requested, as opposed to
  // an empty list.
  return h && item->reserved2 != 0 ? h->hitWords_.text() : nullptr;
}

const char* SearchNotificationHandler::hitDetails(const lxhSearchNotificationItem* item) {
  SearchNotificationHandler* h = fromItem(item);
  return h && item->reserved3 != 0 ? h->hitDetails_ : nullptr;
}
