/*
 * Checks scoring, pruning and the conditions-only evaluation on trees built by hand, without a
 * parser or an index. The Tree helper makes and owns the nodes, and the tests set hit lists,
 * weights and noise flags directly. Expected scores are written as hits times weight, so that a
 * failing case shows which factor went wrong.
 */
#include "SEARCH/search_scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "IO/cite_table.h"
#include "SEARCH/search_lexer.h"
#include "SEARCH/search_tree.h"

namespace {

// Parent links are not set, as the functions tested here walk downwards. Nodes live as long as the
// Tree.
class Tree {
 public:
  SearchNode* word(std::vector<int32_t> hits, int16_t weight = 1, int16_t userWeight = 1) {
    SearchNode* n = add(xnkWORD);
    n->ownHitList = 1;
    // The node owns this list and deletes it in its destructor.
    n->hitList = new CiteTable;
    fillCiteTableFromArray(hits.data(), static_cast<int32_t>(hits.size()), *n->hitList);
    n->weight = weight;
    n->userWeight = userWeight;
    return n;
  }
  SearchNode* noise() {
    SearchNode* n = word({});
    n->noise = 1;
    return n;
  }
  SearchNode* op(int32_t kind, SearchNode* a, SearchNode* b = nullptr) {
    SearchNode* n = add(kind);
    n->left = a;
    n->right = b;
    return n;
  }

 private:
  SearchNode* add(int32_t kind) {
    nodes_.push_back(std::make_unique<SearchNode>());
    nodes_.back()->kind = kind;
    return nodes_.back().get();
  }
  // Holding pointers keeps the nodes handed out in place when the vector grows.
  std::vector<std::unique_ptr<SearchNode>> nodes_;
};

TEST(SearchScoring, CalcScoreTable) {
  Tree t;
  SearchNode* a = t.word({1, 5, 9}, 2, 7);
  SearchNode* b = t.word({3}, 4, 1);
  SearchNode* notC = t.word({6, 8}, 3, 3);  // under NOT: never counted
  // The root is (a OR b) AND NOT c. Without position checks a gives 3 x 2 and b 1 x 4, so the sum
  // is 10; the two hits of c add nothing.
  SearchNode* root = t.op(xnkAND, t.op(xnkOR, a, b), t.op(xnkNOT, notC));
  // Of a's hits 1, 5 and 9 this table holds 1 and 9, so a counts 2 with positions on; b's hit 3 is
  // present and still counts 1.
  std::vector<int32_t> docHits = {1, 3, 9};
  CiteTable hits;
  fillCiteTableFromArray(docHits.data(), 3, hits);
  struct Case {
    bool positions, userWeights;
    int32_t expect;
  } cases[] = {
      {false, false, 3 * 2 + 1 * 4},  // hits x weight
      {false, true, 3 * 7 + 1 * 1},   // hits x user weight
      {true, false, 2 * 2 + 1 * 4},   // only hits in the document's hit table
      {true, true, 2 * 7 + 1 * 1},
  };
  for (const Case& c : cases) EXPECT_EQ(calcScore(root, c.positions, c.userWeights, hits), c.expect);
  // Normalised by the document's length.
  EXPECT_EQ(normalizedScore(root, false, false, hits, 400), static_cast<int32_t>(10 / 20.0 * 100));
  // Zero words count as one: 10 / 1 x 100 = 1000.
  EXPECT_EQ(normalizedScore(root, false, false, hits, 0), 1000);
  EXPECT_EQ(normalizedScore(root, false, false, hits, 3), static_cast<int32_t>(10 / std::sqrt(3.0) * 100));
}

TEST(SearchScoring, LargeWeightsTimesManyHitsStayAtTheLargestScore) {
  // 70,000 hits at the largest weight, twice, sum past 32 bits.
  std::vector<int32_t> many(70000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int32_t>(i + 1);
  // Stays empty: with needsPositions false the hit table is not consulted.
  CiteTable hits;
  for (int16_t weight : {int16_t{32767}, int16_t{-32767}}) {
    Tree t;
    SearchNode* root = t.op(xnkAND, t.word(many, 1, weight), t.word(many, 1, weight));
    const int64_t sum = int64_t{70000} * weight * 2;
    // The sum is 4,587,380,000 or its negative, so both ends of the 32-bit range are reached.
    EXPECT_EQ(calcScore(root, false, true, hits), sum > 0 ? INT32_MAX : INT32_MIN) << weight;
  }
  Tree t;
  SearchNode* root = t.op(xnkAND, t.word(many, 1, 30000), t.word({1, 2}, 1, 5));
  // 2,100,000,010 is still under 2,147,483,647 and must come back exact, not clamped.
  EXPECT_EQ(calcScore(root, false, true, hits), int64_t{70000} * 30000 + 2 * 5);  // just below the limit
}

TEST(SearchScoring, TermWeight) {
  EXPECT_EQ(termWeight(1000, 0), 0);
  EXPECT_EQ(termWeight(1000, 1000), 0);
  EXPECT_EQ(termWeight(1000, 10), static_cast<int32_t>(10 * std::log(100.0) * std::log(100.0)));  // 212
  EXPECT_EQ(termWeight(1000, 10), 212);
  EXPECT_EQ(termWeight(100, 50), 4);  // 10 x ln(2)^2 = 4.8
}

TEST(SearchScoring, PruneNoise) {
  Tree t;
  SearchNode* a = t.word({1});
  SearchNode* andNode = t.op(xnkAND, a, t.noise());
  // The AND node goes and its remaining operand itself comes back, not a copy.
  EXPECT_EQ(pruneTree(andNode), a);
  EXPECT_EQ(pruneTree(t.op(xnkOR, t.noise(), t.noise())), nullptr);
  SearchNode* b = t.word({2});
  SearchNode* keep = t.op(xnkAND, a, b);
  // With no noise below it, the same operator node is returned.
  EXPECT_EQ(pruneTree(keep), keep);
  EXPECT_TRUE(isAllNoise(t.op(xnkNOTWITHIN, t.noise(), b)));
  EXPECT_FALSE(isAllNoise(t.op(xnkXFILTER, nullptr)));
  EXPECT_TRUE(isAllNoise(t.op(xnkAND, nullptr)));  // no operands counts as noise
}

TEST(SearchScoring, ConditionsOnly) {
  Tree t;
  SearchNode* x = t.op(xnkXFILTER, nullptr);
  SearchNode* w = t.word({1});
  EXPECT_TRUE(evaluateConditionsOnly(x));
  EXPECT_FALSE(evaluateConditionsOnly(w));
  EXPECT_FALSE(evaluateConditionsOnly(t.op(xnkAND, w, x)));
  EXPECT_TRUE(evaluateConditionsOnly(t.op(xnkOR, w, x)));
  EXPECT_TRUE(evaluateConditionsOnly(t.op(xnkAND, x, t.op(xnkNOT, w))));
  // NOTWITHIN falls to the default case and is false, even with a condition as its left operand.
  EXPECT_FALSE(evaluateConditionsOnly(t.op(xnkNOTWITHIN, x, w)));
}

}  // namespace
