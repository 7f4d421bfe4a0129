#include "SEARCH/word_ref_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "IO/cite_table.h"
#include "IO/file.h"
#include "IO/io_file.h"
#include "IO/reference_list.h"
#include "OBJECTS/dstring_list.h"
#include "SEARCH/search_evaluation.h"
#include "SEARCH/search_lexer.h"
#include "SEARCH/search_tree.h"
#include "support/list_runs.h"
#include "support/temp_dir.h"

namespace {

using Doc = std::pair<int32_t, std::vector<int32_t>>;  // id, ascending positions

// A reference file holding the lists of a few words.
class RefFile {
 public:
  RefFile() : path_(dir_.file("INDEX_R.IX")) {
    EXPECT_EQ(file_.open(path_.c_str(), kOpenRead | kOpenWrite | kOpenCreate | kOpenTruncate | kOpenShareRead), 0);
    file_.putc('#');  // lists never start at 0
  }
  ~RefFile() { file_.close(); }
  // REQUIRES: docs in descending id order.
  int32_t add(const std::vector<Doc>& docs) {
    const int32_t at = file_.getLength();
    RefWriter w;
    w.attach(&file_);
    w.seek(at);
    CiteTable positions;
    for (const Doc& d : docs) {
      EXPECT_EQ(w.putId(d.first), 0);
      fillCiteTableFromArray(d.second.data(), static_cast<int32_t>(d.second.size()), positions);
      w.writeList(positions);
    }
    w.endList(0);
    file_.flush();
    return at;
  }
  // A list in runs, each run's documents descending: a document may end
  // one run and begin the next.
  int32_t addRuns(const std::vector<std::vector<Doc>>& runs) {
    std::vector<std::vector<lxtest::ListDoc>> stored;
    for (const std::vector<Doc>& run : runs) {
      stored.emplace_back();
      for (const Doc& d : run)
        stored.back().emplace_back(d.first, std::vector<int32_t>(d.second.rbegin(), d.second.rend()));
    }
    return lxtest::writeListRuns(file_, stored);
  }
  File* file() { return file_.file(); }
  // The file as a searcher opens it: read only, its blocks kept.
  File* keptFile() {
    File* f = lxtest::keptReferenceFile(file_, kept_, path_);
    EXPECT_NE(f, nullptr);
    return f;
  }

 private:
  lxtest::TempDir dir_;
  std::string path_;
  IOFile file_;
  IOFile kept_;
};

struct Terms {
  std::vector<std::unique_ptr<SearchNode>> nodes;
  std::vector<SearchNode*> array;
  SearchNode* add(int32_t kind = xnkWORD) {
    nodes.push_back(std::make_unique<SearchNode>());
    SearchNode* n = nodes.back().get();
    n->kind = kind;
    if (kind == xnkWORD) {
      n->ownHitList = 1;
      n->wordLike = 1;
      n->hitList = new CiteTable;
      array.push_back(n);
    }
    return n;
  }
  // Two word terms joined by a node of kind: the root.
  SearchNode* join(int32_t kind) {
    SearchNode* left = add();
    SearchNode* right = add();
    SearchNode* root = add(kind);
    root->left = left;
    root->right = right;
    return root;
  }
};

// A phrase of words nodes, first word first, each the next one's left;
// the last one (the phrase's root).
SearchNode* phraseOf(Terms& terms, size_t words) {
  SearchNode* before = nullptr;
  for (size_t i = 0; i < words; ++i) {
    SearchNode* n = terms.add();
    n->kind = xnkPHRASE;
    n->left = before;
    n->phraseLength = static_cast<int8_t>(i + 1);
    before = n;
  }
  return before;
}

// A word's list of random documents from id top down (steps of 1 to
// gap), each with from positions to positions + more - 1 draws below
// range, its positions cut at random into up to pieces pieces, the highest
// first, each piece ending a run (as a document whose words filled more
// than one track). Each document's positions are added to all.
std::vector<std::vector<Doc>> randomRuns(std::mt19937& rng, int32_t top, uint32_t gap, int from, int more,
                                         int32_t range, size_t pieces, std::map<int32_t, std::set<int32_t>>& all) {
  std::vector<std::vector<Doc>> runs(1);
  for (int32_t id = top; id > 0; id -= 1 + static_cast<int32_t>(rng() % gap)) {
    std::set<int32_t> positions;
    for (int k = from + static_cast<int>(rng() % static_cast<uint32_t>(more)); k > 0; --k)
      positions.insert(1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(range)));
    all[id].insert(positions.begin(), positions.end());
    const std::vector<int32_t> sorted(positions.begin(), positions.end());
    size_t end = sorted.size();
    const size_t cut = 1 + rng() % pieces;
    for (size_t p = 1; p < cut && end > 1; ++p) {
      const size_t begin = 1 + rng() % (end - 1);
      runs.back().emplace_back(id, std::vector<int32_t>(sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                                                        sorted.begin() + static_cast<std::ptrdiff_t>(end)));
      runs.emplace_back();
      end = begin;
    }
    runs.back().emplace_back(id,
                             std::vector<int32_t>(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(end)));
  }
  return runs;
}

std::vector<int32_t> values(CiteTable& t) {
  std::vector<int32_t> out;
  for (int32_t v = t.getFirst(); v; v = t.nextForward()) out.push_back(v);
  return out;
}

// Runs the document loop: the documents whose test holds, and for each the
// hit list of term 0 as loaded.
std::vector<std::pair<int32_t, std::vector<int32_t>>> search(WordRefTable& table, Terms& terms, SearchNode* root) {
  std::vector<std::pair<int32_t, std::vector<int32_t>>> found;
  table.initHeap();
  for (;;) {
    for (SearchNode* n : terms.array) {
      n->documentId = 0;
      n->hitList->clear();
    }
    const int32_t d = table.top();
    if (d == 0) break;
    const bool pass = documentTest(root, d, nullptr);
    table.advance(!pass, nullptr);
    if (pass) found.emplace_back(d, values(*terms.array[0]->hitList));
  }
  return found;
}

TEST(WordRefTable, AndAndOrOverInterleavedLists) {
  RefFile refs;
  const int32_t a1 = refs.add({{9, {4}}, {6, {2, 8}}, {3, {1}}});
  const int32_t a2 = refs.add({{7, {5}}, {6, {3}}});  // a second word of term 0 (a wildcard)
  const int32_t b = refs.add({{8, {1}}, {6, {9}}, {2, {7}}});
  lxhSearchJob job;
  for (int32_t kind : {xnkAND, xnkOR}) {
    Terms terms;
    SearchNode* root = terms.join(kind);
    WordRefTable table(&job, refs.file(), terms.array.data(), 0, "Ix");
    EXPECT_EQ(table.capacity(), 100);
    ASSERT_TRUE(table.ready());
    ASSERT_EQ(table.addWord(0, a1, "alpha"), 0);
    ASSERT_EQ(table.addWord(0, a2, "alps"), 0);
    ASSERT_EQ(table.addWord(1, b, "beta"), 0);
    auto found = search(table, terms, root);
    std::vector<int32_t> ids;
    for (auto& f : found) ids.push_back(f.first);
    if (kind == xnkAND) {
      EXPECT_EQ(ids, (std::vector<int32_t>{6}));
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].second, (std::vector<int32_t>{8, 3, 2}));  // both words' positions
    } else {
      EXPECT_EQ(ids, (std::vector<int32_t>{9, 8, 7, 6, 3, 2}));
    }
  }
}

