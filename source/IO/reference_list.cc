/*
 * Reads, skips and writes lists of document ids, each id followed by its positions. A list
 * consists of runs: a 5-bit width, ids in that width with their positions, and a 0 id. A width of
 * 0 and a flag bit then end the list or lead to a continuation. Ids fall strictly, except that a
 * document may go on under the same id in the next run. RefReader decodes straight from the
 * buffered block where it can and falls back to reading bit by bit through getId. RefMarks hold
 * places along a list for skipBelow to jump to.
 */
#include "IO/reference_list.h"

#include <algorithm>
#include <limits>

#include "IO/cite_table.h"
#include "IO/io_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

// Sets neither the id width nor the list's start, so a seek or resume must follow before ids are
// read.
void RefReader::attach(IOBuffer* buffer) {
  BitIO::attach(buffer);
  currentId_ = 0;
  peeked_ = 0;
}

// The position is a byte position where a list begins with the width of its first run. A width of
// 0 there makes the list empty.
int32_t RefReader::seek(int32_t position) {
  const int32_t r = seekForRead(position);
  listStart_ = position;
  currentId_ = 0;
  peeked_ = 0;  // a new list: nothing of the old one is pending
  width_ = static_cast<int32_t>(readBits(5));
  return r;
}

// The first pass skips the id read, since the caller has just met the end of a run; later passes
// read the first id of the run found. Once the list has ended, width_ stays 0 and further calls
// return 0 without reading.
int32_t RefReader::nextRun() {
  // Here the run ended (a 0 id was read) or the list had ended (width 0).
  for (bool ended = true;; ended = false) {
    if (width_ == 0) return 0;
    if (!ended) {
      const int32_t id = static_cast<int32_t>(readBits(width_));
      if (id != 0) {
        currentId_ = id;
        return id;
      }
    }
    // End of a run: a further run, or the end of the list.
    alignRead();
    width_ = static_cast<int32_t>(readBits(5));
    if (width_ != 0) continue;
    const int32_t flag = readBit();
    alignRead();
    currentId_ = 0;
    if (flag == 0) return 0;
    uint8_t bytes[4];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(buffer_->getc());
    const uint32_t next = lx::getU32(bytes);
    // A continuation must lie before the list that names it. The positions in a chain therefore
    // only fall, and a damaged file cannot send the reader round in a circle.
    if (next == 0 || next >= static_cast<uint32_t>(listStart_) || next >= static_cast<uint32_t>(buffer_->getLength())) {
      damaged_ = true;
      debugLogNumbers("ERROR RefReader::getId -- bad continuation, list / next = ", listStart_,
                      static_cast<int32_t>(next));
      return 0;
    }
    seek(static_cast<int32_t>(next));
  }
}

void RefReader::readList(CiteTable& table) {
  peeked_ = 0;  // the positions of the id handed out come next
  const int32_t id = currentId_;
  int32_t nextId;
  table.toLast();
  do {
    // The base version reads one piece. The loop joins the pieces of a document that goes on under
    // the same id, and stops with the next document's id already read, which peeked_ then marks as
    // pending.
    BitIO::readList(table);
    nextId = getId();
  } while (nextId != 0 && nextId == id);
  table.toLast();
  peeked_ = 1;
  count_ = table.getCount();
}

void RefReader::readList(std::vector<int32_t>& values) {
  // Cleared so that getId in the loop reads a new id instead of handing out the current one again.
  peeked_ = 0;
  const int32_t id = currentId_;
  const size_t start = values.size();
  int32_t nextId;
  do {
    BitIO::readList(values);
    nextId = getId();
  } while (nextId != 0 && nextId == id);
  peeked_ = 1;
  // The vector may hold earlier values, so only those added here are counted.
  count_ = static_cast<int32_t>(values.size() - start);
}

__attribute__((always_inline)) inline bool RefReader::viewInBlock(ListView& view) {
  if (!inBlock()) return false;
  const Block b = block();
  return viewAt(b.data, b.limit, b.size, bitInBlock(), width_, currentId_, view);
}

