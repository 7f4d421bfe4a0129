// SearchNotificationHandler: the found-document item that message 2004
// carries, with what the item points at (hit positions, word map, display
// texts, hit words, hit details). Searcher::writeFound builds one on its
// stack for each document; everything is valid during the callback only.
//
// The item's four 32-bit slots that would hold native pointers (getNextHit,
// hit words, hit details, the handler) cannot hold them here. Each holds
// the handler's 32-bit handle instead, or 0 where the item carries nothing:
//
//   reserved1  handle: getNextHit works on this item
//   reserved2  handle when the item carries hit words, else 0
//   reserved3  handle when the item carries hit details, else 0
//   reserved4  handle of the handler
//
// A callback reaches them through the static operations below, which look
// the handle up among the live handlers: a stale or foreign item is refused
// without reading memory it does not own. A copy of the item made during the
// callback works as well as the item itself.
#pragma once

#include <cstdint>
#include <vector>

#include "API/lxh_search_notification_item.h"
#include "IO/word_map_entry.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"

class RetrDocInfo;

class SearchNotificationHandler {
 public:
  static constexpr uint32_t kTag = 4660;

  // The item of doc as found in the index numbered indexNumber. hitWords
  // (may be null) is the request's list of words with their hit counts;
  // withDetails: the item carries the document's hit details.
  SearchNotificationHandler(RetrDocInfo& doc, int16_t indexNumber, const StringList* hitWords, bool withDetails);
  ~SearchNotificationHandler();
  SearchNotificationHandler(const SearchNotificationHandler&) = delete;
  SearchNotificationHandler& operator=(const SearchNotificationHandler&) = delete;

  lxhSearchNotificationItem& item() { return item_; }
  uint32_t handle() const { return handle_; }

  // The live handler of an item, or null (logged).
  static SearchNotificationHandler* fromItem(const lxhSearchNotificationItem* item);
  // The item's next hit position in ascending order; 0 once past the last,
  // after which the next call starts again from the first. -1 (all bits)
  // for an item without a live handler.
  static uint32_t getNextHit(const lxhSearchNotificationItem* item);
  // The item's hit words ("<words>, <hits>[, <field>]" each) or hit details
  // ("<word>, <hits>" each) as a double-NUL text; null when it carries none.
  static const char* hitWords(const lxhSearchNotificationItem* item);
  static const char* hitDetails(const lxhSearchNotificationItem* item);

 private:
  uint32_t tag_ = kTag;
  lxhSearchNotificationItem item_;
  std::vector<int32_t> hits_;      // ascending, then a 0
  std::vector<WordMapEntry> map_;  // the word map in one block
  XString location_{1024};
  XString shortName_{512};
  StringList hitWords_{StringList::kMinTextCapacity};  // grows when filled
  const char* hitDetails_ = nullptr;                   // the document's list, not owned
  size_t cursor_ = 0;                                  // next of hits_ for getNextHit
  int32_t rewind_ = 1;                                 // getNextHit starts from the first hit
  uint32_t handle_ = 0;
};