// A term of many words (a wildcard's), few and more than a few: every
// document once, highest first, with the union of its words' positions,
// read whole or only counted. Buffers of several sizes, some of which do
// not divide the shared blocks, and lists long enough that the blocks
// shared by many entries do not all stay.
TEST(WordRefTable, TheWordsOfATermMeetInEachDocument) {
  std::mt19937 rng(5);
  const struct {
    int words;
    int32_t highest;  // document id
    int32_t gap;      // most ids between two documents of a word
  } cases[] = {{3, 300, 40}, {12, 300, 8}, {12, 24000, 6}};
  const int64_t listBytes[] = {0, 16, 1100, 2100, 3500};  // buffers of 4096, 512, 1536, 2560, 3584
  for (const auto& c : cases) {
    const int words = c.words;
    SCOPED_TRACE(words);
    SCOPED_TRACE(c.highest);
    RefFile refs;
    std::map<int32_t, std::set<int32_t>> want;  // document: positions
    std::vector<int32_t> lists;
    for (int w = 0; w < words; ++w) {
      std::vector<Doc> docs;
      for (int32_t id = c.highest; id > 0; id -= 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(c.gap))) {
        std::set<int32_t> positions;  // some shared with other words
        for (int k = 1 + static_cast<int>(rng() % 6); k > 0; --k)
          positions.insert(1 + static_cast<int32_t>(rng() % 60));
        docs.emplace_back(id, std::vector<int32_t>(positions.begin(), positions.end()));
        want[id].insert(positions.begin(), positions.end());
      }
      lists.push_back(refs.add(docs));
    }
    // Read whole, only counted, or counted where they lie and then passed
    // over, or read for every third document.
    enum Mode { kRead, kCount, kInPlace };
    for (Mode mode : {kRead, kCount, kInPlace}) {
      SCOPED_TRACE(mode);
      lxhSearchJob job;
      Terms terms;
      SearchNode* t0 = terms.add();
      WordRefTable table(&job, refs.file(), terms.array.data(), 0, "Ix");
      for (int w = 0; w < words; ++w)
        ASSERT_EQ(table.addWord(0, lists[static_cast<size_t>(w)], "w", listBytes[w % 5]), 0);
      table.initHeap();
      std::vector<std::pair<int32_t, int32_t>> seen, expected;  // document, positions
      for (auto it = want.rbegin(); it != want.rend(); ++it)
        expected.emplace_back(it->first, static_cast<int32_t>(it->second.size()));
      int32_t passed = 0;
      for (int32_t d = table.top(); d != 0; d = table.top()) {
        EXPECT_EQ(t0->documentId, d);
        int32_t count = -1;
        const bool inPlace = mode == kInPlace && table.countInPlace(count);
        if (mode == kCount) {
          seen.emplace_back(d, table.advanceCounting());
        } else if (inPlace && d % 3 != 0) {
          table.passCounted();
          seen.emplace_back(d, count);
          ++passed;
        } else {
          t0->hitList->clear();
          table.advance(false, nullptr);
          const std::vector<int32_t> got = values(*t0->hitList);
          EXPECT_EQ(got, std::vector<int32_t>(want[d].rbegin(), want[d].rend())) << d;
          if (inPlace) {
            EXPECT_EQ(count, static_cast<int32_t>(got.size())) << d;
          }
          seen.emplace_back(d, static_cast<int32_t>(got.size()));
        }
      }
      EXPECT_EQ(seen, expected);
      if (mode == kInPlace) {
        EXPECT_GT(passed, 0);
      }
    }
  }
}

// Two words in one document, counted in place: a short list against a
// long one (looked up by halving) and two of like length (merged).
TEST(WordRefTable, TwoWordsCountTheirCommonPositionsOnce) {
  std::vector<int32_t> longList, everyOther, few = {7, 50, 300};
  for (int32_t p = 1; p <= 200; ++p) longList.push_back(p);
  for (int32_t p = 2; p <= 60; p += 2) everyOther.push_back(p);
  RefFile refs;
  const int32_t a = refs.add({{5, longList}, {4, everyOther}, {2, {9}}});
  const int32_t b = refs.add({{5, few}, {4, longList}, {3, {1}}});
  lxhSearchJob job;
  Terms terms;
  terms.add();
  terms.add();
  WordRefTable table(&job, refs.file(), terms.array.data(), 100, "Ix");
  ASSERT_EQ(table.addWord(0, a, "a"), 0);
  ASSERT_EQ(table.addWord(1, b, "b"), 0);
  table.initHeap();
  std::vector<std::pair<int32_t, int32_t>> seen;
  for (int32_t d = table.top(); d != 0; d = table.top()) seen.emplace_back(d, table.advanceCounting());
  // 5: 1..200 and 300; 4: 1..200 (the even ones up to 60 among them).
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{5, 201}, {4, 200}, {3, 1}, {2, 1}}));
}

// Two words whose documents go on in later runs of their lists, counted
// in place piece by piece: each document's positions counted once, a few
// against many (halving) and like numbers (merged).
TEST(WordRefTable, TwoWordsCountDocumentsSplitAcrossRuns) {
  std::vector<int32_t> many, manyLow;
  for (int32_t p = 100; p < 140; ++p) many.push_back(p);
  for (int32_t p = 50; p < 90; ++p) manyLow.push_back(p);
  RefFile refs;
  // Word a: 9 goes on in the second run, 7 in the third and fourth.
  const int32_t a = refs.addRuns(
      {{{12, {1}}, {9, many}}, {{9, manyLow}, {7, {40, 60}}}, {{7, {20, 30}}}, {{7, {5, 10}}, {5, {3}}, {2, {4}}}});
  // Word b: 9 whole; 7, 5 and 2 split, sharing positions with a.
  const int32_t b =
      refs.addRuns({{{9, {60, 120}}, {7, {30, 60}}}, {{7, {10, 12}}, {5, {9}}}, {{5, {2, 3}}, {2, {8}}}, {{2, {1}}}});
  refs.add({{3, many}});  // another word's list after them: room to view the last in place
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    lxhSearchJob job;
    Terms terms;
    terms.add();
    terms.add();
    WordRefTable table(&job, refs.file(), terms.array.data(), 100, "Ix");
    ASSERT_EQ(table.addWord(0, order ? b : a, "a"), 0);
    ASSERT_EQ(table.addWord(1, order ? a : b, "b"), 0);
    table.initHeap();
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int32_t d = table.top(); d != 0; d = table.top()) seen.emplace_back(d, table.advanceCounting());
    // 12: {1}; 9: the 80 of a, b's two among them; 7: {5, 10, 12, 20,
    // 30, 40, 60}; 5: {2, 3, 9}; 2: {1, 4, 8}.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{12, 1}, {9, 80}, {7, 7}, {5, 3}, {2, 3}}));
  }
}

