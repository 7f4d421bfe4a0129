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
#include <memory>
#include <string>
#include <vector>

class CSearchResults;
class RetrDocInfo;
class SearchResultsFile;
struct lxhRetrievedFileTable;
struct lxhSearchJob;

class BestNFilter {
 public:
  // REQUIRES: n >= 1.
  explicit BestNFilter(int32_t n);
  virtual ~BestNFilter() = default;
  BestNFilter(const BestNFilter&) = delete;
  BestNFilter& operator=(const BestNFilter&) = delete;

  // Stores the document in the destination and returns its id there.
  virtual int32_t storeFileInfo(RetrDocInfo& doc) = 0;
  // Writes the kept documents to the destination, best first.
  virtual void emitBest() = 0;
  // Gives back the storage of a document pushed out of the kept set.
  virtual void keepId(int32_t id) = 0;

  // The filter's entry point: keeps the document when it is among the best
  // N so far. 1 kept, 0 dropped.
  int add(RetrDocInfo& doc);

  // The heap step for a document of this score: store is called (and its id
  // kept) only when the document is kept. 1 kept, 0 dropped.
  template <typename Store>
  int addScored(int32_t score, Store&& store) {
    if (score < threshold_) return 0;
    if (count_ >= n_) {
      if (score <= heap_[1].score) return 0;
      const Pair out = popLowest();
      threshold_ = out.score;
      keepId(out.id);
    }
    const int32_t id = store();
    if (count_ < capacity_) push(Pair{id, score});
    return 1;
  }
  // True when a document of this score would be kept now.
  bool wouldKeep(int32_t score) const { return keeps(heap_, count_, n_, threshold_, score); }

  // Empties the heap into ids, best score first (equal scores in the heap's
  // order, not the order found).
  void takeBest(std::vector<int32_t>& ids);

  struct Pair {
    int32_t id;
    int32_t score;  // -1: an empty slot
  };

  // The filter's choices tried on a copy of its state: documents added in
  // turn as add adds them, nothing stored and the filter unchanged.
  class Trial {
   public:
    explicit Trial(const BestNFilter& filter);
    // A document of this score under id (0 or above): true when it is
    // held now.
    bool add(int32_t score, int32_t id);
    bool wouldKeep(int32_t score) const { return keeps(heap_, count_, n_, threshold_, score); }
    // The ids given to add that are held now, in no order.
    void heldIds(std::vector<int32_t>& out) const;

   private:
    std::vector<Pair> heap_;
    int32_t count_, capacity_, n_, threshold_;
  };

  int32_t keepCount() const { return n_; }
  int32_t count() const { return count_; }
  int32_t threshold() const { return threshold_; }
  bool ready() const { return ready_; }

 protected:
  bool ready_ = true;  // false when the destination's storage could not be made

 private:
  void push(Pair p) { push(heap_, count_, p); }
  Pair popLowest() { return popLowest(heap_, count_); }
  // wouldKeep for a heap of count pairs.
  static bool keeps(const std::vector<Pair>& heap, int32_t count, int32_t n, int32_t threshold, int32_t score) {
    return score >= threshold && (count < n || score > heap[1].score);
  }
  // The heap steps on a heap of count pairs.
  static void push(std::vector<Pair>& heap, int32_t& count, Pair p);
  static Pair popLowest(std::vector<Pair>& heap, int32_t& count);

  std::vector<Pair> heap_;  // slot 0 holds (-1, -1); slots 1..count_ the kept pairs
  int32_t count_ = 0;       // pairs held
  int32_t capacity_;        // n + 2
  int32_t n_;               // documents to keep
  int32_t threshold_;       // scores below it are dropped at once
};

// Keeps the best N in a temporary results file beside the private folder's
// work files and appends them, best first, to the writer's results file.
// Without its temporary file the filter is not ready and keeps nothing.
class DiskBestNFilter : public BestNFilter {
 public:
  DiskBestNFilter(int32_t n, SearchResultsFile* destination);
  ~DiskBestNFilter() override;  // closes and deletes the temporary file

  int32_t storeFileInfo(RetrDocInfo& doc) override;  // the record's file position
  void emitBest() override;
  void keepId(int32_t) override {}

 private:
  SearchResultsFile* destination_;           // not owned
  std::unique_ptr<SearchResultsFile> work_;  // the temporary file
  std::string workName_;                     // its name
};

// Keeps the best N in a caller's table of retrieved files.
class MemBestNFilter : public BestNFilter {
 public:
  explicit MemBestNFilter(lxhRetrievedFileTable* table);

  int32_t storeFileInfo(RetrDocInfo& doc) override;  // a slot of the table
  void emitBest() override;                          // count and sort order
  void keepId(int32_t id) override { free_.push_back(id); }

 private:
  lxhRetrievedFileTable* table_;  // not owned
  std::vector<int32_t> free_;     // free slots, taken from the end
};

// Keeps the best N in a result set (its capacity).
class CResultsBestNFilter : public BestNFilter {
 public:
  CResultsBestNFilter(CSearchResults* set, lxhSearchJob* job);

  int32_t storeFileInfo(RetrDocInfo& doc) override;  // an item number
  void emitBest() override;                          // order, request and counts
  void keepId(int32_t id) override { free_.push_back(id); }

 private:
  CSearchResults* set_;        // not owned
  lxhSearchJob* job_;          // not owned
  std::vector<int32_t> free_;  // free item numbers, taken from the end
};
