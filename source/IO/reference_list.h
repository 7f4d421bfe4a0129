// Reference lists: for each indexed word, its documents in descending id
// order, each with the list of its positions, bit-packed into the index's
// reference file (INDEX_R.IX) at the byte position kept as the word key's
// value. Bits are written most significant first.
//
//   run width     5 bits   W = bit length of the run's first (largest) id
//   per document  W bits   the id (below the previous one)
//                 ...      its positions as a packed integer list (bit_io.h)
//   run end       W bits   0
//   padding                to the next byte boundary
//   next width    5 bits   width of a further run (same layout), or 0: end
//   continuation  1 bit    1 when the list goes on elsewhere
//   padding                to the next byte boundary
//   position      4 bytes  u32 little-endian, only when the bit is 1: where
//                          the list of the word's older documents begins
//
// A document id may end one list and begin its continuation; its positions
// then belong together. Continuations always point back to a list written
// earlier, so a position at or past the list that holds it is damage: the
// reader ends the list there instead of following it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "IO/bit_io.h"
#include "IO/file.h"

class CiteTable;
struct RefMarks;

class RefReader : public BitIO {
 public:
  RefReader() = default;
  ~RefReader() override = default;

  void attach(IOBuffer* buffer);
  // Starts reading the list at a byte position of the reference file; an id
  // peeked in the list read before is forgotten.
  virtual int32_t seek(int32_t position);
  // The next document id, 0 at the end of the list (continuations followed).
  int32_t getId() {
    if (peeked_) {
      peeked_ = 0;
      return currentId_;
    }
    if (width_ != 0) {
      const int32_t id = static_cast<int32_t>(readBits(width_));
      if (id != 0) return currentId_ = id;
    }
    return nextRun();
  }
  // Appends the current document's positions to table and moves to the
  // next id (which the following getId returns).
  void readList(CiteTable& table);
  // The same, appended to values as they are stored.
  void readList(std::vector<int32_t>& values);
  // Passes over the current document's positions (their count becomes the
  // position count); returns the next id.
  int32_t skipList();