// Two words over documents split at random across runs, in up to four
// pieces each: every document's count is the size of the union of its
// positions.
TEST(WordRefTable, TwoWordsInPiecesCountTheUnionOfTheirPositions) {
  std::mt19937 rng(17);
  RefFile refs;
  std::map<int32_t, std::set<int32_t>> union_;
  std::vector<int32_t> lists;
  for (int w = 0; w < 2; ++w) lists.push_back(refs.addRuns(randomRuns(rng, 200, 2, 1, 30, 60, 4, union_)));
  refs.add({{3, std::vector<int32_t>(40, 1)}});
  lxhSearchJob job;
  Terms terms;
  terms.add();
  terms.add();
  WordRefTable table(&job, refs.file(), terms.array.data(), 100, "Ix");
  ASSERT_EQ(table.addWord(0, lists[0], "a"), 0);
  ASSERT_EQ(table.addWord(1, lists[1], "b"), 0);
  table.initHeap();
  size_t seen = 0;
  for (int32_t d = table.top(); d != 0; d = table.top(), ++seen)
    EXPECT_EQ(table.advanceCounting(), static_cast<int32_t>(union_[d].size())) << d;
  EXPECT_EQ(seen, union_.size());
  // Counted where they lie, in pieces too, then passed over, or read for
  // every other document: the same counts, and the union read.
  WordRefTable inPlace(&job, refs.file(), terms.array.data(), 100, "Ix");
  ASSERT_EQ(inPlace.addWord(0, lists[0], "a"), 0);
  ASSERT_EQ(inPlace.addWord(1, lists[1], "b"), 0);
  inPlace.initHeap();
  seen = 0;
  size_t counted = 0;
  for (int32_t d = inPlace.top(); d != 0; d = inPlace.top(), ++seen) {
    const std::vector<int32_t> want(union_[d].rbegin(), union_[d].rend());
    int32_t count = -1;
    if (inPlace.countInPlace(count)) {
      ++counted;
      EXPECT_EQ(count, static_cast<int32_t>(want.size())) << d;
      if (d % 2 == 0) {
        inPlace.passCounted();
        continue;
      }
    }
    terms.array[0]->hitList->clear();
    terms.array[1]->hitList->clear();
    inPlace.advance(false, nullptr);
    std::set<int32_t> got;
    for (SearchNode* t : {terms.array[0], terms.array[1]})
      if (t->documentId == d)
        for (int32_t p : values(*t->hitList)) got.insert(p);
    EXPECT_EQ(std::vector<int32_t>(got.rbegin(), got.rend()), want) << d;
  }
  EXPECT_EQ(seen, union_.size());
  EXPECT_GT(counted, seen / 2);
  // Taken as an OR of the two, the same documents and counts.
  WordRefTable either(&job, refs.file(), terms.array.data(), 100, "Ix");
  ASSERT_EQ(either.addWord(0, lists[0], "a"), 0);
  ASSERT_EQ(either.addWord(1, lists[1], "b"), 0);
  either.initHeap();
  auto next = union_.rbegin();
  int32_t count = 0;
  for (int32_t d = either.topOfEither(count); d != 0; d = either.topOfEither(count), ++next) {
    ASSERT_NE(next, union_.rend());
    EXPECT_EQ(d, next->first);
    EXPECT_EQ(count, static_cast<int32_t>(next->second.size())) << d;
  }
  EXPECT_EQ(next, union_.rend());
}

// The words of an AND of two, and of a phrase of three, walked by the
// table alone meet where the loop over top and the test of each document
// finds them all: the same documents and counts, the same documents
// visited and polls asked, and the same stop at any poll.
TEST(WordRefTable, AllWordsMeetAsTheLoopOverTopFindsThem) {
  for (int32_t words : {2, 3}) {
    SCOPED_TRACE(words);
    std::mt19937 rng(static_cast<uint32_t>(11 + words));
    RefFile refs;
    std::vector<int32_t> lists;
    for (int32_t w = 0; w < words; ++w) {
      std::vector<Doc> docs;
      const uint32_t gap = words == 2 ? (w ? 9u : 3u) : 2u + 3u * static_cast<uint32_t>(w);
      for (int32_t id = 3000; id > 0; id -= 1 + static_cast<int32_t>(rng() % gap)) {
        std::set<int32_t> positions;
        for (int k = 1 + static_cast<int>(rng() % 5); k > 0; --k)
          positions.insert(1 + static_cast<int32_t>(rng() % 40));
        docs.emplace_back(id, std::vector<int32_t>(positions.begin(), positions.end()));
      }
      lists.push_back(refs.add(docs));
    }
    struct Walk {
      std::vector<std::pair<int32_t, int32_t>> found;  // document, positions
      int32_t visited = 0;
      int32_t polls = 0;
    };
    // stopAt: the poll that answers stop (0: none does).
    auto walk = [&](bool inTable, int32_t stopAt) {
      lxhSearchJob job;
      Terms terms;
      SearchNode* root;
      if (words == 2) {
        SearchNode* a = terms.add();
        SearchNode* b = terms.add();
        root = terms.add(xnkAND);
        root->left = a;
        root->right = b;
      } else {
        root = phraseOf(terms, static_cast<size_t>(words));
      }
      WordRefTable table(&job, refs.file(), terms.array.data(), 100, "Ix");
      for (int32_t i = 0; i < words; ++i) EXPECT_EQ(table.addWord(i, lists[static_cast<size_t>(i)], "w"), 0);
      if (words == 2) {
        EXPECT_TRUE(table.holdsOneWordOf(1, 0));
        EXPECT_FALSE(table.holdsOneWordOf(0, 0));
      } else {
        EXPECT_TRUE(table.holdsOneWordOfEach({2, 1, 0}));
        EXPECT_FALSE(table.holdsOneWordOfEach({2, 1}));
        EXPECT_FALSE(table.holdsOneWordOfEach({2, 2, 0}));
      }
      table.initHeap();
      Walk out;
      auto stop = [&] { return ++out.polls == stopAt; };
      while (!stop()) {
        int32_t d;
        if (inTable) {
          d = words == 2 ? table.topOfBoth(stop, out.visited) : table.topOfAll(stop, out.visited);
          if (d == 0) break;
        } else {
          d = table.top();
          if (d == 0) break;
          ++out.visited;
          if (!documentTest(root, d, nullptr)) {
            table.advance(true, nullptr);
            continue;
          }
        }
        for (SearchNode* n : terms.array) EXPECT_EQ(n->documentId, d);
        out.found.emplace_back(d, table.advanceCounting());
      }
      return out;
    };
    const Walk whole = walk(false, 0);
    ASSERT_GT(whole.found.size(), words == 2 ? 100u : 50u);
    ASSERT_GT(whole.visited, static_cast<int32_t>(whole.found.size()) + 100);
    for (int32_t stopAt : {0, 1, 2, 3, 50, 700, 1500, whole.polls - 1, whole.polls}) {
      SCOPED_TRACE(stopAt);
      const Walk loop = walk(false, stopAt), inTable = walk(true, stopAt);
      EXPECT_EQ(inTable.found, loop.found);
      EXPECT_EQ(inTable.visited, loop.visited);
      EXPECT_EQ(inTable.polls, loop.polls);
    }
  }
}

