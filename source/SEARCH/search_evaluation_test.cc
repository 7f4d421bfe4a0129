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
}

}  // namespace
