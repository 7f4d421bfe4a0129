#include "SEARCH/best_n_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// A destination that numbers documents as they are stored and remembers
// what was given back.
class CountingFilter : public BestNFilter {
 public:
  using BestNFilter::BestNFilter;
  int32_t storeFileInfo(RetrDocInfo&) override { return next++; }
  void emitBest() override { takeBest(best); }
  void keepId(int32_t id) override { givenBack.push_back(id); }

  int add(int32_t score) {
    return addScored(score, [this] { return stored.push_back(next), next++; });
  }

  int32_t next = 0;
  std::vector<int32_t> stored, givenBack, best;
};

TEST(BestNFilter, KeepsTheFirstThreeOfTheHighestScore) {
  CountingFilter f(3);
  const int32_t scores[] = {5, 9, 9, 1, 7, 9, 2, 9, 6, 3};
  std::vector<int32_t> kept;
  for (int32_t s : scores) kept.push_back(f.add(s));
  EXPECT_EQ(kept, (std::vector<int32_t>{1, 1, 1, 0, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(f.stored, (std::vector<int32_t>{0, 1, 2, 3, 4}));  // only kept ones are stored
  EXPECT_EQ(f.givenBack, (std::vector<int32_t>{0, 3}));        // the 5 and then the 7
  EXPECT_EQ(f.threshold(), 7);
  f.emitBest();
  ASSERT_EQ(f.best.size(), 3u);
  std::vector<int32_t> sorted = f.best;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int32_t>{1, 2, 4}));  // documents 1, 2 and 5 as found
  EXPECT_EQ(f.count(), 0);
}

TEST(BestNFilter, ATrialMakesTheFiltersChoices) {
  // Scores with many ties, a trial begun partway: each answer of the trial
  // is the filter's, and what it holds at the end is what the filter keeps.
  for (const int32_t n : {1, 3, 10}) {
    for (const size_t begin : {size_t{0}, size_t{5}, size_t{40}}) {
      SCOPED_TRACE(testing::Message() << n << " " << begin);
      std::mt19937 rng(static_cast<uint32_t>(7 * n + static_cast<int32_t>(begin)));
      std::vector<int32_t> scores(200);
      for (int32_t& s : scores) s = static_cast<int32_t>(rng() % 12);
      CountingFilter f(n);
      for (size_t i = 0; i < begin; ++i) f.add(scores[i]);
      BestNFilter::Trial trial(f);
      std::vector<int32_t> idOf(scores.size(), -1);  // the filter's id of each kept in the trial
      for (size_t i = begin; i < scores.size(); ++i) {
        const int32_t before = f.next;
        const bool kept = f.add(scores[i]) == 1;
        EXPECT_EQ(trial.add(scores[i], static_cast<int32_t>(i)), kept) << i;
        if (kept) idOf[i] = before;
      }
      std::vector<int32_t> held, want;
      trial.heldIds(held);
      for (int32_t& i : held) i = idOf[static_cast<size_t>(i)];
      f.emitBest();
      for (int32_t id : f.best)
        if (std::find(idOf.begin(), idOf.end(), id) != idOf.end()) want.push_back(id);
      std::sort(held.begin(), held.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(held, want);
      if (begin == 0) {
        EXPECT_EQ(held.size(), static_cast<size_t>(n));
      }
    }
  }
}

TEST(BestNFilter, EmitsBestFirst) {
  CountingFilter f(4);
  for (int32_t s : {3, 8, 1, 6, 10, 2, 7}) f.add(s);
  f.emitBest();
  // Ids by store order: 3->0 8->1 1->2 6->3 10->4 7->5 (2 dropped below the threshold).
  EXPECT_EQ(f.best, (std::vector<int32_t>{4, 1, 5, 3}));
  EXPECT_EQ(f.givenBack, (std::vector<int32_t>{2, 0}));
}

TEST(BestNFilter, FewerDocumentsThanN) {
  CountingFilter f(10);
  for (int32_t s : {4, 0, 4}) f.add(s);
  f.emitBest();
  ASSERT_EQ(f.best.size(), 3u);
  EXPECT_EQ(f.best.back(), 1);  // the score 0 comes last
  EXPECT_TRUE(f.givenBack.empty());
}

TEST(BestNFilter, LargeRunKeepsTheTopScores) {
  CountingFilter f(5);
  std::vector<int32_t> scoreOfId;
  for (int32_t i = 0; i < 200; ++i) {
    int32_t s = (i * 37) % 101;
    if (f.add(s)) scoreOfId.push_back(s);
  }
  f.emitBest();
  std::vector<int32_t> got;
  for (int32_t id : f.best) got.push_back(scoreOfId[static_cast<size_t>(id)]);
  EXPECT_EQ(got, (std::vector<int32_t>{100, 100, 99, 99, 98}));
}

// What wouldKeep tells before each document is what add then does with it,
// through ties, the threshold and a heap that is not yet full.
TEST(BestNFilter, WouldKeepForeseesAdd) {
  struct Case {
    int32_t n;
    std::vector<int32_t> scores;
  };
  std::vector<int32_t> mixed;
  for (int32_t i = 0; i < 300; ++i) mixed.push_back((i * 53 + i / 7) % 41);
  const Case cases[] = {{3, {5, 9, 9, 1, 7, 9, 2, 9, 6, 3}}, {1, {4, 4, 5, 3, 5, 6}}, {10, {2, 0, 2}}, {7, mixed}};
  for (const Case& c : cases) {
    CountingFilter f(c.n);
    for (size_t i = 0; i < c.scores.size(); ++i) {
      const bool foreseen = f.wouldKeep(c.scores[i]);
      EXPECT_EQ(f.add(c.scores[i]) == 1, foreseen) << "n " << c.n << ", document " << i;
    }
  }
}

}  // namespace
