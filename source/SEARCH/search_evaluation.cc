#include "SEARCH/search_evaluation.h"

#include <algorithm>
#include <vector>

#include "IO/cite_table.h"
#include "SEARCH/search_lexer.h"
#include "SEARCH/search_tree.h"

namespace {

// The document being evaluated (one evaluation at a time per thread).
thread_local int32_t tCurrentDocument = 0;

bool hasOwnList(const SearchNode* n) { return n->ownHitList && n->hitList; }
bool inDocument(const SearchNode* n) { return n->documentId == tCurrentDocument; }

int32_t lowAround(int32_t p, int32_t n) { return n >= p ? 1 : p - n; }
// p + n, held at the largest position (a distance may be the largest number).
int32_t highAround(int32_t p, int32_t n) { return p > INT32_MAX - n ? INT32_MAX : p + n; }

int32_t nextPosition(SearchNode* n);
void setWindow(SearchNode* n, int32_t lo, int32_t hi);

void resetStreams(SearchNode* n, int32_t d) {
  if (!n) return;
  n->matched = n->notInDocument = n->exhausted = n->held = 0;
  n->position = 0;
  n->pendingPhrasePositions = 0;
  n->fieldRegion[0] = n->fieldRegion[1] = 0;
  n->positionsRead = 0;
  if (hasOwnList(n)) n->hitList->rewindReverse();
  if (n->noise) n->documentId = d;
  resetStreams(n->left, d);
  resetStreams(n->right, d);
}

int32_t largest(CiteTable* t) {
  int32_t v = t->getFirst();
  t->rewindReverse();
  return v;
}

bool precedingAllNoise(const SearchNode* n) {
  for (const SearchNode* p = n->left; p; p = p->kind == xnkPHRASE ? p->left : nullptr)
    if (!p->noise) return false;
  return true;
}

int32_t prepareHitLists(SearchNode* n, int32_t d) {
  if (!n || n->kind == xnkXFILTER) return 0;
  int32_t m = prepareHitLists(n->left, d);
  int32_t r = prepareHitLists(n->right, d);
  if (r > m) m = r;
  if (n->kind == xnkOR && hasOwnList(n)) {
    bool a = n->left && n->left->documentId == d && n->left->hitList;
    bool b = n->right && n->right->documentId == d && n->right->hitList;
    n->documentId = d;
    if (a && b)
      n->hitList->mergeUnion(*n->left->hitList, *n->right->hitList);
    else if (a)
      n->hitList->copy(*n->left->hitList);
    else if (b)
      n->hitList->copy(*n->right->hitList);
    else {
      n->hitList->clear();
      n->documentId = 0;
    }
  } else if (n->kind == xnkPHRASE && n->left && hasOwnList(n)) {
    if (n->documentId != d) return m;
    SearchNode* before = n->left;
    if (before->hitList) {
      before->hitList->addOffset(1);
      if (n->noise)
        n->hitList->copy(*before->hitList);
      else if (!precedingAllNoise(n))
        n->hitList->intersectWith(*before->hitList);
    }
    if (n->hitList->getCount() == 0) n->documentId = 0;
  }
  if (hasOwnList(n)) {
    int32_t top = largest(n->hitList);
    if (top > m) m = top;
    n->hitList->rewindReverse();
  }
  return m;
}

// ---------------------------------------------------------------------------
// Nodes with their own list. The list of a phrase's last word holds where
// the phrase ends; each hit stands for the phrase's words from its start.

int32_t spanLength(const SearchNode* n) { return n->kind == xnkPHRASE && n->phraseLength > 1 ? n->phraseLength : 1; }
int32_t spanStart(int32_t end, int32_t length) { return end < length ? 1 : end - length + 1; }

// The node's hits ascending, read from its list once per document: the
// list's blocks from the last, each from its end.
const std::vector<int32_t>& leafPositions(SearchNode* n) {
  if (!n->positionsRead) {
    std::vector<int32_t>& out = n->positions;
    out.clear();
    CiteTable& list = *n->hitList;
    for (DListNode* node = list.lastNode(); !list.isHeader(node); node = node->prev) {
      const DListBlock* block = node->block;
      out.insert(out.end(), std::reverse_iterator<const int32_t*>(block->values + block->count),
                 std::reverse_iterator<const int32_t*>(block->values));
    }
    n->positionsRead = 1;
  }
  return n->positions;
}

// The first hit whose words reach lo or beyond.
int32_t firstReaching(const std::vector<int32_t>& ends, int32_t lo) {
  return static_cast<int32_t>(std::lower_bound(ends.begin(), ends.end(), lo) - ends.begin());
}

// A new window: the stream starts again at the first hit that reaches into
// it, so that windows may overlap and come in any order. Matched when a hit
// lies in the window.
void leafWindow(SearchNode* n, int32_t lo, int32_t hi) {
  const std::vector<int32_t>& ends = leafPositions(n);
  n->cursor = firstReaching(ends, lo);
  n->position = 0;
  n->pendingPhrasePositions = 0;
  n->matched = n->cursor < static_cast<int32_t>(ends.size()) &&
               spanStart(ends[static_cast<size_t>(n->cursor)], spanLength(n)) <= hi;
}

// The words of each hit that reaches into the window, ascending, each
// position once (repeated phrases overlap).
int32_t leafNext(SearchNode* n) {
  if (!inDocument(n)) return 0;
  if (n->pendingPhrasePositions > 0) {
    --n->pendingPhrasePositions;
    return ++n->position;
  }
  const std::vector<int32_t>& ends = n->positions;
  for (;;) {
    if (n->cursor >= static_cast<int32_t>(ends.size())) return 0;
    const int32_t end = ends[static_cast<size_t>(n->cursor)];
    const int32_t start = spanStart(end, spanLength(n));
    if (start > n->window[1]) return 0;
    ++n->cursor;
    // A damaged list may repeat or go back: a hit whose words were all
    // given already is passed over.
    if (end <= n->position) continue;
    const int32_t from = start > n->position ? start : n->position + 1;
    n->pendingPhrasePositions = static_cast<int8_t>(end - from);
    n->position = from;
    return from;
  }
}

bool byStart(const PositionSpan& a, const PositionSpan& b) { return a.start < b.start; }

// Where a word-like node stands in [lo, hi], by start: the hits of its own
// list, or those of both sides of an OR.
void collectSpans(SearchNode* n, int32_t lo, int32_t hi, std::vector<PositionSpan>& out) {
  if (!n) return;
  if (hasOwnList(n)) {
    if (!inDocument(n)) return;
    const std::vector<int32_t>& ends = leafPositions(n);
    const int32_t length = spanLength(n);
    for (size_t i = static_cast<size_t>(firstReaching(ends, lo)); i < ends.size(); ++i) {
      const int32_t start = spanStart(ends[i], length);
      if (start > hi) break;
      out.push_back({start, ends[i]});
    }
    return;
  }
  if (n->kind != xnkOR) return;
  const size_t before = out.size();
  collectSpans(n->left, lo, hi, out);
  const size_t middle = out.size();
  collectSpans(n->right, lo, hi, out);
  std::inplace_merge(out.begin() + static_cast<std::ptrdiff_t>(before),
                     out.begin() + static_cast<std::ptrdiff_t>(middle), out.end(), byStart);
}

void spansOf(SearchNode* n, int32_t lo, int32_t hi) {
  n->spans.clear();
  collectSpans(n, lo, hi, n->spans);
}

void appendSpan(std::vector<int32_t>& out, const PositionSpan& s) {
  for (int32_t p = s.start; p <= s.end; ++p) out.push_back(p);
}

// Tells of spans taken by rising start whether a span of others (by
// start) lies within dist of them: no more than dist from the end of one
// to the start of the other.
class NearTest {
 public:
  NearTest(const std::vector<PositionSpan>& others, int32_t dist) : others_(others), dist_(dist) {
    for (const PositionSpan& o : others)
      if (o.end - o.start > longest_) longest_ = o.end - o.start;
  }
  bool near(const PositionSpan& s) {
    const int64_t lowest = static_cast<int64_t>(s.start) - dist_;
    const int64_t highest = static_cast<int64_t>(s.end) + dist_;
    // Those before first end too early for this span and every later one.
    while (first_ < others_.size() && others_[first_].start + static_cast<int64_t>(longest_) < lowest) ++first_;
    for (size_t k = first_; k < others_.size() && others_[k].start <= highest; ++k)
      if (others_[k].end >= lowest) return true;
    return false;
  }