  // The current document's positions where they are, when they lie whole
  // in the buffered block and the id after them (in this run or the next)
  // is another document's.
  struct ListView {
    const uint8_t* data = nullptr;  // the block
    int64_t first = 0;              // bit of the block where the positions begin
    int32_t width = 0;              // bits of each
    uint32_t count = 0;
    int32_t nextId = 0;    // the id after them
    int64_t after = 0;     // bit past that id
    int32_t runWidth = 0;  // the width of the run that id begins, 0 when the same run
    // Every position, into out; past the last.
    int32_t* decode(int32_t* out) const {
      decodeAt(data, static_cast<uint64_t>(first), width, count, out);
      return out + count;
    }
    // Position i (< count).
    int32_t at(uint32_t i) const {
      const uint64_t bit = static_cast<uint64_t>(first) + static_cast<uint64_t>(i) * static_cast<uint32_t>(width);
      return static_cast<int32_t>(static_cast<uint32_t>((load64(data + (bit >> 3)) << (bit & 7)) >> (64 - width)));
    }
  };
  // Fills view and answers true, else false; nothing moves either way.
  bool viewList(ListView& view);
  // Moves past the positions viewed as skipList would; the next id.
  int32_t passList(const ListView& view);
  // Passes over the documents from the current one on as skipList would,
  // as long as each lies whole in the buffered block with the id after it
  // another document's, up to most of them: their ids into ids and their
  // position counts into counts. How many (0: the current one does not lie
  // so, and nothing moved); the next id is then the current one.
  int32_t countRun(int32_t* ids, int32_t* counts, int32_t most);
  // Where the reading stands after a document of a run viewed: the bit of
  // the block, the width of the run there and the id that comes next.
  struct RunMark {
    int64_t bit = 0;
    int32_t width = 0;
    int32_t nextId = 0;
  };
  // The documents countRun would pass, without moving, stopping before the
  // first whose id is floor or below: their ids, counts and marks. How
  // many (0 when the current one does not lie so or is not above floor).
  int32_t viewRun(int32_t* ids, int32_t* counts, RunMark* marks, int32_t most, int32_t floor);
  // Moves to a mark viewRun gave, as skipList to there would; count: the
  // positions of the document passed last. The next id.
  int32_t passTo(const RunMark& mark, int32_t count);
  // Where a document of the list stands: its id read, its positions next.
  struct Place {
    int64_t bit = 0;  // of the file
    int32_t width = 0;
    int32_t id = 0;
    int32_t listStart = 0;
  };
  // The current document's place (an id read or peeked, its positions not
  // yet); of the document a mark viewRun gave leads to.
  Place place() const { return placeOfBit(bitInBlock(), width_, currentId_); }
  Place placeAt(const RunMark& mark) const { return placeOfBit(mark.bit, mark.width, mark.nextId); }
  // Stands at a place taken of this reader again: getId gives its id, and
  // its positions come next. The seek's result.
  int32_t resume(const Place& place);
  int32_t currentId() const { return currentId_; }
  // Reads the list at position whole and puts into marks the place of
  // every RefMarks::kStep-th document from its first on; no marks when
  // the list is not sound (an id not below the one before it, a bad
  // continuation). The reader ends where the list ends.
  void markList(int32_t position, RefMarks& marks);
  // From the current document (an id read or peeked) on, as skipList calls
  // would pass them, to the first document whose id is target or below:
  // that id (getId hands it out again, its positions next), 0 at the end
  // of the list. marks, of the list being read,
  // give a place to start from ahead of the current one and not past that
  // document, where there is one.
  int32_t skipBelow(int32_t target, const RefMarks& marks);
  // Passes over the documents from the current one on as skipList would,
  // as long as each is sound: its id at most most and below the one passed
  // before (below; 0: none), its positions descending, all of it in the
  // buffered block and the id after it another document's, or the list's
  // end. Stops before the first that is not so (nothing of it read);
  // below becomes the last id passed. How many were passed; the current
  // id is then the next one, 0 when the list ended.
  int32_t passOrdered(int32_t& below, uint32_t most);
  // The current document's positions where they are, as viewList gives
  // them, also when the document goes on in the next runs of the list: a
  // view of each piece, the last one's id after them another document's.
  // True only when every piece lies in the block, holds positions and has
  // them below the piece's before; nothing moves either way.
  bool viewPieces(std::vector<ListView>& pieces);
  // Moves past the pieces viewed as skipList would; the next id.
  int32_t passPieces(const std::vector<ListView>& pieces);

  int32_t width() const { return width_; }
  int32_t positionCount() const { return count_; }
  // A continuation position that was out of bounds ended a list.
  bool sawDamage() const { return damaged_; }

