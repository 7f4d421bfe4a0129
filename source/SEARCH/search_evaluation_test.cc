#include "SEARCH/search_evaluation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "IO/cite_table.h"
#include "SEARCH/search_lexer.h"
#include "SEARCH/search_tree.h"

namespace {

constexpr int32_t kDoc = 7;

// Hand-built trees whose term lists hold one document's positions.
class Tree {
 public:
  // A word found in kDoc at these positions (none: not in the document).
  SearchNode* word(std::vector<int32_t> positions, int32_t kind = xnkWORD) {
    SearchNode* n = add();
    n->kind = kind;
    n->ownHitList = 1;
    n->wordLike = 1;
    n->hitList = new CiteTable;
    fillCiteTableFromArray(positions.data(), static_cast<int32_t>(positions.size()), *n->hitList);
    n->documentId = positions.empty() ? 0 : kDoc;
    return n;
  }
  // The phrase of these words (each a list of positions); the last word's node.
  SearchNode* phrase(std::vector<std::vector<int32_t>> words) {
    SearchNode* before = nullptr;
    SearchNode* n = nullptr;
    int8_t len = 0;
    for (auto& w : words) {
      n = word(w, xnkPHRASE);
      n->left = before;
      n->phraseLength = ++len;
      before = n;
    }
    return n;
  }
  SearchNode* op(int32_t kind, SearchNode* a, SearchNode* b, int32_t n = 0) {
    SearchNode* node = add();
    node->kind = kind;
    node->left = a;
    node->right = b;
    node->within[0] = n;
    node->wordLike = kind == xnkOR && a->wordLike && b->wordLike;
    return node;
  }

 private:
  SearchNode* add() {
    nodes_.push_back(std::make_unique<SearchNode>());
    return nodes_.back().get();
  }
  std::vector<std::unique_ptr<SearchNode>> nodes_;
};

std::vector<int32_t> ascending(CiteTable& t) {
  std::vector<int32_t> out;
  t.rewindReverse();
  for (int32_t v = t.next(); v; v = t.next()) out.push_back(v);
  return out;
}

struct Outcome {
  bool found;
  std::vector<int32_t> hits;
};

Outcome evaluate(SearchNode* root) {
  CiteTable table;
  int32_t count = -1;
  bool found = evaluatePositions(root, table, kDoc, count);
  Outcome o{found, ascending(table)};
  EXPECT_EQ(count, static_cast<int32_t>(o.hits.size()));
  return o;
}

using Hits = std::vector<int32_t>;

TEST(SearchEvaluation, Phrases) {
  {
    Tree t;  // "a b" in: a b a b
    Outcome o = evaluate(t.phrase({{1, 3}, {2, 4}}));
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{1, 2, 3, 4}));
  }
  {
    Tree t;  // a and b apart
    Outcome o = evaluate(t.phrase({{1}, {5}}));
    EXPECT_FALSE(o.found);
    EXPECT_TRUE(o.hits.empty());
  }
  {
    Tree t;  // "a b c" in: a b c x a b y c
    Outcome o = evaluate(t.phrase({{1, 5}, {2, 6}, {3, 8}}));
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{1, 2, 3}));
  }
}

TEST(SearchEvaluation, WithinAndNotWithin) {
  struct Case {
    int32_t kind;
    Hits a, b;
    int32_t n;
    bool found;
    Hits hits;
  } cases[] = {
      {xnkWITHIN, {1}, {3}, 2, true, {1, 3}},
      {xnkWITHIN, {1}, {10}, 2, false, {}},
      {xnkWITHIN, {1, 30}, {10, 32}, 2, true, {30, 32}},
      {xnkNOTWITHIN, {5}, {6}, 2, false, {}},
      {xnkNOTWITHIN, {5}, {20}, 2, true, {5}},
      {xnkNOTWITHIN, {5, 40}, {6}, 2, true, {40}},
  };
  for (const Case& c : cases) {
    Tree t;
    Outcome o = evaluate(t.op(c.kind, t.word(c.a), t.word(c.b), c.n));
    EXPECT_EQ(o.found, c.found) << c.kind << " " << c.a[0];
    EXPECT_EQ(o.hits, c.hits) << c.kind << " " << c.a[0];
  }
}