__attribute__((always_inline)) inline bool RefReader::viewAt(const uint8_t* data, int64_t limit, int64_t size,
                                                             int64_t start, int32_t width, int32_t id, ListView& view) {
  // A view describes one piece, so a document that continues in the next run is left to the
  // callers that join pieces.
  if (!pieceAt(data, limit, size, start, width, view)) return false;
  // The same id again: the document goes on.
  return view.nextId != id;
}

// Decodes one piece without moving the reader: from the bit after an id, the positions' place,
// width and count, then the id that follows. With positions from bit 100, six of 9 bits, the next
// id starts at bit 154. False when something needed is not in the block, or when no id follows;
// the last document of a list therefore never passes here.
__attribute__((always_inline)) inline bool RefReader::pieceAt(const uint8_t* data, int64_t limit, int64_t size,
                                                              int64_t start, int32_t width, ListView& view) {
  int32_t w = 0;
  uint32_t count = 0;
  const int64_t first = listIn(data, limit, size, start, w, count);
  if (first < 0) return false;
  const int64_t end = first + static_cast<int64_t>(count) * w;
  if (!idAfter(data, end, width, limit, view) || view.nextId == 0) return false;
  view.data = data;
  view.first = first;
  view.width = w;
  view.count = count;
  return true;
}

__attribute__((always_inline)) inline bool RefReader::idAfter(const uint8_t* data, int64_t end, int32_t width,
                                                              int64_t limit, ListView& view) {
  // Rounds the end of the id up to whole bytes: an 11-bit id at bit 154 ends at 165 and needs 21
  // bytes.
  if (((end + width + 7) >> 3) > limit) return false;
  int32_t next = static_cast<int32_t>(bitsIn(data, end, width));
  int64_t after = end + width;
  int32_t runWidth = 0;
  if (next == 0) {
    // The run ends: the next one's width and first id, from the next byte.
    const int64_t run = (after + 7) & ~int64_t{7};
    // A new run starts on a byte boundary: after bit 165 it is bit 168, byte 21. Eight bytes from
    // there hold the 5-bit width and an id of at most 31 bits.
    if ((run >> 3) + 8 > limit) return false;
    runWidth = static_cast<int32_t>(bitsIn(data, run, 5));
    if (runWidth == 0) return false;  // the list ends or goes on elsewhere
    next = static_cast<int32_t>(bitsIn(data, run + 5, runWidth));
    after = run + 5 + runWidth;
  }
  view.nextId = next;
  view.after = after;
  // 0 here means that the next id is in the same run, so the width in use stays.
  view.runWidth = runWidth;
  return true;
}

bool RefReader::viewList(ListView& view) { return viewInBlock(view); }

// Leaves the reader as if the id after the list had been read normally: the cursor behind it, the
// id pending for getId. The view must come from the present block and position.
int32_t RefReader::passList(const ListView& view) {
  moveToBit(view.after);
  if (view.runWidth != 0) width_ = view.runWidth;
  currentId_ = view.nextId;
  peeked_ = 1;
  count_ = static_cast<int32_t>(view.count);
  return view.nextId;
}

// The whole documents of the buffered block from the current one while
// their ids stay above floor, at most most of them: each handed to take
// with its index, id, count of positions and the mark after it.
template <typename Take>
int32_t RefReader::walkRun(int32_t most, int32_t floor, Take take) const {
  const auto [data, limit, size] = block();
  int64_t at = bitInBlock();
  int32_t runWidth = width_;
  int32_t id = currentId_;
  uint32_t passed = 0;  // positions of id in the pieces passed
  int32_t n = 0;
  ListView view;
  // When a later piece of a document is not whole in the block, the loop ends before take is
  // called for it. The last mark handed out then still points at that document's first piece, so
  // no half document is passed.
  while (n < most && id > floor && pieceAt(data, limit, size, at, runWidth, view)) {
    passed += view.count;
    at = view.after;
    if (view.runWidth != 0) runWidth = view.runWidth;
    if (view.nextId == id) continue;  // the document goes on in the next run
    take(n, id, static_cast<int32_t>(passed), RunMark{at, runWidth, view.nextId});
    ++n;
    passed = 0;
    id = view.nextId;
  }
  return n;
}