 private:
  // getId at the end of a run: the first id of a further run, of the
  // continuation, or 0.
  int32_t nextRun();
  // Whether the n (at least 1) values of w bits from bit first of data on
  // descend strictly; every byte they touch and 7 more readable.
  static bool descends(const uint8_t* data, int64_t first, int32_t w, uint32_t n);
  // The buffered block as the in-place readers walk it: its bytes, how many
  // hold data, its size in all. Only while inBlock().
  struct Block {
    const uint8_t* data;
    int64_t limit;
    int64_t size;
  };
  bool inBlock() const { return width_ != 0 && buffer_ != nullptr && !buffer_->isAtEnd(); }
  Block block() const { return Block{buffer_->data(), buffer_->cursor() + buffer_->remaining(), buffer_->bufferSize()}; }
  // countRun's and viewRun's walk over the block.
  template <typename Take>
  int32_t walkRun(int32_t most, int32_t floor, Take take) const;
  // walkRun, then the reader passed to after the last document taken (as
  // countRun leaves it); the number taken.
  template <typename Take>
  int32_t passWholeRun(int32_t most, int32_t floor, Take take);
  // viewList's work, made part of each caller.
  bool viewInBlock(ListView& view);
  // viewList over a block's bytes (data, limit of them holding data, size
  // in all) for the document id whose positions begin at bit start, in a
  // run of ids of width bits.
  static bool viewAt(const uint8_t* data, int64_t limit, int64_t size, int64_t start, int32_t width, int32_t id,
                     ListView& view);
  // viewAt's piece of a document's positions, the next id maybe the same:
  // false only when it does not lie so or no id follows in the list.
  static bool pieceAt(const uint8_t* data, int64_t limit, int64_t size, int64_t start, int32_t width, ListView& view);
  // The id after positions that end at bit end of a block, ids of width
  // bits: view's nextId and after, and its runWidth when a run ends there
  // (0 else). False when that is not in the block's first limit bytes or
  // no further run follows.
  static bool idAfter(const uint8_t* data, int64_t end, int32_t width, int64_t limit, ListView& view);
  // Stands at a place of the list being read ahead of the current one: in
  // the buffered block when it lies there, else as resume does.
  void moveTo(const Place& place);
  Place placeOfBit(int64_t bitInBlock, int32_t width, int32_t id) const {
    const int64_t base = buffer_ == nullptr || buffer_->base() < 0 ? 0 : buffer_->base();
    return Place{8 * base + bitInBlock, width, id, listStart_};
  }

  int32_t currentId_ = 0;  // id last read
  int32_t peeked_ = 0;     // 1: getId returns currentId_ once more
  int32_t width_ = 0;      // bits of each id in the current run; 0: ended
  int32_t count_ = 0;      // positions last read or passed over
  int32_t listStart_ = 0;  // byte position of the list being read
  bool damaged_ = false;   // a bad continuation was met
};

// Places within one reference list, to start reading near a document
// instead of passing every document before it: derived on a first read of
// the whole list, its ids descending.
struct RefMarks {
  static constexpr int32_t kStep = 16;  // documents from one mark to the next
  std::vector<RefReader::Place> places;  // ids descending; none: not sound
  int32_t documents = 0;                 // in the list
  // The mark to start from to reach, from a document of id current, the
  // first at target or below: the last one at target or above, when it
  // lies ahead (below current); else null.
  const RefReader::Place* startFor(int32_t current, int32_t target) const;
};

// The marks of the lists of a reference file, kept beside its kept blocks
// (dropped with them) so that searches of the same file reuse them.
class RefMarkStore : public File::KeptDerived {
 public:
  // The marks of the list at position, derived on the first call through
  // a reader of file; null when file keeps no blocks.
  static std::shared_ptr<const RefMarks> marksOf(File* file, int32_t position);

 private:
  static constexpr size_t kMostLists = 4096;  // then it starts again
  std::unordered_map<int32_t, std::shared_ptr<const RefMarks>> lists_;
};

class RefWriter : public BitIO {
 public:
  RefWriter() = default;
  ~RefWriter() override = default;

  // Starts writing a list at a byte position (a new list: the file's end).
  virtual int32_t seek(int32_t position);
  // Starts writing a list where buffer stands: no bits held, no run.
  virtual void attach(IOBuffer* buffer);
  // REQUIRES: id below the previous id of the list. A first id starts the
  // run; an id not below the previous one is refused with a question on
  // the internal channel. 0, or -1 when refused.
  int32_t putId(int32_t id);
  // The current document's positions as a packed list.
  void writeList(CiteTable& table);
  void writeList(const int32_t* positions, int32_t count) { BitIO::writeList(positions, count); }
  void endRun();
  // Ends the list; continuation is the byte position of the list that goes
  // on from here (0: none).
  void endList(uint32_t continuation);

 private:
  int32_t lastId_ = 0;  // id last written
  uint8_t width_ = 0;   // run width; 0: no run started
};