// W/N between two word-like operands is symmetric and keeps every word
// within reach of one on the other side, however the windows overlap.
TEST(SearchEvaluation, WithinIsSymmetricAndDropsNoHit) {
  struct Case {
    Hits a, b;
    int32_t n;
    Hits hits;
  } cases[] = {
      {{36, 37}, {38, 41}, 4, {36, 37, 38, 41}},  // 41 is near 37 only
      {{7, 15}, {1, 17}, 3, {15, 17}},            // a later pair after a first driver without one
      {{3, 7}, {5}, 2, {3, 5, 7}},                // one word near two on the other side
      {{10}, {2, 4, 6, 8, 12, 30}, 4, {6, 8, 10, 12}},
      {{1, 2, 3}, {50}, 8, {}},
  };
  for (const Case& c : cases) {
    for (bool swap : {false, true}) {
      Tree t;
      SearchNode* a = t.word(c.a);
      SearchNode* b = t.word(c.b);
      Outcome o = evaluate(swap ? t.op(xnkWITHIN, b, a, c.n) : t.op(xnkWITHIN, a, b, c.n));
      EXPECT_EQ(o.found, !c.hits.empty()) << c.a[0] << (swap ? " swapped" : "");
      EXPECT_EQ(o.hits, c.hits) << c.a[0] << (swap ? " swapped" : "");
    }
  }
}

// An operand that is not word-like is asked in the window around each
// place of the other, windows that overlap included; a phrase counts from
// its first to its last word.
TEST(SearchEvaluation, WithinAndNotWithinAroundCompoundOperands) {
  {
    Tree t;  // a w/2 (b and c): a at 3 has only b near, a at 7 both
    Outcome o = evaluate(t.op(xnkWITHIN, t.word({3, 7}), t.op(xnkAND, t.word({5}), t.word({9})), 2));
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{5, 7, 9}));
  }
  {
    Tree t;  // a not w/2 (b and c): only the a without both near
    Outcome o = evaluate(t.op(xnkNOTWITHIN, t.word({3, 7}), t.op(xnkAND, t.word({5}), t.word({9})), 2));
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{3}));
  }
  {
    Tree t;  // (a and b) not w/1 c: tested word by word
    Outcome o = evaluate(t.op(xnkNOTWITHIN, t.op(xnkAND, t.word({2, 10}), t.word({6})), t.word({7}), 1));
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{2, 10}));
  }
  {
    Tree t;  // "x y" at 4-5 and 20-21; z at 8 is 3 after the first phrase's end
    Outcome near = evaluate(t.op(xnkWITHIN, t.phrase({{4, 20}, {5, 21}}), t.word({8}), 3));
    EXPECT_EQ(near.hits, (Hits{4, 5, 8}));
    Tree u;
    Outcome far = evaluate(u.op(xnkNOTWITHIN, u.phrase({{4, 20}, {5, 21}}), u.word({8}), 3));
    EXPECT_EQ(far.hits, (Hits{20, 21}));
  }
}

// A phrase whose words repeat overlaps itself: each position once,
// ascending.
TEST(SearchEvaluation, RepeatedPhraseGivesEachPositionOnce) {
  Tree t;
  const Hits grapes = {14, 15, 16, 17};
  SearchNode* phrase = t.phrase({grapes, grapes, grapes});
  Outcome o = evaluate(phrase);
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.hits, grapes);
  Tree u;
  Outcome anded = evaluate(u.op(xnkAND, u.phrase({grapes, grapes}), u.word({16, 30})));
  EXPECT_EQ(anded.hits, (Hits{14, 15, 16, 17, 30}));
}

