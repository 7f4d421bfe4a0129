/*
 * Keeps a small queue of index objects for reuse across the process, guarded by one mutex. An
 * index given in is parked before it joins the queue, and taking one removes it, so an index
 * belongs either to the queue or to one caller.
 */
#include "SEARCH/parked_indexes.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "INDEX/text_db.h"

namespace {

struct Parked {
  std::mutex mutex;
  std::deque<std::unique_ptr<TextDB>> indexes;  // guarded by mutex; oldest first
};

Parked& parked() {
  static Parked* p = new Parked();  // used until the process ends
  return *p;
}

}  // namespace

std::unique_ptr<TextDB> ParkedIndexes::take(const char* folder) {
  Parked& p = parked();
  {
    std::lock_guard<std::mutex> guard(p.mutex);
    // Searched from the newest back, so of several parked for one folder the latest is taken.
    for (auto it = p.indexes.rbegin(); it != p.indexes.rend(); ++it)
      if (std::strcmp((*it)->directory(), folder) == 0) {
        std::unique_ptr<TextDB> index = std::move(*it);
        // The base() of the next reverse iterator is the forward iterator to this same element,
        // which erase needs.
        p.indexes.erase(std::next(it).base());
        return index;
      }
  }
  return std::make_unique<TextDB>();
}

void ParkedIndexes::give(std::unique_ptr<TextDB> index) {
  if (!index || index->park() != 0) return;  // closed as it goes
  // Declared before the guard and so destroyed after it: the index that leaves is closed with the
  // mutex already released.
  std::unique_ptr<TextDB> leaving;
  Parked& p = parked();
  std::lock_guard<std::mutex> guard(p.mutex);
  if (p.indexes.size() >= kMost) {
    leaving = std::move(p.indexes.front());
    p.indexes.pop_front();
  }
  p.indexes.push_back(std::move(index));
}

void ParkedIndexes::clear() {
  std::deque<std::unique_ptr<TextDB>> leaving;
  Parked& p = parked();
  std::lock_guard<std::mutex> guard(p.mutex);
  leaving.swap(p.indexes);
}

size_t ParkedIndexes::count() {
  Parked& p = parked();
  std::lock_guard<std::mutex> guard(p.mutex);
  return p.indexes.size();
}
