// SearchDispatcher: turns the messages of one search into calls of the
// client's status handler (CheckForAbort, ReceiveSearching, ReceiveHits,
// ReceiveHitByteOffsets, ReceiveHitCountByWord, ReceiveFound,
// ReceiveFoundWithDetail) and, after the search, sends the retrieved
// documents (ReceiveHitsAtEnd, ReceiveFoundAtEnd). The DISPIDs are looked
// up once; a method the client lacks is never called.
#pragma once

#include <cstdint>

#include "API/dispatcher.h"
#include "API/lxh_job_records.h"
#include "OBJECTS/dstring.h"

class SearchDispatcher : public Dispatcher {
 public:
  SearchDispatcher(const lx::VARIANT* statusHandler, lxhSearchJob* job);
  ~SearchDispatcher();

  // The report callback of the job; data is the dispatcher part.
  static int32_t DispatchSearchMessage(void* data, ReportMessage* message);

  bool hasHitCountByWord() const { return hitCountByWord_ != -1; }
  bool wantsResults() const { return hitsAtEnd_ != -1 || foundAtEnd_ != -1; }
  // After the search: the retrieved-file table of the job, else its
  // results file, one call pair per document.
  void sendResults();

 private:
  void handleSearchFound(const ReportMessage& message);
  void sendAtEnd(const char* name, int32_t n, const char* hits);

  DString hitText_{1024};
  DString detailText_{1024};
  lx::DISPID hits_, hitsAtEnd_, hitCountByWord_, found_, foundAtEnd_, foundWithDetail_, checkForAbort_, hitByteOffsets_;
  lxhSearchJob* job_;
};