TEST(SearchEvaluation, TheLargestDistanceReachesAcrossTheWholeDocument) {
  // A distance past every position answers as one that just spans them.
  const struct { Hits a, b; } lists[] = {{{1}, {3}}, {{5, 900}, {2000000}}, {{2000000}, {7, 8}}, {{4}, {}}};
  for (const auto& l : lists) {
    for (int32_t kind : {xnkWITHIN, xnkNOTWITHIN}) {
      Tree wide, spanning;
      const Outcome o = evaluate(wide.op(kind, wide.word(l.a), wide.word(l.b), INT32_MAX));
      const Outcome e = evaluate(spanning.op(kind, spanning.word(l.a), spanning.word(l.b), 10000000));
      EXPECT_EQ(o.found, e.found) << kind << " " << l.a[0];
      EXPECT_EQ(o.hits, e.hits) << kind << " " << l.a[0];
      // W/N finds what both words are in; NOTWITHIN only a document without the second.
      EXPECT_EQ(o.found, kind == xnkWITHIN ? !l.b.empty() : l.b.empty()) << kind << " " << l.a[0];
    }
  }
  // Near the last position no window end wraps: W/N takes both words, as AND does.
  Tree wide, both, apart;
  const Outcome o = evaluate(wide.op(xnkWITHIN, wide.word({2147483000}), wide.word({1}), INT32_MAX));
  const Outcome e = evaluate(both.op(xnkAND, both.word({2147483000}), both.word({1})));
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.hits, e.hits);
  EXPECT_FALSE(evaluate(apart.op(xnkNOTWITHIN, apart.word({2147483000}), apart.word({1}), INT32_MAX)).found);
}

TEST(SearchEvaluation, ARepeatedLastPositionOfADamagedListEndsTheWord) {
  // Sound lists ascend; a damaged one may hold the largest position twice.
  Tree t, sound;
  const Outcome o = evaluate(t.op(xnkAND, t.word({5, INT32_MAX, INT32_MAX}), t.word({9})));
  const Outcome e = evaluate(sound.op(xnkAND, sound.word({5, INT32_MAX}), sound.word({9})));
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.hits, e.hits);
  EXPECT_EQ(o.hits, (Hits{5, 9, INT32_MAX}));
}

TEST(SearchEvaluation, APositionOfADamagedListBelowTheOneBeforeIsPassedOver) {
  // Sound lists ascend; one that goes back gives what its ascending part
  // does. The other word reaches as far in both, so the windows are alike.
  const struct { Hits damaged, ascending, other; } lists[] = {
      {{3, 1000, 5}, {3, 1000}, {9, 2000}},
      {{3, INT32_MAX - 1, 5}, {3, INT32_MAX - 1}, {9, INT32_MAX}},
      {{3, 40, 12, 41}, {3, 40, 41}, {9, 50}}};
  for (const auto& l : lists) {
    Tree t, sound;
    const Outcome o = evaluate(t.op(xnkAND, t.word(l.damaged), t.word(l.other)));
    const Outcome e = evaluate(sound.op(xnkAND, sound.word(l.ascending), sound.word(l.other)));
    EXPECT_TRUE(o.found) << l.damaged[1];
    EXPECT_EQ(o.hits, e.hits) << l.damaged[1];
  }
  // The same for the last word of a phrase.
  Tree t, sound;
  const Outcome o = evaluate(t.op(xnkAND, t.phrase({{1, 999, 4}, {2, 1000, 5}}), t.word({9, 2000})));
  const Outcome e = evaluate(sound.op(xnkAND, sound.phrase({{1, 999}, {2, 1000}}), sound.word({9, 2000})));
  EXPECT_EQ(o.found, e.found);
  EXPECT_EQ(o.hits, e.hits);
}

TEST(SearchEvaluation, AndOrNot) {
  {
    Tree t;
    Outcome o = evaluate(t.op(xnkAND, t.word({2, 9}), t.word({5})));
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{2, 5, 9}));
  }
  {
    Tree t;
    Outcome o = evaluate(t.op(xnkAND, t.word({2}), t.word({})));
    EXPECT_FALSE(o.found);
  }
  {
    Tree t;  // an OR that carries no list of its own
    SearchNode* a = t.word({2, 7});
    SearchNode* b = t.word({4});
    SearchNode* orNode = t.op(xnkOR, a, b);
    orNode->wordLike = 0;
    Outcome o = evaluate(orNode);
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{2, 4, 7}));
  }
  {
    Tree t;  // a and not b, with b in the document
    Outcome o = evaluate(t.op(xnkAND, t.word({3}), t.op(xnkNOT, t.word({9}), nullptr)));
    EXPECT_FALSE(o.found);
  }
  {
    Tree t;  // a and not b, b absent
    Outcome o = evaluate(t.op(xnkAND, t.word({3, 8}), t.op(xnkNOT, t.word({}), nullptr)));
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{3, 8}));
  }
}