 private:
  const std::vector<PositionSpan>& others_;
  const int32_t dist_;
  int32_t longest_ = 0;  // the longest span of others, less one
  size_t first_ = 0;
};

enum class Keep {
  kNearOnBothSides,  // the spans of a with one of b within dist, and those of b with one of a
  kFarOfFirst,       // the spans of a with none of b within dist
};

// Appends to out (empty) the positions of the spans that keep says,
// ascending and each once.
void appendByNearness(const std::vector<PositionSpan>& a, const std::vector<PositionSpan>& b, int32_t dist, Keep keep,
                      std::vector<int32_t>& out) {
  const bool both = keep == Keep::kNearOnBothSides;
  const bool keepFar = keep == Keep::kFarOfFirst;
  NearTest nearB(b, dist), nearA(a, dist);
  int32_t last = 0;
  size_t i = 0, j = 0;
  while (i < a.size() || (both && j < b.size())) {
    // By rising start, so that each span adds only what lies past the last
    // position added: what lies before it is in already.
    const bool fromA = !both || j >= b.size() || (i < a.size() && a[i].start <= b[j].start);
    const PositionSpan& s = fromA ? a[i++] : b[j++];
    if ((fromA ? nearB.near(s) : nearA.near(s)) == keepFar) continue;
    for (int32_t p = s.start > last ? s.start : last + 1; p <= s.end; ++p) out.push_back(p);
    if (s.end > last) last = s.end;
  }
}

// Hands out the node's worked-out hits.
int32_t nextWorkedOut(SearchNode* n) {
  if (n->cursor >= static_cast<int32_t>(n->positions.size())) return 0;
  return n->positions[static_cast<size_t>(n->cursor++)];
}

void finishWorkedOut(SearchNode* n) {
  std::vector<int32_t>& out = n->positions;
  if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  n->cursor = 0;
  n->matched = out.empty() ? 0 : 1;
}

// The window of dist around a span, cut to the node's window.
void windowAround(const SearchNode* n, const PositionSpan& s, int32_t dist, int32_t& from, int32_t& to) {
  from = lowAround(s.start, dist);
  if (from < n->window[0]) from = n->window[0];
  to = highAround(s.end, dist);
  if (to > n->window[1]) to = n->window[1];
}

// W/N: the words of the driver (a word-like operand) and of the other
// operand that stand within N of each other, in the node's window.
// Between two word-like operands the test is symmetric; any other operand
// is asked whether it holds in the window N around each place of the
// driver, and gives its hits there.
void workOutWithin(SearchNode* n) {
  SearchNode* driver = n->left->wordLike ? n->left : n->right;
  SearchNode* other = driver == n->left ? n->right : n->left;
  const int32_t dist = n->distance();
  std::vector<int32_t>& out = n->positions;
  out.clear();
  spansOf(driver, n->window[0], n->window[1]);
  if (other->wordLike) {
    spansOf(other, n->window[0], n->window[1]);
    appendByNearness(driver->spans, other->spans, dist, Keep::kNearOnBothSides, out);
  } else {
    int32_t from, to;
    for (const PositionSpan& s : driver->spans) {
      windowAround(n, s, dist, from, to);
      setWindow(other, from, to);
      const size_t before = out.size();
      for (int32_t p = nextPosition(other); p != 0; p = nextPosition(other)) out.push_back(p);
      if (other->matched)
        appendSpan(out, s);
      else
        out.resize(before);
    }
  }
  finishWorkedOut(n);
}

// NOTWITHIN: the words of the first operand with no word of the second
// within N, in the node's window; a first operand that is not word-like is
// tested position by position.
void workOutNotWithin(SearchNode* n) {
  SearchNode* first = n->left;
  SearchNode* second = n->right;
  const int32_t dist = n->distance();
  const int32_t lo = n->window[0], hi = n->window[1];
  std::vector<int32_t>& out = n->positions;
  out.clear();
  if (first->wordLike && second->wordLike) {
    spansOf(first, lo, hi);
    spansOf(second, lo, hi);
    appendByNearness(first->spans, second->spans, dist, Keep::kFarOfFirst, out);
  } else if (first->wordLike) {
    spansOf(first, lo, hi);
    int32_t from, to;
    for (const PositionSpan& s : first->spans) {
      windowAround(n, s, dist, from, to);
      setWindow(second, from, to);
      while (nextPosition(second) != 0) {
      }
      if (!second->matched) appendSpan(out, s);
    }
  } else {
    std::vector<PositionSpan>& places = first->spans;
    places.clear();
    setWindow(first, lo, hi);
    for (int32_t p = nextPosition(first); p != 0; p = nextPosition(first)) places.push_back({p, p});
    if (!std::is_sorted(places.begin(), places.end(), byStart)) std::sort(places.begin(), places.end(), byStart);
    spansOf(second, lo, hi);
    appendByNearness(places, second->spans, dist, Keep::kFarOfFirst, out);
  }
  finishWorkedOut(n);
}

// Answers the lower of a and b and holds the other in its operand.
int32_t mergePositions(SearchNode* n, int32_t a, int32_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  if (a >= b) {
    n->left->held = 1;
    n->left->position = a;
    return b;
  }
  n->right->held = 1;
  n->right->position = b;
  return a;
}

int32_t andNext(SearchNode* n) {
  int32_t a = nextPosition(n->left);
  int32_t b = nextPosition(n->right);
  if (!(n->left->matched && n->right->matched)) return 0;
  n->matched = 1;
  return mergePositions(n, a, b);
}

int32_t orNext(SearchNode* n) {
  int32_t a = n->left ? nextPosition(n->left) : 0;
  int32_t b = n->right ? nextPosition(n->right) : 0;
  if (!((n->left && n->left->matched) || (n->right && n->right->matched))) return 0;
  n->matched = 1;
  if (!n->left) return b;
  if (!n->right) return a;
  return mergePositions(n, a, b);
}

int32_t notNext(SearchNode* n) {
  SearchNode* operand = n->left ? n->left : n->right;
  if (operand) {
    nextPosition(operand);
    if (!operand->notInDocument && operand->matched) return 0;
  }
  n->matched = 1;
  return 0;
}

// W/N and NOTWITHIN: worked out for the whole window when first asked.
int32_t proximityNext(SearchNode* n) {
  if (n->cursor < 0) {
    if (n->kind == xnkWITHIN)
      workOutWithin(n);
    else
      workOutNotWithin(n);
  }
  return nextWorkedOut(n);
}

// Opens the next region between a start word and the following end word.
bool nextFieldRegion(SearchNode* n) {
  SearchNode* to = n->left;
  if (!to || !to->left || !to->right) return false;
  int32_t lo = n->fieldRegion[1] + 1;
  if (lo < n->window[0]) lo = n->window[0];
  setWindow(to, lo, n->window[1]);
  int32_t start = nextPosition(to->left);
  if (start == 0) return false;
  int32_t end = nextPosition(to->right);
  while (end != 0 && end < start) end = nextPosition(to->right);
  if (end == 0) return false;
  if (start < n->window[0]) start = n->window[0];
  if (end > n->window[1]) end = n->window[1];
  n->fieldRegion[0] = start;
  n->fieldRegion[1] = end;
  setWindow(n->right, start, end);
  return true;
}

int32_t containsNext(SearchNode* n) {
  for (;;) {
    if (n->fieldRegion[0] == 0 && !nextFieldRegion(n)) return 0;
    int32_t p = nextPosition(n->right);
    if (n->right->matched) n->matched = 1;
    if (p != 0) return p;
    n->fieldRegion[0] = 0;  // closed; its end stays for the next region's start
  }
}

int32_t nextPosition(SearchNode* n) {
  if (!n || n->notInDocument || n->exhausted) return 0;
  if (n->held) {
    // Held back by a merge in this same window: it comes next.
    n->held = 0;
    return n->position;
  }
  int32_t p = 0;
  if (hasOwnList(n)) {
    p = leafNext(n);
  } else {
    switch (n->kind) {
      case xnkCONTAINS: p = containsNext(n); break;
      case xnkAND: p = andNext(n); break;
      case xnkWITHIN:
      case xnkNOTWITHIN: p = proximityNext(n); break;
      case xnkOR: p = orNext(n); break;
      case xnkNOT: p = notNext(n); break;
      default: p = 0; break;
    }
  }
  if (p == 0) n->exhausted = 1;
  return p;
}

// Every stream below n starts again in [lo, hi]; nothing is carried over
// from an earlier window.
void setWindow(SearchNode* n, int32_t lo, int32_t hi) {
  if (!n) return;
  n->matched = n->notInDocument = n->exhausted = n->held = 0;
  n->window[0] = lo;
  n->window[1] = hi;
  if (n->kind == xnkXFILTER) {
    n->matched = n->documentId == tCurrentDocument;
    return;
  }
  if (hasOwnList(n)) {
    if (!inDocument(n)) {
      n->notInDocument = 1;
      return;
    }
    leafWindow(n, lo, hi);
    return;
  }
  if (n->kind == xnkWITHIN || n->kind == xnkNOTWITHIN) {
    n->cursor = -1;  // worked out when first asked; the operands get their windows then
    return;
  }
  n->fieldRegion[0] = n->fieldRegion[1] = 0;
  setWindow(n->left, lo, hi);
  setWindow(n->right, lo, hi);
}

}  // namespace

