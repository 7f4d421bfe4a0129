#include "SEARCH/search_evaluation.h"

#include <cstdlib>

#include "IO/cite_table.h"
#include "SEARCH/search_lexer.h"
#include "SEARCH/search_tree.h"

namespace {

// The document being evaluated (one evaluation at a time per thread).
thread_local int32_t tCurrentDocument = 0;

// W/N and NOTWITHIN state in SearchNode::within ([0] is N).
enum WithinSlot {
  kDriverPos = 1,      // x: the driver's (or first operand's) position
  kOtherPos = 2,       // y: the other operand's position
  kOtherLo = 3,        // the other operand's window
  kOtherHi = 4,
  kAccepted = 5,       // the accepted driver position
  kLastDriver = 6,     // the last non-zero driver position
  kEmittedLo = 7,      // window around the last emitted other position
  kEmittedHi = 8,
};

bool hasOwnList(const SearchNode* n) { return n->ownHitList && n->hitList; }
bool inDocument(const SearchNode* n) { return n->documentId == tCurrentDocument; }

void clearWithin(SearchNode* n) {
  for (int i = 1; i < 9; ++i) n->within[i] = 0;
}

int32_t lowAround(int32_t p, int32_t n) { return n >= p ? 1 : p - n; }

int32_t nextPosition(SearchNode* n);
void setWindow(SearchNode* n, int32_t lo, int32_t hi);

void resetStreams(SearchNode* n, int32_t d) {
  if (!n) return;
  n->matched = n->notInDocument = n->exhausted = n->held = 0;
  n->position = 0;
  clearWithin(n);
  n->pendingPhrasePositions = 0;
  n->fieldRegion[0] = n->fieldRegion[1] = 0;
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

int32_t leafNext(SearchNode* n) {
  if (!inDocument(n)) return 0;
  if (n->pendingPhrasePositions > 0) {
    --n->pendingPhrasePositions;
    return ++n->position;
  }
  int32_t h = n->hitList->next();
  if (h == 0) return 0;
  int32_t pos = h;
  const int32_t len = n->phraseLength;
  if (n->kind == xnkPHRASE && len > 1) {
    pos = h < len + 1 ? 1 : h - len + 1;
    n->pendingPhrasePositions = static_cast<int8_t>(len - 1);
  }
  n->position = pos;
  if (pos > n->window[1]) {
    n->held = 1;
    n->exhausted = 1;
    return 0;
  }
  if (pos >= n->window[0]) n->matched = 1;
  return pos;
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

void setOtherWindow(SearchNode* n, SearchNode* other, int32_t around) {
  const int32_t dist = n->within[0];
  int32_t lo = lowAround(around, dist);
  int32_t hi = around + dist;
  if (lo < n->window[0]) lo = n->window[0];
  if (hi > n->window[1]) hi = n->window[1];
  n->within[kOtherLo] = lo;
  n->within[kOtherHi] = hi;
  setWindow(other, lo, hi);
}

int32_t withinNext(SearchNode* n) {
  SearchNode* driver = n->left->wordLike ? n->left : n->right;
  SearchNode* other = driver == n->left ? n->right : n->left;
  int32_t* w = n->within;
  const int32_t dist = w[0];
  for (;;) {
    if (w[kDriverPos] == 0) {
      w[kDriverPos] = nextPosition(driver);
      w[kAccepted] = 0;
      if (w[kDriverPos]) w[kLastDriver] = w[kDriverPos];
    }
    if (!driver->matched) return 0;
    if (w[kOtherLo] == 0 && w[kOtherHi] == 0) setOtherWindow(n, other, w[kLastDriver]);
    if (w[kOtherPos] == 0) {
      w[kOtherPos] = nextPosition(other);
      if (w[kOtherPos] == 0) {
        setOtherWindow(n, other, w[kLastDriver]);
        w[kOtherPos] = nextPosition(other);
      }
    }
    const int32_t x = w[kDriverPos];
    const int32_t y = w[kOtherPos];
    if (x == 0 && y == 0) return 0;
    bool accepted;
    if (x == 0 || x < w[kEmittedLo] || x > w[kEmittedHi])
      accepted = y != 0 && std::abs(x - y) <= dist + 1;
    else
      accepted = true;
    if (accepted && x) w[kAccepted] = x;
    if (!other->matched && !accepted) {
      // The driver has nothing more: nothing can match any longer.
      if (x == 0) return 0;
      w[kDriverPos] = 0;
      continue;
    }
    if (y != 0 && !(w[kAccepted] != 0 && w[kAccepted] < y)) {
      w[kEmittedLo] = lowAround(y, dist);
      w[kEmittedHi] = y + dist;
      w[kOtherPos] = 0;
      n->matched = 1;
      return y;
    }
    const int32_t answer = w[kAccepted];
    w[kDriverPos] = 0;
    w[kAccepted] = 0;
    n->matched = 1;
    if (answer) return answer;
    if (x == 0) return 0;
  }
}

int32_t notWithinNext(SearchNode* n) {
  int32_t* w = n->within;
  const int32_t dist = w[0];
  for (;;) {
    if (w[kDriverPos] == 0) {
      w[kDriverPos] = nextPosition(n->left);
      if (w[kDriverPos] == 0) return 0;
      if (w[kOtherPos] != 0 && std::abs(w[kDriverPos] - w[kOtherPos]) > dist) w[kOtherPos] = 0;
    }
    const int32_t x = w[kDriverPos];
    if (w[kOtherPos] == 0) {
      int32_t lo = lowAround(x, dist);
      int32_t hi = x + dist;
      if (lo < n->window[0]) lo = n->window[0];
      if (hi > n->window[1]) hi = n->window[1];
      setWindow(n->right, lo, hi);
      w[kOtherPos] = nextPosition(n->right);
      if (w[kOtherPos] == 0) {
        n->matched = 1;
        w[kDriverPos] = 0;
        return x;
      }
    }
    w[kDriverPos] = 0;
  }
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
    n->held = 0;
    if (n->position >= n->window[0] && n->position <= n->window[1]) return n->position;
    n->exhausted = 1;
    return 0;
  }
  int32_t p = 0;
  if (hasOwnList(n)) {
    p = leafNext(n);
  } else {
    switch (n->kind) {
      case xnkCONTAINS: p = containsNext(n); break;
      case xnkAND: p = andNext(n); break;
      case xnkWITHIN: p = withinNext(n); break;
      case xnkNOTWITHIN: p = notWithinNext(n); break;
      case xnkOR: p = orNext(n); break;
      case xnkNOT: p = notNext(n); break;
      default: p = 0; break;
    }
  }
  if (p == 0) n->exhausted = 1;
  return p;
}

void setWindow(SearchNode* n, int32_t lo, int32_t hi) {
  if (!n) return;
  n->matched = n->notInDocument = n->exhausted = 0;
  n->window[0] = lo;
  n->window[1] = hi;
  if (n->held && n->position < lo) n->held = 0;
  if (n->kind == xnkXFILTER) {
    n->matched = n->documentId == tCurrentDocument;
    return;
  }
  if (hasOwnList(n)) {
    if (!inDocument(n)) {
      n->notInDocument = 1;
      return;
    }
    n->matched = n->position != 0 && n->position >= lo && n->position <= hi;
    if (n->kind == xnkPHRASE && n->phraseLength > 1) {
      int32_t low = lo - n->phraseLength + 1;
      n->window[0] = low < 1 ? 1 : low;
    }
    int32_t p = nextPosition(n);
    while (p != 0 && p < lo) p = leafNext(n);
    if (p != 0 && p <= hi) {
      n->held = 1;
      n->position = p;
      n->matched = 1;
    }
    return;
  }
  clearWithin(n);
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
      case xnkWORD:
        return n->documentId == d || n->noise;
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
      case xnkNOTWITHIN:
        n = n->left;
        continue;
      case xnkOR:
        if (documentOccurs(n->left, d)) return true;
        n = n->right;
        continue;
      case xnkNOT:
        return true;
      case xnkXFILTER:
        return n->documentId == d;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

bool documentTest(SearchNode* n, int32_t d, CiteTable* table) {
  if (!n) return false;
  if (!table) return n->kind == xnkWORD ? n->documentId == d || n->noise : documentOccurs(n, d);
  switch (n->kind) {
    case xnkWORD:
    case xnkPHRASE: {
      bool here = n->documentId == d || n->noise;
      if (here && table && n->hitList) table->unionWith(*n->hitList);
      if (n->kind == xnkPHRASE && n->left) {
        bool before = documentTest(n->left, d, table);
        here = here && before;
      }
      return here;
    }
    case xnkCONTAINS:
    case xnkAND:
    case xnkWITHIN:
    case xnkTO: {
      bool a = documentTest(n->left, d, table);
      bool b = documentTest(n->right, d, table);
      return a && b;
    }
    case xnkNOTWITHIN:
      return documentTest(n->left, d, table);
    case xnkOR: {
      bool a = documentTest(n->left, d, table);
      bool b = documentTest(n->right, d, table);
      return a || b;
    }
    case xnkNOT:
      return true;
    case xnkXFILTER:
      return n->documentId == d;
    default:
      return false;
  }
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
  int32_t last = 0;
  int32_t produced = 0;
  for (int32_t p = nextPosition(root); p != 0; p = nextPosition(root)) {
    if (p != last) {
      if (table) table->append(p);
      last = p;
      ++produced;
    }
  }
  if (table) {
    count = table->getCount();
    table->reverse();
  } else {
    count = produced;
  }
  return produced > 0 || root->matched;
}

}  // namespace

bool evaluatePositions(SearchNode* root, CiteTable& table, int32_t d, int32_t& count) {
  return evaluate(root, &table, d, count);
}

bool countPositions(SearchNode* root, int32_t d, int32_t& count) { return evaluate(root, nullptr, d, count); }