// A phrase counted where its words' lists lie gives, document by
// document, the count the evaluation gives from the lists read whole:
// positions near the start, occurrences that overlap, a word twice.
TEST(WordRefTable, APhraseCountedInPlaceCountsAsTheEvaluation) {
  std::mt19937 rng(11);
  for (const std::vector<int>& words :
       {std::vector<int>{0, 1, 2}, std::vector<int>{0, 0}, std::vector<int>{1, 0, 1, 0}}) {
    RefFile refs;
    std::vector<int32_t> lists;
    for (int w = 0; w < 3; ++w) {
      std::vector<Doc> docs;
      for (int32_t id = 400; id > 0; id -= 1 + static_cast<int32_t>(rng() % 3)) {
        std::set<int32_t> positions;
        for (int k = 1 + static_cast<int>(rng() % 12); k > 0; --k)
          positions.insert(1 + static_cast<int32_t>(rng() % 25));
        docs.emplace_back(id, std::vector<int32_t>(positions.begin(), positions.end()));
      }
      lists.push_back(refs.add(docs));
    }
    refs.add({{1, std::vector<int32_t>(40, 1)}});  // room after the last list to read it in place
    lxhSearchJob job;
    Terms inPlace, whole;
    SearchNode* last = phraseOf(inPlace, words.size());
    SearchNode* root = phraseOf(whole, words.size());
    WordRefTable a(&job, refs.file(), inPlace.array.data(), 0, "Ix");
    WordRefTable b(&job, refs.file(), whole.array.data(), 0, "Ix");
    for (size_t i = 0; i < words.size(); ++i) {
      ASSERT_EQ(a.addWord(static_cast<int32_t>(i), lists[static_cast<size_t>(words[i])], "w"), 0);
      ASSERT_EQ(b.addWord(static_cast<int32_t>(i), lists[static_cast<size_t>(words[i])], "w"), 0);
    }
    std::vector<int32_t> chain;  // the last word's term first
    for (size_t i = words.size(); i-- > 0;) chain.push_back(static_cast<int32_t>(i));
    ASSERT_EQ(inPlace.array[words.size() - 1], last);
    a.initHeap();
    b.initHeap();
    int32_t counted = 0, nonzero = 0, inPlaceCount = 0;
    for (int32_t d = a.top(); d != 0; d = a.top()) {
      ASSERT_EQ(b.top(), d);
      for (SearchNode* n : whole.array) n->hitList->clear();
      b.advance(false, nullptr);
      int32_t want = 0;
      const bool occurs = documentTest(root, d, nullptr);
      if (occurs) countPositions(root, d, want);
      int32_t got = -1;
      if (!occurs) {
        a.advance(true, nullptr);
        continue;
      }
      ++counted;
      if (want > 0) ++nonzero;
      if (!a.countPhrase(chain, got)) {  // a list not all in the buffer: nothing moved
        a.advance(true, nullptr);
        continue;
      }
      ++inPlaceCount;
      EXPECT_EQ(got, want) << d;
    }
    EXPECT_GT(counted, 20);
    EXPECT_GT(nonzero, 4);
    EXPECT_GT(inPlaceCount, counted * 3 / 4);
  }
}

// Documents split across the runs of their lists (as a document whose
// words filled more than one track): a phrase over them is still counted
// in place, as the evaluation counts it.
TEST(WordRefTable, APhraseOverDocumentsSplitAcrossRunsCountsInPlace) {
  std::mt19937 rng(5);
  RefFile refs;
  std::vector<int32_t> lists;
  std::map<int32_t, std::set<int32_t>> all;
  std::set<int32_t> lasts;  // each list's last document: nothing follows it to view it by
  for (int w = 0; w < 3; ++w) {
    const std::vector<std::vector<Doc>> runs = randomRuns(rng, 300, 3, 2, 12, 25, 2, all);
    lasts.insert(runs.back().back().first);
    lists.push_back(refs.addRuns(runs));
  }
  refs.add({{1, std::vector<int32_t>(40, 1)}});
  lxhSearchJob job;
  Terms inPlace, whole;
  SearchNode* inPlaceRoot = phraseOf(inPlace, 3);
  SearchNode* root = phraseOf(whole, 3);
  WordRefTable a(&job, refs.file(), inPlace.array.data(), 0, "Ix");
  WordRefTable b(&job, refs.file(), whole.array.data(), 0, "Ix");
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(a.addWord(i, lists[static_cast<size_t>(i)], "w"), 0);
    ASSERT_EQ(b.addWord(i, lists[static_cast<size_t>(i)], "w"), 0);
  }
  const std::vector<int32_t> chain = {2, 1, 0};
  a.initHeap();
  b.initHeap();
  int32_t counted = 0, nonzero = 0, read = 0;
  for (int32_t d = a.top(); d != 0; d = a.top()) {
    ASSERT_EQ(b.top(), d);
    for (SearchNode* n : whole.array) n->hitList->clear();
    b.advance(false, nullptr);
    int32_t want = 0;
    if (!documentTest(root, d, nullptr)) {
      a.advance(true, nullptr);
      continue;
    }
    countPositions(root, d, want);
    ++counted;
    if (want > 0) ++nonzero;
    int32_t got = -1;
    // Every other document counted without moving: then passed over, or
    // read and evaluated as if it had not been counted.
    const bool stay = d % 2 == 0;
    if (!a.countPhrase(chain, got, !stay)) {
      EXPECT_TRUE(lasts.count(d)) << d;
      a.advance(true, nullptr);
      continue;
    }
    EXPECT_EQ(got, want) << d;
    if (stay && d % 4 == 0) {
      a.passPhrase();
    } else if (stay) {
      for (SearchNode* n : inPlace.array) n->hitList->clear();
      a.advance(false, nullptr);
      int32_t again = -1;
      countPositions(inPlaceRoot, d, again);
      EXPECT_EQ(again, want) << d;
      ++read;
    }
  }
  EXPECT_GT(counted, 40);
  EXPECT_GT(nonzero, 4);
  EXPECT_GT(read, 5);
}

