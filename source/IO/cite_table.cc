#include "IO/cite_table.h"

#include <atomic>
#include <cstdint>
#include <ostream>
#include <vector>

#include "IO/bit_io.h"
#include "IO/io_file.h"
#include "IO/reference_list.h"
#include "OBJECTS/critical_section.h"
#include "OBJECTS/text_utils.h"

namespace {

std::atomic<int32_t> sLiveTables{0};

// Spare tables, five made at load, all deleted at exit.
struct ScratchPool {
  CiteTable* top = nullptr;
  ScratchPool() {
    for (int i = 0; i < 5; ++i) {
      CiteTable* t = new CiteTable();
      t->nextInPool = top;
      top = t;
    }
  }
  ~ScratchPool() {
    while (top != nullptr) {
      CiteTable* t = top;
      top = t->nextInPool;
      delete t;
    }
  }
};

ScratchPool& scratchPool() {
  static ScratchPool pool;
  return pool;
}

}  // namespace

CiteTable::CiteTable() { ++sLiveTables; }
CiteTable::~CiteTable() { --sLiveTables; }

int32_t CiteTable::liveCount() { return sLiveTables.load(); }

CiteTable* CiteTable::takeScratch() {
  LockGuard guard(globalLock());
  ScratchPool& pool = scratchPool();
  if (pool.top == nullptr) return new CiteTable();
  CiteTable* t = pool.top;
  pool.top = t->nextInPool;
  t->nextInPool = nullptr;
  return t;
}

void CiteTable::giveBackScratch(CiteTable* table) {
  if (table == nullptr) return;
  LockGuard guard(globalLock());
  ScratchPool& pool = scratchPool();
  table->nextInPool = pool.top;
  pool.top = table;
}

void CiteTable::copy(const CiteTable& other) {
  if (&other == this) return;
  clear();
  CiteTable& src = const_cast<CiteTable&>(other);
  for (DListNode* n = src.firstNode(); n != nullptr && !src.isHeader(n); n = n->next)
    if (n->block != nullptr && n->block->count > 0) appendValues(n->block->values, n->block->count);
}

int32_t CiteTable::getFirst() {
  toFirst();
  return nextForward();
}

int32_t CiteTable::getLast() {
  toLast();
  return next();
}

namespace {

// Walks a table's values in stored order, as getFirst and nextForward do,
// without moving its cursor: block by block, 0 at the end (or at a block-less
// node, where nextForward stops too).
class ForwardWalk {
 public:
  explicit ForwardWalk(DList& list) : list_(list), node_(list.firstNode()) {}
  int32_t next() {
    while (!list_.isHeader(node_)) {
      const DListBlock* block = node_->block;
      if (block == nullptr) return 0;
      if (index_ < block->count) return block->values[index_++];
      node_ = node_->next;
      index_ = 0;
    }
    return 0;
  }

 private:
  DList& list_;
  DListNode* node_;
  int32_t index_ = 0;
};

// Collects appended values and hands them to the table a run at a time.
class RunWriter {
 public:
  explicit RunWriter(DList& out) : out_(out) {}
  ~RunWriter() { flush(); }
  void add(int32_t v) {
    run_[n_++] = v;
    if (n_ == kRun) flush();
  }
  void flush() {
    if (n_ > 0) out_.appendValues(run_, n_);
    n_ = 0;
  }

 private:
  static constexpr int32_t kRun = 256;
  DList& out_;
  int32_t run_[kRun];
  int32_t n_ = 0;
};

}  // namespace

void CiteTable::mergeUnion(CiteTable& a, CiteTable& b) {
  clear();
  {
    ForwardWalk wa(a), wb(b);
    RunWriter out(*this);
    int32_t x = wa.next();
    int32_t y = wb.next();
    while (x != 0 || y != 0) {
      if (x > y) {
        out.add(x);
        x = wa.next();
      } else if (x < y) {
        out.add(y);
        y = wb.next();
      } else {
        out.add(x);
        x = wa.next();
        y = wb.next();
      }
    }
  }
  a.toLast();
  b.toLast();
}