namespace {

// documentTest without a table: nothing to gather, so each operand is
// looked at only while the answer is open.
bool documentOccurs(const SearchNode* n, int32_t d) {
  while (n) {
    switch (n->kind) {
      case xnkWORD: return n->documentId == d || n->noise;
      case xnkPHRASE:
        if (!(n->documentId == d || n->noise)) return false;
        if (!n->left) return true;
        n = n->left;
        continue;
      case xnkCONTAINS:
      case xnkAND:
      case xnkWITHIN:
      case xnkTO:
        if (!documentOccurs(n->left, d)) return false;
        n = n->right;
        continue;
      case xnkNOTWITHIN: n = n->left; continue;
      case xnkOR:
        if (documentOccurs(n->left, d)) return true;
        n = n->right;
        continue;
      case xnkNOT: return true;
      case xnkXFILTER: return n->documentId == d;
      default: return false;
    }
  }
  return false;
}

// Adds to the table the hits of the words of n that take part: of every
// branch of n that holds in d. REQUIRES: n holds in d.
void addHoldingHits(const SearchNode* n, int32_t d, CiteTable& table) {
  while (n) {
    switch (n->kind) {
      case xnkWORD:
      case xnkPHRASE:
        if (n->hitList && n->documentId == d) table.unionWith(*n->hitList);
        n = n->kind == xnkPHRASE ? n->left : nullptr;
        continue;
      case xnkCONTAINS:
      case xnkAND:
      case xnkWITHIN:
      case xnkTO:
        addHoldingHits(n->left, d, table);
        n = n->right;
        continue;
      case xnkNOTWITHIN: n = n->left; continue;
      case xnkOR:
        // A word adds its hits only when it is in d: no test needed.
        if (n->left && (n->left->kind == xnkWORD || documentOccurs(n->left, d))) addHoldingHits(n->left, d, table);
        n = n->right && (n->right->kind == xnkWORD || documentOccurs(n->right, d)) ? n->right : nullptr;
        continue;
      default: return;  // NOT and file conditions have no hits
    }
  }
}

}  // namespace