// More than two words in one document, counted: positions that two words
// hold counted once, words whose positions lie apart or between the
// others', positions so far apart that they share bits of the map, and
// documents that go on in later runs of their lists. Each count is the
// union that reading the lists whole gives.
TEST(WordRefTable, ManyWordsInADocumentCountEachPositionOnce) {
  constexpr int32_t kFar = 1 << 18;
  struct Case {
    const char* name;
    std::vector<std::vector<std::vector<Doc>>> words;  // each word's runs
  };
  const Case cases[] = {
      {"apart", {{{{9, {1, 2, 3}}, {4, {7}}}}, {{{9, {10, 20}}, {4, {8}}}}, {{{9, {30}}, {4, {9, 10}}}}}},
      {"shared",
       {{{{9, {1, 5, 9}}, {4, {7}}}}, {{{9, {5, 6}}, {4, {7}}}}, {{{9, {9, 10}}, {4, {7, 8}}}}, {{{9, {1, 10, 11}}}}}},
      {"far",
       {{{{9, {1, kFar + 1, 3 * kFar}}}},
        {{{9, {kFar + 1, 2 * kFar + 1}}}},
        {{{9, {2, 3 * kFar + 2}}}},
        {{{9, {3 * kFar}}}}}},
      {"far, no word shares one", {{{{9, {1, kFar + 1}}}}, {{{9, {2 * kFar + 1}}}}, {{{9, {3 * kFar + 1, 4 * kFar}}}}}},
      {"runs",
       {{{{9, {100, 120}}}, {{9, {3, 50}}, {6, {4}}}, {{6, {2, 3}}}},
        {{{9, {50, 51}}, {6, {3}}}},
        {{{9, {119, 120, 121}}}, {{9, {1, 2, 3}}, {6, {1}}}},
        {{{9, {7}}}, {{9, {5}}}, {{9, {4}}, {6, {9}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefFile refs;
    std::vector<int32_t> lists;
    std::map<int32_t, std::set<int32_t>> want;
    for (const auto& runs : c.words) {
      lists.push_back(refs.addRuns(runs));
      for (const auto& run : runs)
        for (const Doc& d : run) want[d.first].insert(d.second.begin(), d.second.end());
    }
    refs.add({{3, std::vector<int32_t>(40, 1)}});  // room after the last list to view it in place
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (auto it = want.rbegin(); it != want.rend(); ++it)
      expected.emplace_back(it->first, static_cast<int32_t>(it->second.size()));
    // Read whole, only counted, or counted where they lie and then passed
    // over, or read for every third document.
    enum Mode { kRead, kCount, kInPlace };
    for (Mode mode : {kRead, kCount, kInPlace}) {
      SCOPED_TRACE(mode);
      lxhSearchJob job;
      Terms terms;
      SearchNode* t0 = terms.add();
      WordRefTable table(&job, refs.file(), terms.array.data(), 0, "Ix");
      for (int32_t list : lists) ASSERT_EQ(table.addWord(0, list, "w"), 0);
      table.initHeap();
      std::vector<std::pair<int32_t, int32_t>> seen;
      for (int32_t d = table.top(); d != 0; d = table.top()) {
        int32_t count = -1;
        const bool inPlace = mode == kInPlace && table.countInPlace(count);
        if (mode == kCount) {
          seen.emplace_back(d, table.advanceCounting());
        } else if (inPlace && d % 3 != 0) {
          table.passCounted();
          seen.emplace_back(d, count);
        } else {
          t0->hitList->clear();
          table.advance(false, nullptr);
          EXPECT_EQ(values(*t0->hitList), std::vector<int32_t>(want[d].rbegin(), want[d].rend())) << d;
          if (inPlace) {
            EXPECT_EQ(count, t0->hitList->getCount()) << d;
          }
          seen.emplace_back(d, t0->hitList->getCount());
        }
      }
      EXPECT_EQ(seen, expected);
    }
  }
}

// Many words, each in documents of its own and in documents shared with
// others: the table's heap hands out each document once, highest first,
// its words in the order they were added.
TEST(WordRefTable, ManyWordsStandAtEachDocumentInTheOrderAdded) {
  std::mt19937 rng(3);
  constexpr int kWords = 40;
  RefFile refs;
  std::vector<int32_t> lists;
  std::map<int32_t, std::vector<std::string>> want;  // document: its words, in order
  for (int w = 0; w < kWords; ++w) {
    std::vector<Doc> docs;
    for (int32_t id = 500; id > 0; --id)
      if (rng() % 9 == 0 || id % (w + 2) == 0) docs.emplace_back(id, std::vector<int32_t>{w + 1});
    for (const Doc& d : docs) want[d.first].push_back("w" + std::to_string(w) + ", 1");
    lists.push_back(refs.add(docs));
  }
  lxhSearchJob job;
  Terms terms;
  terms.add();
  WordRefTable table(&job, refs.file(), terms.array.data(), 0, "Ix");
  for (int w = 0; w < kWords; ++w)
    ASSERT_EQ(table.addWord(0, lists[static_cast<size_t>(w)], ("w" + std::to_string(w)).c_str()), 0);
  table.initHeap();
  std::vector<int32_t> order, expectedOrder;
  for (auto it = want.rbegin(); it != want.rend(); ++it) expectedOrder.push_back(it->first);
  for (int32_t d = table.top(); d != 0; d = table.top()) {
    order.push_back(d);
    DStringList details;
    table.advance(true, nullptr);  // a document passed over, the next one read
    d = table.top();
    if (d == 0) break;
    order.push_back(d);
    table.advance(false, &details);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < details.count(); ++i) lines.push_back(details.at(i));
    EXPECT_EQ(lines, want[d]) << d;
  }
  EXPECT_EQ(order, expectedOrder);
}

TEST(WordRefTable, HitDetailsNameEachWord) {
  RefFile refs;
  const int32_t a = refs.add({{5, {1, 2, 3}}});
  const int32_t b = refs.add({{5, {9}}});
  lxhSearchJob job;
  Terms terms;
  terms.add();
  terms.add();
  WordRefTable table(&job, refs.file(), terms.array.data(), 100, "Ix");
  ASSERT_EQ(table.addWord(0, a, "cat"), 0);
  ASSERT_EQ(table.addWord(1, b, "dog"), 0);
  table.initHeap();
  ASSERT_EQ(table.top(), 5);
  EXPECT_EQ(terms.array[0]->documentId, 5);
  EXPECT_EQ(terms.array[1]->documentId, 5);
  DStringList details;
  table.advance(false, &details);
  ASSERT_EQ(details.count(), 2);
  std::vector<std::string> lines = {details.at(0), details.at(1)};
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"cat, 3", "dog, 1"}));
  EXPECT_EQ(table.top(), 0);
}

TEST(WordRefTable, TheCapIsReportedWithTheIndexName) {
  RefFile refs;
  const int32_t a = refs.add({{1, {1}}});
  lxhErrorHandler errors(10, 2000);
  lxhSearchJob job;
  job.errorHandler = &errors;
  Terms terms;
  terms.add();
  WordRefTable table(&job, refs.file(), terms.array.data(), 100, "Manuals");
  for (int i = 0; i < 100; ++i) ASSERT_EQ(table.addWord(0, a, "w"), 0);
  EXPECT_EQ(table.addWord(0, a, "w"), -1);
  EXPECT_EQ(table.count(), 100);
  ASSERT_EQ(int32_t{errors.count}, 1);
  EXPECT_EQ(errors.getCode(0), 137);
  EXPECT_STREQ(errors.getMessage(0), "$E 0137 Too many words retrieved in index Manuals");
}

}  // namespace

