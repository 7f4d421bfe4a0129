#include "SEARCH/best_n_filter.h"

BestNFilter::BestNFilter(int32_t n)
    : heap_(static_cast<size_t>(n + 6), Pair{-1, -1}), capacity_(n + 2), n_(n), threshold_(-2147483647) {}

int BestNFilter::addScored(int32_t score, const std::function<int32_t()>& store) {
  if (score < threshold_) return 0;
  if (count_ >= n_) {
    if (score <= heap_[1].score) return 0;
    Pair out = popLowest();
    threshold_ = out.score;
    keepId(out.id);
  }
  int32_t id = store();
  if (count_ < capacity_) push(Pair{id, score});
  return 1;
}

void BestNFilter::push(Pair p) {
  int32_t i = ++count_;
  // A newer pair rises above an older one of equal score.
  while (i > 1 && heap_[i / 2].score >= p.score) {
    heap_[i] = heap_[i / 2];
    i /= 2;
  }
  heap_[i] = p;
}

BestNFilter::Pair BestNFilter::popLowest() {
  Pair top = heap_[1];
  Pair last = heap_[count_];
  heap_[count_] = Pair{-1, -1};
  --count_;
  if (count_ == 0) return top;
  // Sink the last pair from the top: only children within the heap count,
  // the left one on equal scores.
  int32_t i = 1;
  for (;;) {
    int32_t child = 2 * i;
    if (child > count_) break;
    if (child + 1 <= count_ && heap_[child + 1].score < heap_[child].score) ++child;
    if (heap_[child].score >= last.score) break;
    heap_[i] = heap_[child];
    i = child;
  }
  heap_[i] = last;
  return top;
}

void BestNFilter::takeBest(std::vector<int32_t>& ids) {
  ids.assign(static_cast<size_t>(count_), 0);
  for (size_t end = ids.size(); end > 0; --end) ids[end - 1] = popLowest().id;
}