bool documentTest(SearchNode* n, int32_t d, CiteTable* table) {
  if (!n) return false;
  const bool holds = n->kind == xnkWORD ? n->documentId == d || n->noise : documentOccurs(n, d);
  if (holds && table) addHoldingHits(n, d, *table);
  return holds;
}

namespace {

// evaluatePositions' work; without a table the positions are only counted.
bool evaluate(SearchNode* root, CiteTable* table, int32_t d, int32_t& count) {
  if (table) table->clear();
  count = 0;
  if (!root) return false;
  tCurrentDocument = d;
  resetStreams(root, d);
  int32_t m = prepareHitLists(root, d);
  setWindow(root, 1, m);
  // The root's stream rises but for field regions that a phrase straddles:
  // then the positions are sorted before they are counted.
  thread_local std::vector<int32_t> produced;
  produced.clear();
  bool rising = true;
  for (int32_t p = nextPosition(root); p != 0; p = nextPosition(root)) {
    if (!produced.empty() && p <= produced.back()) {
      if (p == produced.back()) continue;
      rising = false;
    }
    produced.push_back(p);
  }
  if (!rising) {
    std::sort(produced.begin(), produced.end());
    produced.erase(std::unique(produced.begin(), produced.end()), produced.end());
  }
  count = static_cast<int32_t>(produced.size());
  if (table) {
    std::reverse(produced.begin(), produced.end());  // a hit list is descending
    table->appendValues(produced.data(), count);
  }
  return count > 0 || root->matched;
}

}  // namespace

bool evaluatePositions(SearchNode* root, CiteTable& table, int32_t d, int32_t& count) {
  return evaluate(root, &table, d, count);
}

bool countPositions(SearchNode* root, int32_t d, int32_t& count) { return evaluate(root, nullptr, d, count); }
