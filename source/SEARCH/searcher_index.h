// SearcherIndex: the index a kept searcher holds open from job to job. A
// result set the searcher filled reads its page's records through it while
// the searcher is between jobs, instead of taking up an index of its own:
// the searcher waits for such a read to end before it uses the index, and
// a page that finds the index in use (by the searcher, on any thread, or
// by another page) takes up its own as before.
#pragma once

#include <condition_variable>
#include <mutex>

#include "INDEX/text_db.h"

class SearcherIndex {
 public:
  TextDB& index() { return index_; }
  // The searcher's use: waits while a page reads through the index.
  void take();
  // A page's use: false at once when the index is in use.
  bool tryTake();
  void give();
  // Taken: the index is open for reading in folder, its header and
  // document files under its lock, and no damage was met in it.
  bool readsRecordsOf(const char* folder) const;

  // Holds the index for the searcher for a scope.
  class Use {
   public:
    explicit Use(SearcherIndex& shared) : shared_(shared) { shared_.take(); }
    ~Use() { shared_.give(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    SearcherIndex& shared_;
  };

 private:
  std::mutex lock_;
  std::condition_variable freed_;
  bool busy_ = false;  // guarded by lock_
  TextDB index_;
};