// Walks first and moves once at the end, to the mark after the last document taken. A result of 0
// leaves the reader where it was, and the caller has to get past the current document another way,
// as markList and skipBelow do with skipList.
template <typename Take>
int32_t RefReader::passWholeRun(int32_t most, int32_t floor, Take take) {
  if (!inBlock()) return 0;
  RunMark last{};
  int32_t lastCount = 0;
  const int32_t n = walkRun(most, floor, [&](int32_t i, int32_t id, int32_t count, const RunMark& mark) {
    take(i, id, count, mark);
    last = mark;
    lastCount = count;
  });
  if (n > 0) passTo(last, lastCount);
  return n;
}

int32_t RefReader::countRun(int32_t* ids, int32_t* counts, int32_t most) {
  return passWholeRun(most, std::numeric_limits<int32_t>::min(),
                      [&](int32_t i, int32_t id, int32_t count, const RunMark&) {
                        ids[i] = id;
                        counts[i] = count;
                      });
}

// Unlike countRun this moves nothing: the caller picks one of the marks and hands it to passTo
// with that document's count. All three arrays need room for most entries.
int32_t RefReader::viewRun(int32_t* ids, int32_t* counts, RunMark* marks, int32_t most, int32_t floor) {
  if (!inBlock()) return 0;
  return walkRun(most, floor, [&](int32_t i, int32_t id, int32_t count, const RunMark& mark) {
    ids[i] = id;
    counts[i] = count;
    marks[i] = mark;
  });
}

int32_t RefReader::passTo(const RunMark& mark, int32_t count) {
  moveToBit(mark.bit);
  width_ = mark.width;
  currentId_ = mark.nextId;
  peeked_ = 1;
  count_ = count;
  return mark.nextId;
}

// Places count bits from the start of the file: bit 8195 is byte 1024 and 3 bits to read past. It
// uses seekForRead because seek would take the bits there for a run width. The list's start is
// restored too, as nextRun tests continuations against it.
int32_t RefReader::resume(const Place& place) {
  const int32_t r = seekForRead(static_cast<int32_t>(place.bit >> 3));
  if (place.bit & 7) readBits(static_cast<int32_t>(place.bit & 7));
  width_ = place.width;
  currentId_ = place.id;
  listStart_ = place.listStart;
  peeked_ = 1;
  return r;
}

// Branch-free over the values, one test at the end; each load gives as
// many whole values as 57 bits hold.
inline bool RefReader::descends(const uint8_t* data, int64_t first, int32_t w, uint32_t n) {
  // Needs n and w of at least 1, for n - 1 is unsigned and w divides. Equal neighbours count as
  // rising, so the order must be strict.
  uint64_t bit = static_cast<uint64_t>(first);
  uint32_t before = bitsIn(data, static_cast<int64_t>(bit), w);
  bit += static_cast<uint32_t>(w);
  uint32_t rising = 0;
  uint32_t left = n - 1;
  // After the shift by up to 7 bits a 64-bit load still has 57 good bits; with 9-bit values that
  // is 6 per load.
  const uint32_t perLoad = 57 / static_cast<uint32_t>(w);
  for (; left >= perLoad; left -= perLoad) {
    uint64_t v = load64(data + (bit >> 3)) << (bit & 7);
    for (uint32_t k = 0; k < perLoad; ++k, v <<= w) {
      const uint32_t p = static_cast<uint32_t>(v >> (64 - w));
      rising |= p >= before ? 1u : 0u;
      before = p;
    }
    bit += static_cast<uint64_t>(perLoad) * static_cast<uint32_t>(w);
  }
  for (; left > 0; --left, bit += static_cast<uint32_t>(w)) {
    const uint32_t p = bitsIn(data, static_cast<int64_t>(bit), w);
    rising |= p >= before ? 1u : 0u;
    before = p;
  }
  return rising == 0;
}