TEST(SearchEvaluation, OrWithItsOwnList) {
  Tree t;
  SearchNode* orNode = t.op(xnkOR, t.word({2, 6}), t.word({}));
  orNode->ownHitList = 1;
  orNode->hitList = new CiteTable;
  Outcome o = evaluate(t.op(xnkWITHIN, orNode, t.word({4}), 2));
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.hits, (Hits{2, 4, 6}));
}

TEST(SearchEvaluation, ContainsOverFieldRegions) {
  {
    Tree t;  // s x e x: only the x inside the region counts
    SearchNode* to = t.op(xnkTO, t.word({1}), t.word({3}));
    Outcome o = evaluate(t.op(xnkCONTAINS, to, t.word({2, 5})));
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{2}));
  }
  {
    Tree t;  // x after the last e
    SearchNode* to = t.op(xnkTO, t.word({1}), t.word({3}));
    Outcome o = evaluate(t.op(xnkCONTAINS, to, t.word({5})));
    EXPECT_FALSE(o.found);
  }
  {
    Tree t;  // two regions: s1 e3, s10 e14; x at 2, 7 and 12
    SearchNode* to = t.op(xnkTO, t.word({1, 10}), t.word({3, 14}));
    Outcome o = evaluate(t.op(xnkCONTAINS, to, t.word({2, 7, 12})));
    EXPECT_TRUE(o.found);
    EXPECT_EQ(o.hits, (Hits{2, 12}));
  }
}

TEST(SearchEvaluation, DocumentTestTable) {
  Tree t;
  SearchNode* in = t.word({4, 1});
  SearchNode* out = t.word({});
  SearchNode* noise = t.word({});
  noise->noise = 1;
  struct Case {
    SearchNode* node;
    bool expect;
  } cases[] = {
      {in, true},
      {out, false},
      {noise, true},
      {t.op(xnkAND, in, out), false},
      {t.op(xnkAND, in, noise), true},
      {t.op(xnkOR, out, in), true},
      {t.op(xnkOR, out, out), false},
      {t.op(xnkNOT, in, nullptr), true},
      {t.op(xnkNOTWITHIN, in, out, 3), true},
      {t.op(xnkNOTWITHIN, out, in, 3), false},
      {t.op(xnkWITHIN, in, out, 3), false},
      {t.op(xnkNLQ, in, in), false},
  };
  for (const Case& c : cases) EXPECT_EQ(documentTest(c.node, kDoc, nullptr), c.expect) << c.node->kind;

  SearchNode* both = t.op(xnkOR, in, t.word({2}));
  CiteTable table;
  EXPECT_TRUE(documentTest(both, kDoc, &table));
  EXPECT_EQ(ascending(table), (Hits{1, 2, 4}));

  // Only the branches that hold give hits: (apple and zebra) or storm.
  SearchNode* apple = t.word({3, 9});
  SearchNode* storm = t.word({6});
  CiteTable branches;
  EXPECT_TRUE(documentTest(t.op(xnkOR, t.op(xnkAND, apple, out), storm), kDoc, &branches));
  EXPECT_EQ(ascending(branches), (Hits{6}));
  CiteTable failed;
  EXPECT_FALSE(documentTest(t.op(xnkAND, apple, out), kDoc, &failed));
  EXPECT_TRUE(ascending(failed).empty());
  CiteTable negated;
  EXPECT_TRUE(documentTest(t.op(xnkAND, storm, t.op(xnkNOT, apple, nullptr)), kDoc, &negated));
  EXPECT_EQ(ascending(negated), (Hits{6}));
}

}  // namespace