namespace {

TEST(WordRefTable, BufferSizeFollowsTheListLength) {
  const struct {
    int64_t listBytes;
    int32_t size;
  } cases[] = {{0, 4096}, {-5, 4096}, {1, 512}, {512, 512}, {513, 1024}, {3000, 3072}, {4096, 4096}, {1 << 20, 4096}};
  for (const auto& c : cases) EXPECT_EQ(WordRefTable::bufferSizeFor(c.listBytes), c.size) << c.listBytes;
}

TEST(WordRefTable, AListLongerThanItsSmallBufferIsReadWhole) {
  RefFile refs;
  std::vector<Doc> docs;
  for (int32_t id = 900; id >= 1; id -= 3) docs.push_back({id, {id % 7 + 1, id % 7 + 20, 3000 + id}});
  const int32_t a = refs.add(docs);  // several kilobytes
  lxhSearchJob job;
  Terms terms;
  SearchNode* t0 = terms.add();
  WordRefTable table(&job, refs.file(), terms.array.data(), 0, "Ix");
  ASSERT_TRUE(table.ready());
  ASSERT_EQ(table.addWord(0, a, "long", 16), 0);  // told it is short: a 512-byte buffer
  auto found = search(table, terms, t0);
  ASSERT_EQ(found.size(), docs.size());
  for (size_t i = 0; i < docs.size(); ++i) {
    EXPECT_EQ(found[i].first, docs[i].first);
    const std::vector<int32_t> loaded(docs[i].second.rbegin(), docs[i].second.rend());  // as loaded: descending
    EXPECT_EQ(found[i].second, loaded) << docs[i].first;
  }
}

}  // namespace

TEST(WordRefTable, AWordStandingAloneIsPassedARunAtATime) {
  // One word, a few (compared) and more than a few (a heap), some lists
  // long and some sparse, documents split across runs: runs of the word
  // that alone stands highest, passed part way, between documents taken
  // one by one, give each document once with the count of its positions.
  for (const int words : {1, 3, 7}) {
    SCOPED_TRACE(words);
    std::mt19937 rng(static_cast<uint32_t>(11 + words));
    RefFile refs;
    std::map<int32_t, std::set<int32_t>> all;
    std::map<int32_t, int> holders;  // document: how many words hold it
    std::vector<int32_t> lists;
    for (int w = 0; w < words; ++w) {
      std::map<int32_t, std::set<int32_t>> mine;
      const uint32_t gap = w == 0 ? 2 : 3 + 9 * static_cast<uint32_t>(w);
      lists.push_back(refs.addRuns(randomRuns(rng, 3000, gap, 1, 6, 400, 3, mine)));
      for (const auto& [id, positions] : mine) {
        all[id].insert(positions.begin(), positions.end());
        ++holders[id];
      }
    }
    lxhSearchJob job;
    Terms terms;
    for (int w = 0; w < words; ++w) terms.add();
    WordRefTable table(&job, refs.file(), terms.array.data(), 0, "Ix");
    for (int w = 0; w < words; ++w)
      ASSERT_EQ(table.addWord(w, lists[static_cast<size_t>(w)], ("w" + std::to_string(w)).c_str(), 0), 0);
    table.initHeap();
    std::vector<std::pair<int32_t, int32_t>> seen, want;
    for (auto it = all.rbegin(); it != all.rend(); ++it) want.emplace_back(it->first, static_cast<int32_t>(it->second.size()));
    int32_t inRuns = 0;
    for (uint32_t step = 0; seen.size() <= want.size(); ++step) {
      const int32_t most = 1 + static_cast<int32_t>(step % 9);
      const int32_t n = table.viewLeaderRun(most);
      ASSERT_LE(n, most);
      if (n > 0) {
        const int32_t* ids = table.runIds();
        bool named = false;  // the leader's term node has the first id
        for (SearchNode* node : terms.array) named = named || node->documentId == ids[0];
        EXPECT_TRUE(named);
        const int32_t k = 1 + static_cast<int32_t>(step % static_cast<uint32_t>(n));
        for (int32_t i = 0; i < k; ++i) {
          EXPECT_EQ(holders[ids[i]], 1) << ids[i];
          seen.emplace_back(ids[i], table.runCounts()[i]);
        }
        inRuns += k;
        table.passLeaderRun(k);
        continue;
      }
      const int32_t d = table.top();
      if (d == 0) break;
      seen.emplace_back(d, table.advanceCounting());
    }
    EXPECT_EQ(seen, want);
    EXPECT_GT(inRuns, static_cast<int32_t>(want.size()) / 4);  // runs were taken
  }
}

TEST(WordRefTable, ADocumentSavedOnTheWayIsReadAgainWithItsHits) {
  // Words of three terms (the first term two words), some documents
  // passed in runs and some one by one: documents saved on the way are
  // read again once the walk has ended, each term node's hits those of its
  // words there, the other terms' nodes without the document; and read as
  // the hits of an AND of the first two terms.
  std::mt19937 rng(5);
  RefFile refs;
  const int32_t termOfWord[] = {0, 0, 1, 2};
  std::map<int32_t, std::map<int32_t, std::set<int32_t>>> byTerm;  // document: term: positions
  std::vector<int32_t> lists;
  for (int w = 0; w < 4; ++w) {
    std::map<int32_t, std::set<int32_t>> mine;
    lists.push_back(refs.addRuns(randomRuns(rng, 1500, 2 + 4 * static_cast<uint32_t>(w), 1, 5, 300, 3, mine)));
    for (const auto& [id, positions] : mine) byTerm[id][termOfWord[w]].insert(positions.begin(), positions.end());
  }
  lxhSearchJob job;
  Terms terms;
  for (int t = 0; t < 3; ++t) terms.add();
  WordRefTable table(&job, refs.file(), terms.array.data(), 0, "Ix");
  for (int w = 0; w < 4; ++w)
    ASSERT_EQ(table.addWord(termOfWord[w], lists[static_cast<size_t>(w)], ("w" + std::to_string(w)).c_str(), 0), 0);
  table.initHeap();
  struct Kept {
    int32_t id;
    std::vector<WordRefTable::Saved> places;
  };
  std::vector<Kept> kept;
  for (uint32_t step = 0; step < 20000; ++step) {
    const int32_t n = table.viewLeaderRun(1 + static_cast<int32_t>(step % 5));
    if (n > 0) {
      Kept k{table.runIds()[n - 1], {}};
      table.saveRun(n - 1, k.places);
      if (step % 3 == 0) kept.push_back(std::move(k));
      table.passLeaderRun(n);
      continue;
    }
    const int32_t d = table.top();
    if (d == 0) break;
    Kept k{d, {}};
    table.saveTop(k.places);
    if (step % 2 == 0) kept.push_back(std::move(k));
    table.advance(true, nullptr);
  }
  ASSERT_GT(kept.size(), 50u);
  EXPECT_EQ(table.top(), 0);  // the walk ended
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    for (SearchNode* node : terms.array) node->hitList->clear();
    table.readSaved(it->places.data(), it->places.size(), it->id);
    for (int t = 0; t < 3; ++t) {
      SearchNode* node = terms.array[static_cast<size_t>(t)];
      const auto& want = byTerm[it->id];
      const auto found = want.find(t);
      if (found == want.end()) {
        EXPECT_EQ(node->documentId, 0) << it->id << " " << t;
        EXPECT_EQ(node->hitList->getCount(), 0);
        continue;
      }
      EXPECT_EQ(node->documentId, it->id);
      const std::vector<int32_t> descending(found->second.rbegin(), found->second.rend());
      EXPECT_EQ(values(*node->hitList), descending) << it->id << " " << t;
    }
    // The first two terms' positions there as one hit list, either term
    // maybe missing; the third term's words are left out.
    std::set<int32_t> both;
    for (int t = 0; t < 2; ++t) {
      const auto found = byTerm[it->id].find(t);
      if (found != byTerm[it->id].end()) both.insert(found->second.begin(), found->second.end());
    }
    CiteTable hits;
    hits.appendValues(std::vector<int32_t>{7}.data(), 1);  // replaced
    table.readSavedUnion(it->places.data(), it->places.size(), 0, 1, hits);
    EXPECT_EQ(values(hits), std::vector<int32_t>(both.rbegin(), both.rend())) << it->id;
  }
}