// Passes documents as long as each is whole in the block, has an id from 1 to most and below the
// previous one, and has strictly falling positions. It stops on the first that fails, with that id
// pending. below carries the last id passed between calls, 0 meaning none yet: with below 50 and
// ids 40, 30, 30 it passes 40, stops at the split document 30 and sets below to 40.
int32_t RefReader::passOrdered(int32_t& below, uint32_t most) {
  if (!inBlock()) return 0;
  const auto [data, limit, size] = block();
  int64_t bit = bitInBlock();
  int32_t width = width_;
  int32_t id = currentId_;
  int32_t previous = below;
  int32_t n = 0;
  uint32_t count = 0;
  for (;;) {
    if (id <= 0 || static_cast<uint32_t>(id) > most || (previous != 0 && id >= previous)) break;
    int32_t w = 0;
    uint32_t c = 0;
    const int64_t first = listIn(data, limit, size, bit, w, c);
    if (first < 0) break;
    if (c > 1 && !descends(data, first, w, c)) break;
    const int64_t end = first + static_cast<int64_t>(c) * w;
    if (((end + width + 7) >> 3) > limit) break;
    int32_t next = static_cast<int32_t>(bitsIn(data, end, width));
    int64_t after = end + width;
    int32_t nextWidth = width;
    if (next == 0) {
      const int64_t run = (after + 7) & ~int64_t{7};
      if ((run >> 3) + 8 > limit) break;
      nextWidth = static_cast<int32_t>(bitsIn(data, run, 5));
      // Unlike pieceAt, this accepts the last document of a list, provided that the flag bit after
      // the zero width is 0.
      if (nextWidth == 0) {
        if (bitsIn(data, run + 5, 1) != 0) break;  // goes on elsewhere: getId follows it
        // The list ends here, as nextRun leaves it.
        moveToBit(run + 6);
        alignRead();
        width_ = 0;
        currentId_ = 0;
        peeked_ = 0;
        count_ = static_cast<int32_t>(c);
        below = id;
        return n + 1;
      }
      next = static_cast<int32_t>(bitsIn(data, run + 5, nextWidth));
      after = run + 5 + nextWidth;
    }
    // Tested before anything is advanced, so the reader ends up at the first piece of the split
    // document.
    if (next == 0 || next == id) break;  // the document goes on in the next run
    previous = id;
    id = next;
    bit = after;
    width = nextWidth;
    count = c;
    ++n;
  }
  if (n == 0) return 0;
  moveToBit(bit);
  width_ = width;
  currentId_ = id;
  peeked_ = 1;
  count_ = static_cast<int32_t>(count);
  below = previous;
  return n;
}

// Collects the pieces of the current document without moving the reader. True only when the last
// piece is followed by another id; after false the vector may hold some of the pieces and must not
// go to passPieces.
bool RefReader::viewPieces(std::vector<ListView>& pieces) {
  pieces.clear();
  if (!inBlock()) return false;
  constexpr size_t kMostPieces = 64;
  const auto [data, limit, size] = block();
  int64_t at = bitInBlock();
  int32_t width = width_;
  while (pieces.size() < kMostPieces) {
    ListView view;
    if (!pieceAt(data, limit, size, at, width, view)) return false;
    if (view.runWidth != 0) width = view.runWidth;
    if (!pieces.empty()) {
      const ListView& before = pieces.back();
      // The last position of one piece must be above the first of the next, so that the joined
      // pieces keep falling; an empty piece has no value to compare.
      if (before.count == 0 || view.count == 0 || before.at(before.count - 1) <= view.at(0)) return false;
    }
    pieces.push_back(view);
    if (view.nextId != currentId_) return true;
    at = view.after;  // the same id again: the document goes on
  }
  return false;
}

