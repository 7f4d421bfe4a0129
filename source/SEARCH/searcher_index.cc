/*
 * Passes one open index between users by means of a flag, so the mutex is held just while the flag
 * changes and not while the index is being read.
 */
#include "SEARCH/searcher_index.h"

#include <cstring>

#include "IO/index_info.h"

void SearcherIndex::take() {
  std::unique_lock<std::mutex> hold(lock_);
  freed_.wait(hold, [this] { return !busy_; });
  busy_ = true;
}

bool SearcherIndex::tryTake() {
  std::lock_guard<std::mutex> hold(lock_);
  if (busy_) return false;
  busy_ = true;
  return true;
}

void SearcherIndex::give() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    busy_ = false;
  }
  freed_.notify_all();
}

bool SearcherIndex::readsRecordsOf(const char* folder) const {
  // Both bits have to be set: one of the two files open alone gives false.
  const uint32_t needed = ixfInfo | ixfDocFile;
  return (index_.openFiles() & needed) == needed && !index_.isParked() && !index_.isDamaged() &&
         !(index_.access() & (TextDB::kWrite | TextDB::kCreate)) && std::strcmp(index_.directory(), folder) == 0;
}