void CiteTable::mergeIntersect(CiteTable& a, CiteTable& b) {
  clear();
  {
    ForwardWalk wa(a), wb(b);
    RunWriter out(*this);
    int32_t x = wa.next();
    int32_t y = wb.next();
    while (x != 0 && y != 0) {
      if (x > y) {
        x = wa.next();
      } else if (x < y) {
        y = wb.next();
      } else {
        out.add(x);
        x = wa.next();
        y = wb.next();
      }
    }
  }
  a.toLast();
  b.toLast();
}

int32_t CiteTable::countCommon(CiteTable& other) {
  int32_t n = 0;
  int32_t x = getFirst();
  int32_t y = other.getFirst();
  while (x != 0 && y != 0) {
    if (x > y) {
      x = nextForward();
    } else if (x < y) {
      y = other.nextForward();
    } else {
      ++n;
      x = nextForward();
      y = other.nextForward();
    }
  }
  toLast();
  other.toLast();
  return n;
}

void CiteTable::unionWith(CiteTable& other) {
  // With one side empty the merge is a copy of the other side. Both
  // cursors end on the last value, as after a merge.
  if (other.getCount() == 0 || &other == this || getCount() == 0) {
    if (getCount() == 0) copy(other);
    toLast();
    other.toLast();
    return;
  }
  CiteTable* scratch = takeScratch();
  scratch->mergeUnion(*this, other);
  copy(*scratch);
  giveBackScratch(scratch);
}

void CiteTable::intersectWith(CiteTable& other) {
  // Through a table of the thread's own: no pooled one, so no lock (a
  // phrase intersects once per word and document).
  thread_local CiteTable scratch;
  scratch.mergeIntersect(*this, other);
  copy(scratch);
}

void CiteTable::reverse() {
  // Gathered into a per-thread buffer and written back: no pooled table.
  thread_local std::vector<int32_t> values;
  values.clear();
  for (int32_t v = getLast(); v != 0; v = next()) values.push_back(v);
  clear();
  if (!values.empty()) appendValues(values.data(), static_cast<int32_t>(values.size()));
}

void CiteTable::addOffset(int32_t k) {
  // Values read from a damaged list may lie near the top of the range: they
  // stop there rather than wrap.
  const int32_t top = k > 0 ? INT32_MAX - k : INT32_MAX;
  for (DListNode* n = firstNode(); n != nullptr && !isHeader(n); n = n->next)
    if (n->block != nullptr)
      for (int32_t i = 0; i < n->block->count; ++i) {
        int32_t& v = n->block->values[i];
        v = v > top ? INT32_MAX : v + k;
      }
}

int32_t CiteTable::estimatedSize() {
  const int32_t first = getFirst();
  toLast();
  return ((getCount() + 1) * log2(first) + 12) / 8;
}

int CiteTable::writeTo(IOBuffer* buffer) {
  if (buffer == nullptr) return -1;
  BitIO bits(buffer);
  bits.writeList(*this);
  bits.flush();
  toLast();
  return 0;
}

int CiteTable::readFrom(IOBuffer* buffer) {
  clear();
  if (buffer == nullptr) return -1;
  BitIO bits(buffer);
  bits.readList(*this);
  toLast();
  return 0;
}

void CiteTable::unionWithRefs(RefReader& reader) {
  if (getCount() == 0) {
    reader.readList(*this);
    return;
  }
  CiteTable* positions = takeScratch();
  CiteTable* merged = takeScratch();
  positions->clear();
  reader.readList(*positions);
  merged->mergeUnion(*this, *positions);
  copy(*merged);
  giveBackScratch(merged);
  giveBackScratch(positions);
}

void CiteTable::dump(std::ostream& out) {
  out << "CiteTable count=" << getCount() << " {";
  for (int32_t v = getLast(); v != 0; v = next()) out << v << ' ';
  out << "}";
  toLast();
}

void CiteTable::toString(XString& out) {
  out.appendText(" {");
  out.appendLong(getCount());
  out.appendText(": ");
  for (int32_t v = getLast(); v != 0; v = next()) {
    out.appendLong(v);
    out.appendChar(' ');
  }
  out.appendText("}");
  toLast();
}

void fillCiteTableFromArray(const int32_t* values, int32_t count, CiteTable& table) {
  table.clear();
  if (values == nullptr || count < 1) return;
  if (count == 1) {
    table.append(values[0]);
    return;
  }
  if (values[1] > values[0]) {
    for (int32_t i = count - 1; i >= 0; --i) table.append(values[i]);
  } else {
    table.appendValues(values, count);
  }
}