// Needs the pieces of a viewPieces that returned true, with the reader unmoved since: the vector
// must not be empty. The last new run width is the one that stays.
int32_t RefReader::passPieces(const std::vector<ListView>& pieces) {
  uint32_t count = 0;
  for (const ListView& p : pieces) {
    if (p.runWidth != 0) width_ = p.runWidth;
    count += p.count;
  }
  const ListView& last = pieces.back();
  moveToBit(last.after);
  currentId_ = last.nextId;
  peeked_ = 1;
  count_ = static_cast<int32_t>(count);
  return last.nextId;
}

int32_t RefReader::skipList() {
  // The usual case: the list and the next id in the block.
  ListView view;
  if (viewInBlock(view)) return passList(view);
  peeked_ = 0;
  const int32_t id = currentId_;
  int32_t nextId;
  uint32_t passed = 0;
  do {
    // The base version passes one piece and gives its count; the loop adds up the pieces,
    // following runs and continuations through getId.
    passed += BitIO::skipList();
    nextId = getId();
  } while (nextId != 0 && nextId == id);
  peeked_ = 1;
  count_ = static_cast<int32_t>(passed);
  return nextId;
}

void RefReader::markList(int32_t position, RefMarks& marks) {
  marks.places.clear();
  marks.documents = 0;
  seek(position);
  int32_t before = 0;  // the id passed last
  bool sound = true;
  // Document id, standing at place, passed.
  const auto take = [&](int32_t id, const Place& at) {
    // The marks are searched by halving, so one id that does not fall makes the whole set
    // unusable.
    sound = sound && (before == 0 || id < before);
    // Marks the first document and then one in every kStep.
    if (marks.documents % RefMarks::kStep == 0) marks.places.push_back(at);
    ++marks.documents;
    before = id;
  };
  for (int32_t id = getId(); id != 0 && sound;) {
    // The documents the block holds whole a run at a time, as countRun
    // passes them.
    Place at = place();
    if (passWholeRun(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                     [&](int32_t, int32_t runId, int32_t, const RunMark& mark) {
                       // The mark describes the next document, so the current one is recorded with
                       // the old place before it is replaced.
                       take(runId, at);
                       at = placeAt(mark);
                     }) > 0) {
      id = currentId_;
      continue;
    }
    take(id, at);
    id = skipList();
  }
  // Marks stay only for a list walked soundly to its end. Otherwise they are emptied, and
  // skipBelow walks the list without jumps.
  if (!sound || currentId_ != 0 || damaged_) {
    marks.places.clear();
    marks.documents = 0;
  }
}

// Goes forward to the first document whose id is target or lower and returns its id, 0 when the
// list has none. A reader already there does not move.
int32_t RefReader::skipBelow(int32_t target, const RefMarks& marks) {
  if (currentId_ == 0) return 0;
  if (currentId_ > target) {
    if (const Place* start = marks.startFor(currentId_, target)) moveTo(*start);
    // The documents the block holds whole passed a run at a time, as
    // countRun passes them.
    while (currentId_ > target && currentId_ != 0)
      if (passWholeRun(std::numeric_limits<int32_t>::max(), target, [](int32_t, int32_t, int32_t, const RunMark&) {}) ==
          0)
        skipList();
  }
  // The id reached was not handed out to the caller by getId yet.
  peeked_ = currentId_ != 0 ? 1 : 0;  // getId hands it out again
  return currentId_;
}

void RefReader::moveTo(const Place& place) {
  if (inBlock() && buffer_->base() >= 0) {
    const auto [data, limit, size] = block();
    // Turns the file's bit number into one within the block: with base 4096, bit 33000 becomes
    // 232, byte 29. The jump stays in the block only if that lies at or ahead of the cursor with 8
    // bytes available; otherwise resume seeks.
    const int64_t bit = place.bit - 8 * static_cast<int64_t>(buffer_->base());
    if (bit >= bitInBlock() && (bit >> 3) + 8 <= limit) {
      moveToBit(bit);
      width_ = place.width;
      currentId_ = place.id;
      listStart_ = place.listStart;
      peeked_ = 1;
      return;
    }
  }
  resume(place);
}

