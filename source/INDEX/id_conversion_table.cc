/*
 * Builds the table in one pass over the ids with a running count of kept ids, and answers lookups
 * from it. The bit set is read again during lookups, so it must not change once the table is
 * built. The check and the diagnostics both go through convert and therefore see what callers see.
 */
#include "INDEX/id_conversion_table.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "OBJECTS/bit_set.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/xstring.h"

IdConversionTable::IdConversionTable(const BitSet& dropped, int32_t tableBytes) : dropped_(dropped) {
  bytes_ = std::min(tableBytes > 0 ? tableBytes : kDefaultBytes, availableMemory());
  // The floor of 2 keeps the divisor below from becoming zero on a tiny budget.
  maxEntries_ = std::max(bytes_ / 4, 2);
  idCount_ = std::max(dropped.bitCount(), 1);
  // Both divisions round up: 10 ids with room for 4 entries give step 3 and 4 entries, for ids 0,
  // 3, 6 and 9.
  step_ = (idCount_ + maxEntries_ - 1) / maxEntries_;
  entries_ = step_ == 1 ? idCount_ + 1 : (idCount_ + step_ - 1) / step_;
  table_.reset(new (std::nothrow) uint32_t[static_cast<size_t>(entries_)]);
  if (!table_) return;
  uint32_t newId = 0;  // kept ids below the id
  for (int32_t id = 0, entry = 0; id < idCount_; ++id) {
    if (id % step_ == 0) table_[entry++] = newId;
    // A dropped id is zeroed just in the full table; in a stepped table the entry is the base for
    // the other ids of its step and must keep the count.
    if (step_ == 1 && dropped_.test(id)) table_[id] = 0;
    if (!dropped_.test(id)) ++newId;
  }
  if (step_ == 1) table_[idCount_] = newId;
}

uint32_t IdConversionTable::keptBetween(uint32_t first, uint32_t last) const {
  // The ids minus the dropped ones, counted a word of bits at a time.
  const uint32_t* words = dropped_.words();
  uint32_t droppedCount = 0;
  for (uint32_t i = first; i < last;) {
    const uint32_t word = i / 32, bit = i % 32;
    const uint32_t n = std::min(32 - bit, last - i);
    // A full word gets its own mask because shifting a 32-bit value by 32 is undefined. For ids 30
    // to 34 the loop takes 2 bits of word 0, then 3 bits of word 1.
    const uint32_t mask = n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1) << bit;
    droppedCount += static_cast<uint32_t>(__builtin_popcount(words[word] & mask));
    i += n;
  }
  return last - first - droppedCount;
}

uint32_t IdConversionTable::convert(uint32_t oldId) const {
  if (!table_ || oldId >= static_cast<uint32_t>(idCount_) || dropped_.test(static_cast<int32_t>(oldId))) return 0;
  if (step_ == 1) return table_[oldId];
  const uint32_t entry = oldId / static_cast<uint32_t>(step_);
  const uint32_t first = entry * static_cast<uint32_t>(step_);
  // With step 3 and nothing dropped, id 8 uses entry 2, which holds 6 for id 6, and adds the 2
  // kept ids 6 and 7, giving 8.
  return table_[entry] + keptBetween(first, oldId);
}

int32_t IdConversionTable::verify() const {
  uint32_t previous = 0, previousId = 0;
  for (int32_t id = 1; id < idCount_; ++id) {
    if (dropped_.test(id)) continue;
    const uint32_t newId = convert(static_cast<uint32_t>(id));
    if (newId != previous + 1) {
      XString text(256);
      text.appendText("ERROR Compress -- verifyTable failed: oldId = ").appendLong(id);
      text.appendText(" newId = ").appendULong(newId).appendText(" PrevId = ").appendULong(previous);
      text.appendText(" (of id ").appendULong(previousId).appendText(")");
      reportErrorAndLog(text.text());
      return -1;
    }
    previous = newId;
    previousId = static_cast<uint32_t>(id);
  }
  return 0;
}

int32_t IdConversionTable::writeDiagnostics(const char* path) const {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return -1;
  std::fputs("Cancelled: {", out);
  bool first = true;
  for (int32_t id = 1; id < idCount_; ++id) {
    if (!dropped_.test(id)) continue;
    std::fprintf(out, first ? "%d" : " %d", static_cast<int>(id));
    first = false;
  }
  std::fputs("}\n", out);
  std::fprintf(out, "Increment:  %d\nCount:      %d\nTable: \n", static_cast<int>(step_), static_cast<int>(idCount_));
  // The second condition leaves out the extra closing entry that a table with step 1 has.
  for (int32_t e = 0; e < entries_ && e * step_ < idCount_; ++e)
    std::fprintf(out, "%d\t%u\n", static_cast<int>(e * step_), table_ ? table_[e] : 0u);
  std::fputs("Conversions: \n", out);
  for (int32_t id = 1; id < idCount_; ++id)
    std::fprintf(out, "%d\t%u\n", static_cast<int>(id), convert(static_cast<uint32_t>(id)));
  return std::fclose(out) == 0 ? 0 : -1;
}
