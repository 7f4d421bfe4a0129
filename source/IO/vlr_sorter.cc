/*
 * Sorts records by turning the keys of each into one text that strcmp can order. addKey resolves
 * field names; sort then reads the records in turn, has buildText make the text, stores text and
 * byte position under an item number and pushes that number onto the heap. Popping gives the
 * greatest text first, so buildText inverts the bytes of ascending keys. The heap calls back into
 * compare, which needs texts_ and the pool to stay in place.
 */
#include "IO/vlr_sorter.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "IO/vlr_file.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"

namespace {

constexpr int32_t kTextSize = 512;
constexpr int32_t kHeapLimit = 32768;  // item numbers are signed 16-bit

// Bytes that end a text piece, so that a text sorts before every longer text
// it begins (after for descending keys, which are read greatest first).
constexpr char kAscendingEnd = '\xFF';
constexpr char kDescendingEnd = '\x01';

}  // namespace

vlrSorter::vlrSorter(vlrFile* file) : pool_(1024), file_(file) {}

vlrSorter::~vlrSorter() { release(); }

// Leaves the keys alone, so sort can run again on the same object.
void vlrSorter::release() {
  results_.reset();
  positions_.reset();
  texts_.reset();
  heap_.reset();
  pool_.freeAll();
  resultCount_ = 0;
  itemCount_ = 0;
  capacity_ = 0;
  good_ = 0;
  error_ = 0;
}

void vlrSorter::addKey(const char* fieldName, bool ascending) {
  if (file_ == nullptr || keyCount_ >= kMaxKeys) return;
  int32_t field = file_->findField(fieldName);
  if (field < 0) return;
  Key& k = keys_[keyCount_++];
  k.field = static_cast<int16_t>(field);
  k.type = file_->fieldType(field);
  k.ascending = ascending ? 1 : 0;
}

int32_t vlrSorter::compare(void* context, int32_t a, int32_t b) {
  auto* self = static_cast<vlrSorter*>(context);
  return std::strcmp(self->texts_[a], self->texts_[b]);
}

void vlrSorter::buildText(char* text) const {
  int32_t used = 0;
  text[0] = 0;
  for (int32_t k = 0; k < keyCount_; ++k) {
    const Key& key = keys_[k];
    char piece[80] = {};
    int32_t n = 0;
    switch (key.type) {
      case 'D': {
        DateTime dt;
        file_->getDate(key.field, dt);
        n = std::snprintf(piece, sizeof piece, "%8.8x", dt.isEmpty() ? 0u : dt.toDosDateTime());
        break;
      }
      case 'L':
        // The fixed width keeps the next key at the same place in each text: 5 gives 00000005, -3
        // gives fffffffd.
        n = std::snprintf(piece, sizeof piece, "%8.8x", static_cast<uint32_t>(file_->getLong(key.field)));
        break;
      case 'S':
        n = std::snprintf(piece, sizeof piece, "%4.4x", static_cast<uint16_t>(file_->getShort(key.field)));
        break;
      case 'T': {
        int32_t got = 0;
        // Takes 79 of the 80 bytes, which leaves room for the end byte; longer values that agree
        // in their first 79 bytes tie on this key.
        file_->getField(key.field, piece, 79, &got);
        piece[got] = 0;
        n = static_cast<int32_t>(std::strlen(piece));
        break;
      }
      default:
        piece[0] = ' ';
        n = 1;
        break;
    }
    if (key.ascending) {
      for (int32_t i = 0; i < n; ++i) piece[i] = static_cast<char>(255 - static_cast<uint8_t>(piece[i]));
      piece[n] = 0;
      n = static_cast<int32_t>(std::strlen(piece));  // a byte 255 became 0 and ends the piece
    }
    // Ascending, Smit has 255 where Smith has its inverted h, 255 - 104 = 151, so Smit is greater
    // and comes out first. Descending, 1 against h (104) puts it after.
    if (key.type == 'T') piece[n++] = key.ascending ? kAscendingEnd : kDescendingEnd;
    // Ten text pieces of 80 bytes would need 800, but 511 fit: what lies beyond is cut and has no
    // effect on the order.
    int32_t room = kTextSize - 1 - used;
    if (n > room) n = room;
    std::memcpy(text + used, piece, static_cast<size_t>(n));
    used += n;
    text[used] = 0;
  }
}

int32_t vlrSorter::sort() {
  int32_t count = file_ ? file_->getRecordCount() : 0;
  debugLogNumber("Sorting records: ", count);
  release();
  capacity_ = count + 5;
  // With 32763 records capacity_ is 32768, the arrays stay null and good_ becomes 0.
  if (capacity_ < kHeapLimit) {
    results_.reset(new (std::nothrow) uint32_t[capacity_]);
    positions_.reset(new (std::nothrow) uint32_t[capacity_]);
    texts_.reset(new (std::nothrow) const char*[capacity_]);
    heap_.reset(new (std::nothrow) IntHeap(capacity_, &vlrSorter::compare, this));
  }
  good_ = results_ && positions_ && texts_ && heap_ && heap_->valid() && pool_.ensureBlock() == 0;
  if (!good_) {
    debugLog("Error: vlrSorter could not be constructed");
    release();
    return -1;
  }
  char text[kTextSize];
  for (int32_t n = 0; n < count && !error_; ++n) {
    file_->readRecord(n);
    buildText(text);
    char* copy = itemCount_ < capacity_ ? pool_.copyString(text) : nullptr;
    if (copy == nullptr) {
      error_ = 1;
      break;
    }
    // Set before push, which may compare this item with others through texts_.
    texts_[itemCount_] = copy;
    positions_[itemCount_] = static_cast<uint32_t>(file_->recordPtr());
    heap_->push(itemCount_);
    ++itemCount_;
  }
  if (error_) return -1;
  resultCount_ = 0;
  for (int32_t i = 0; i < itemCount_; ++i) {
    int32_t item = heap_->pop();
    if (item < 0) break;
    results_[resultCount_++] = positions_[item];
  }
  debugLogNumber("vlrSorter::sort... count = ", resultCount_);
  return 0;
}