TEST(WordRefTable, ALeaderTheTreeDoesNotHoldInStartsAgainNearTheNextDocument) {
  // An AND of a common word and a term of two rarer words, over lists of
  // many blocks whose documents may be split across runs, walked as the
  // search walks it: runs of the one entry standing highest that the tree
  // does not hold in are passed as a whole, or skipped to the next other
  // entry's document where the list's marks allow. The same documents and
  // counts with and without the skips, as the generated lists give them.
  std::mt19937 rng(41);
  RefFile refs;
  const int32_t termOfWord[] = {0, 1, 1};
  const uint32_t gaps[] = {2, 90, 160};
  std::map<int32_t, std::map<int32_t, std::set<int32_t>>> byTerm;  // document: term: positions
  std::vector<int32_t> lists;
  for (int w = 0; w < 3; ++w) {
    std::map<int32_t, std::set<int32_t>> mine;
    lists.push_back(refs.addRuns(randomRuns(rng, 20000, gaps[w], 2, 20, 5000, 3, mine)));
    for (const auto& [id, positions] : mine) byTerm[id][termOfWord[w]].insert(positions.begin(), positions.end());
  }
  std::vector<std::pair<int32_t, int32_t>> want;
  for (auto it = byTerm.rbegin(); it != byTerm.rend(); ++it) {
    if (it->second.size() < 2) continue;
    std::set<int32_t> all;
    for (const auto& [term, positions] : it->second) all.insert(positions.begin(), positions.end());
    want.emplace_back(it->first, static_cast<int32_t>(all.size()));
  }
  ASSERT_GT(want.size(), 50u);
  struct Way {
    const char* name;
    bool kept;      // the file keeps its blocks (and marks)
    int32_t limit;  // of the lists' ids
    bool skips;     // some skips are taken
  };
  for (const Way& way : {Way{"marks", true, 20000, true}, Way{"no kept blocks", false, 20000, false},
                         Way{"ids above the limit", true, 19000, false}, Way{"no limit given", true, 0, false}}) {
    SCOPED_TRACE(way.name);
    lxhSearchJob job;
    Terms terms;
    SearchNode* root = terms.join(xnkAND);
    WordRefTable table(&job, way.kept ? refs.keptFile() : refs.file(), terms.array.data(), 0, "Ix");
    for (int w = 0; w < 3; ++w)
      ASSERT_EQ(table.addWord(termOfWord[w], lists[static_cast<size_t>(w)], ("w" + std::to_string(w)).c_str(), 0), 0);
    table.initHeap();
    if (way.limit > 0) table.skipsIn(way.limit);
    std::vector<std::pair<int32_t, int32_t>> seen;
    int32_t skips = 0;
    for (uint32_t step = 0; seen.size() <= want.size(); ++step) {
      const int32_t n = table.viewLeaderRun(1 + static_cast<int32_t>(step % 64));
      if (n > 0) {
        // One term's entry alone: the tree never holds.
        ASSERT_FALSE(documentTest(root, table.runIds()[0], nullptr));
        if (table.skipLeader()) {
          ++skips;
        } else {
          table.passLeaderRun(n);
        }
        continue;
      }
      const int32_t d = table.top();
      if (d == 0) break;
      if (documentTest(root, d, nullptr)) {
        seen.emplace_back(d, table.advanceCounting());
      } else {
        table.advance(true, nullptr);
      }
    }
    EXPECT_EQ(seen, want);
    EXPECT_EQ(skips > 0, way.skips) << skips;
  }
}

