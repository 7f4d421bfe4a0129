/*
 * Serves numbered texts from slots that are filled on demand: get answers from the slot, or else
 * fetches the text, cuts it to the load buffer, copies it into the text block and keeps the
 * pointer. init must come first, and since it releases the block, pointers from get must not be
 * kept across another init.
 */
#include "OBJECTS/resource_string_table.h"

#include <cstring>
#include <new>

#include "OBJECTS/message_texts.h"

namespace {

constexpr int32_t kEngineTextBytes = 32000;
constexpr int32_t kEngineSlots = lx::kHighestMessageNumber + 1;
constexpr const char* kMissingString = "Missing string";

}  // namespace

ResourceStringTable::~ResourceStringTable() { release(); }

// Leaves the state of a table never set up, which init relies on when it fails halfway.
void ResourceStringTable::release() {
  delete[] slots_;
  slots_ = nullptr;
  slotCount_ = 0;
  count_ = 0;
  text_.release();
}

int32_t ResourceStringTable::init(int32_t textBytes, int32_t slots) {
  release();
  if (slots < 1) slots = 1;
  // slotCount_ has 16 bits, so 65535 is the most it can hold.
  if (slots > UINT16_MAX) slots = UINT16_MAX;
  int32_t bytes = textBytes + 1 < 2 ? 2 : textBytes + 1;
  // The empty parentheses set every slot to null, which get reads as not loaded.
  slots_ = new (std::nothrow) const char*[slots]();
  if (slots_ == nullptr || text_.allocate(bytes) != 0) {
    release();
    return -1;
  }
  // The first byte is never handed out, so no text starts at the base.
  text_.take(1);
  slotCount_ = static_cast<uint16_t>(slots);
  return 0;
}

const char* ResourceStringTable::get(int32_t n) {
  if (slots_ == nullptr) return "---";
  if (n < 0 || n >= slotCount_) return nullptr;
  if (slots_[n] != nullptr) return slots_[n];
  const char* source = lx::engineMessageText(n);
  if (source == nullptr) {
    // The constant goes into the slot without a copy, so it takes no block space and is not
    // counted.
    slots_[n] = kMissingString;
    return slots_[n];
  }
  // A text longer than the load buffer is cut there, as a resource load is.
  std::strncpy(loadBuffer_, source, sizeof loadBuffer_ - 1);
  loadBuffer_[sizeof loadBuffer_ - 1] = 0;
  char* copy = text_.copyString(loadBuffer_);
  if (copy == nullptr) return nullptr;
  slots_[n] = copy;
  ++count_;
  return copy;
}

const char* ResourceStringTable::getOrMissing(int32_t n) {
  const char* text = get(n);
  return text ? text : "[Missing string]";
}

namespace lx {

ResourceStringTable& engineStringTable() {
  static ResourceStringTable* table = [] {
    static ResourceStringTable t;
    t.init(kEngineTextBytes, kEngineSlots);
    return &t;
  }();
  return *table;
}

}  // namespace lx