const RefReader::Place* RefMarks::startFor(int32_t current, int32_t target) const {
  // The marks before below lie at target or above.
  const auto below = std::partition_point(places.begin(), places.end(),
                                          [target](const RefReader::Place& p) { return p.id >= target; });
  // Gives the last mark at or above target, but only if it lies ahead of the reader. With marks at
  // 900, 600 and 300 and target 450, a reader at 800 gets 600, while one at 500 gets null and
  // walks on.
  return below != places.begin() && (below - 1)->id < current ? &*(below - 1) : nullptr;
}

// Gives the marks of the list at position, built on first use and kept with the file. Null when
// the file keeps no blocks or the buffer cannot be attached.
std::shared_ptr<const RefMarks> RefMarkStore::marksOf(File* file, int32_t position) {
  if (file == nullptr || file->keptBlocks() == 0) return nullptr;
  auto* store = dynamic_cast<RefMarkStore*>(file->keptDerived());
  if (store == nullptr) {
    file->keepDerived(std::make_unique<RefMarkStore>());
    store = dynamic_cast<RefMarkStore*>(file->keptDerived());
    if (store == nullptr) return nullptr;
  }
  if (const auto it = store->lists_.find(position); it != store->lists_.end()) return it->second;
  // A full store is emptied as a whole; marks still in use live on through their shared pointers.
  if (store->lists_.size() >= kMostLists) store->lists_.clear();
  auto marks = std::make_shared<RefMarks>();
  IOFile buffer(4096);
  if (buffer.attach(file) != 0) return nullptr;
  buffer.setViewsKeptBlocks(true);
  RefReader reader;
  reader.attach(&buffer);
  reader.markList(position, *marks);
  buffer.close();
  // Emptied marks are stored too, so an unsound list is not walked again on each request.
  store->lists_.emplace(position, marks);
  return marks;
}

int32_t RefWriter::seek(int32_t position) {
  const int32_t r = seekForWrite(position);
  lastId_ = 0;
  width_ = 0;
  return r;
}

void RefWriter::attach(IOBuffer* buffer) {
  BitIO::attach(buffer);
  lastId_ = 0;
  width_ = 0;
}

// The first id after seek or attach sets the width. Ids must then fall strictly, so the later ones
// fit in it; one that does not is reported and not written.
int32_t RefWriter::putId(int32_t id) {
  if (width_ == 0) {
    width_ = static_cast<uint8_t>(log2(id));
    writeBits(width_, 5);
  }
  if (lastId_ != 0 && lastId_ <= id) {
    XString text("ERROR RefWriter::putId -- ");
    text.appendLong(id);
    text.appendText(" >= ");
    text.appendLong(lastId_);
    lx::internalChannel().askTerminate(text.text());
    return -1;
  }
  writeBits(static_cast<uint32_t>(id), width_);
  lastId_ = id;
  return 0;
}

void RefWriter::writeList(CiteTable& table) {
  BitIO::writeList(table);
  table.toLast();
}

void RefWriter::endRun() {
  // The closing 0 has the width of an id, because the reader meets it where it expects the next
  // id. When no id was put there is no width and no 0.
  if (width_ != 0) writeBits(0, width_);
  flush();
  lastId_ = 0;
}

// The continuation, 0 for none, must be a position before the start of this list, or nextRun
// rejects it as damaged.
void RefWriter::endList(uint32_t continuation) {
  endRun();
  writeBits(0, 5);
  if (continuation != 0) {
    writeBit(1);
    // The pending bits must go out before the four raw bytes; nextRun aligns at the same point.
    flush();
    uint8_t bytes[4];
    lx::putU32(bytes, continuation);
    buffer_->write(bytes, 4);
  } else {
    writeBit(0);
    flush();
  }
  lastId_ = 0;
}