TEST(WordRefTable, EntriesThatMustMeetSkipToTheLowestOnesDocument) {
  // Two words both needed (topOfBoth) and three (topOfAll), a common list
  // beside rarer ones of many blocks, documents split across runs: the
  // documents all stand at, with their counts, as the generated lists give
  // them, with the skips that marks allow and without; with them fewer
  // steps.
  std::mt19937 rng(43);
  RefFile refs;
  const uint32_t gaps[] = {2, 6, 150};
  std::vector<std::map<int32_t, std::set<int32_t>>> words(3);
  std::vector<int32_t> lists;
  for (int w = 0; w < 3; ++w) lists.push_back(refs.addRuns(randomRuns(rng, 20000, gaps[w], 2, 12, 5000, 3, words[w])));
  for (const std::vector<int>& chosen : {std::vector<int>{0, 2}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(chosen.size());
    std::vector<std::pair<int32_t, int32_t>> want;
    for (auto it = words[0].rbegin(); it != words[0].rend(); ++it) {
      std::set<int32_t> all;
      bool everywhere = true;
      for (int w : chosen) {
        const auto found = words[static_cast<size_t>(w)].find(it->first);
        everywhere = everywhere && found != words[static_cast<size_t>(w)].end();
        if (everywhere) all.insert(found->second.begin(), found->second.end());
      }
      if (everywhere) want.emplace_back(it->first, static_cast<int32_t>(all.size()));
    }
    ASSERT_GT(want.size(), 20u);
    int32_t steps[2] = {0, 0};
    for (const bool skips : {false, true}) {
      SCOPED_TRACE(skips);
      lxhSearchJob job;
      Terms terms;
      for (size_t t = 0; t < chosen.size(); ++t) terms.add();
      WordRefTable table(&job, refs.keptFile(), terms.array.data(), 0, "Ix");
      for (size_t t = 0; t < chosen.size(); ++t)
        ASSERT_EQ(table.addWord(static_cast<int32_t>(t), lists[static_cast<size_t>(chosen[t])], "w", 0), 0);
      table.initHeap();
      if (skips) table.skipsIn(20000);
      std::vector<std::pair<int32_t, int32_t>> seen;
      int32_t& visited = steps[skips ? 1 : 0];
      const auto stop = [] { return false; };
      while (seen.size() <= want.size()) {
        const int32_t d = chosen.size() == 2 ? table.topOfBoth(stop, visited) : table.topOfAll(stop, visited);
        if (d == 0) break;
        seen.emplace_back(d, table.advanceCounting());
      }
      EXPECT_EQ(seen, want);
    }
    EXPECT_LT(2 * steps[1], steps[0]);
  }
}

TEST(WordRefTable, AnAndOfTwoTermsWithRareWordsBesideWalksTheirLongListsAsAPair) {
  // An AND of two terms, each a long list and a few rare words (one to
  // three documents: some where the other term is, some where the same
  // term's long list is, with a position shared, one above most of both
  // lists): walked as the search walks it (the pair, and top where a rare
  // word stands as high), the documents both terms are in, with their
  // distinct positions, as the generated lists give them; with four
  // entries (no heap) and five, with skips and without.
  std::mt19937 rng(47);
  RefFile refs;
  struct Word {
    int32_t term;
    int32_t list;
    int64_t bytes;
    std::map<int32_t, std::set<int32_t>> docs;
  };
  std::vector<Word> words(2);
  words[0].term = 0;
  words[0].bytes = 40000;
  words[0].list = refs.addRuns(randomRuns(rng, 3000, 3, 2, 20, 400, 3, words[0].docs));
  words[1].term = 1;
  words[1].bytes = 30000;
  words[1].list = refs.addRuns(randomRuns(rng, 3000, 5, 2, 20, 400, 3, words[1].docs));
  std::vector<int32_t> common;
  for (const auto& [id, positions] : words[0].docs)
    if (words[1].docs.count(id)) common.push_back(id);
  ASSERT_GT(common.size(), 100u);
  for (int r = 0; r < 3; ++r) {
    Word w;
    w.term = r == 2 ? 1 : 0;
    w.bytes = 40;
    std::set<int32_t> ids = {common[rng() % common.size()], 1 + static_cast<int32_t>(rng() % 3000)};
    if (r == 1) ids.insert(2998);
    const auto& own = words[static_cast<size_t>(w.term)].docs;
    std::vector<Doc> docs;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
      std::set<int32_t>& positions = w.docs[*it];
      if (own.count(*it)) positions.insert(*own.at(*it).begin());
      positions.insert(401 + static_cast<int32_t>(rng() % 50));
      docs.emplace_back(*it, std::vector<int32_t>(positions.begin(), positions.end()));
    }
    w.list = refs.add(docs);
    words.push_back(std::move(w));
  }
  // The order added: a rare word first, so the pair is not the first two.
  for (const std::vector<size_t>& chosen : {std::vector<size_t>{2, 0, 1, 3}, std::vector<size_t>{2, 0, 1, 3, 4}}) {
    std::map<int32_t, std::set<int32_t>> of[2];
    for (size_t k : chosen)
      for (const auto& [id, positions] : words[k].docs)
        of[words[k].term][id].insert(positions.begin(), positions.end());
    std::vector<std::pair<int32_t, int32_t>> want;
    for (auto it = of[0].rbegin(); it != of[0].rend(); ++it) {
      const auto other = of[1].find(it->first);
      if (other == of[1].end()) continue;
      std::set<int32_t> all(it->second);
      all.insert(other->second.begin(), other->second.end());
      want.emplace_back(it->first, static_cast<int32_t>(all.size()));
    }
    for (const bool skips : {false, true}) {
      SCOPED_TRACE(testing::Message() << chosen.size() << " entries, skips " << skips);
      lxhSearchJob job;
      Terms nodes;
      nodes.add();
      nodes.add();
      WordRefTable table(&job, refs.keptFile(), nodes.array.data(), 0, "Ix");
      for (size_t k : chosen) ASSERT_EQ(table.addWord(words[k].term, words[k].list, "w", words[k].bytes), 0);
      table.initHeap();
      if (skips) table.skipsIn(3000);
      ASSERT_TRUE(table.pairsWordsOf(1, 0));
      std::vector<std::pair<int32_t, int32_t>> seen;
      int32_t visited = 0, tops = 0;
      const auto stop = [] { return false; };
      while (seen.size() <= want.size()) {
        int32_t d = table.topOfBoth(stop, visited);
        if (d == 0) break;
        if (d < 0) {
          ++tops;
          d = table.top();
          ASSERT_NE(d, 0);
          if (nodes.array[0]->documentId != d || nodes.array[1]->documentId != d) {
            table.advance(true, nullptr);
            continue;
          }
        }
        seen.emplace_back(d, table.advanceCounting());
      }
      EXPECT_EQ(seen, want);
      // top took only the documents at or below a rare word's.
      EXPECT_GT(tops, 0);
      EXPECT_LT(tops, 3 * static_cast<int32_t>(chosen.size()));
    }
  }
}

TEST(WordRefTable, PairsWordsOfTakesOnlyTwoTermsWithShortListsBesideTheLongest) {
  RefFile refs;
  const int32_t list = refs.add({{5, {1, 2}}, {3, {4}}});
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int64_t>> words;  // term, list bytes
    bool pairs;
  };
  const std::vector<Case> cases = {
      {"one word each", {{0, 0}, {1, 0}}, true},
      {"rare words beside", {{0, 30000}, {0, 40}, {1, 9000}, {1, 22}}, true},
      {"a third term", {{0, 30000}, {2, 40}, {1, 9000}}, false},
      {"a term with no word", {{0, 30000}, {0, 40}, {0, 22}}, false},
      {"two long lists of one term", {{0, 30000}, {0, 9000}, {1, 9000}}, false},
      {"a length not known", {{0, 30000}, {0, 0}, {1, 9000}}, false},
      {"too many words", {{0, 30000}, {0, 40}, {0, 40}, {0, 40}, {0, 40}, {1, 40}, {1, 40}, {1, 40}, {1, 9000}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lxhSearchJob job;
    Terms nodes;
    for (int t = 0; t < 3; ++t) nodes.add();
    WordRefTable table(&job, refs.file(), nodes.array.data(), 0, "Ix");
    for (const auto& [term, bytes] : c.words) ASSERT_EQ(table.addWord(term, list, "w", bytes), 0);
    table.initHeap();
    EXPECT_EQ(table.pairsWordsOf(0, 1), c.pairs);
    EXPECT_FALSE(table.pairsWordsOf(0, 0));
  }
}
