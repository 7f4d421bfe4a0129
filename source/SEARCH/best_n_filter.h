// BestNFilter: keeps the N documents of highest score while a search runs,
// between the results writer and its destination. Documents are stored in
// the destination's own storage as they come (storeFileInfo gives back an
// id there); a min-heap of (id, score) pairs knows which are kept, and a
// document pushed out gives its storage back through keepId. At the end
// emitBest writes the kept documents, best first.
//
// Among equal scores the documents found first stay: a newcomer must be
// above the lowest kept score once N are held.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class RetrDocInfo;

class BestNFilter {
 public:
  // REQUIRES: n >= 1.
  explicit BestNFilter(int32_t n);
  virtual ~BestNFilter() = default;
  BestNFilter(const BestNFilter&) = delete;
  BestNFilter& operator=(const BestNFilter&) = delete;

  // Stores the document in the destination and returns its id there.
  virtual int32_t storeFileInfo(const RetrDocInfo& doc) = 0;
  // Writes the kept documents to the destination, best first.
  virtual void emitBest() = 0;
  // Gives back the storage of a document pushed out of the kept set.
  virtual void keepId(int32_t id) = 0;

  // The heap step for a document of this score: store is called (and its id
  // kept) only when the document is kept. 1 kept, 0 dropped.
  int addScored(int32_t score, const std::function<int32_t()>& store);

  // Empties the heap into ids, best score first (equal scores in the heap's
  // order, not the order found).
  void takeBest(std::vector<int32_t>& ids);

  int32_t keepCount() const { return n_; }
  int32_t count() const { return count_; }
  int32_t threshold() const { return threshold_; }
  bool ready() const { return ready_; }

 protected:
  bool ready_ = true;  // false when the destination's storage could not be made

 private:
  struct Pair {
    int32_t id;
    int32_t score;  // -1: an empty slot
  };

  void push(Pair p);
  Pair popLowest();

  std::vector<Pair> heap_;  // slot 0 holds (-1, -1); slots 1..count_ the kept pairs
  int32_t count_ = 0;       // pairs held
  int32_t capacity_;        // n + 2
  int32_t n_;               // documents to keep
  int32_t threshold_;       // scores below it are dropped at once
};
