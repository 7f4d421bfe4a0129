// IdConversionTable: the new id of every old document id when the live
// documents of an index are numbered again from 1 without gaps (compression,
// and the documents a merge takes from one source). The new id of a kept id
// is the number of kept ids below it, id 0 counting as kept, so the first
// kept document gets 1; a dropped id has none (0).
//
// The table takes at most a budget of bytes: while one 32-bit entry per id
// fits it holds the new id of every id; else it holds one entry per step of
// ids, the new id of the step's first id, and a lookup adds the kept ids
// between that first id and the id asked for.
//
// Diagnostics file (text lines):
//   Cancelled: {<dropped ids, blank-separated>}
//   Increment:  <step>
//   Count:      <id count>
//   Table:      then one line per entry: <first id of the step>\t<new id>
//   Conversions: then one line per old id from 1: <old id>\t<new id>
#pragma once

#include <cstdint>
#include <memory>

class BitSet;

class IdConversionTable {
 public:
  static constexpr int32_t kDefaultBytes = 32000000;

  // dropped: bit i set for a dropped id, one bit for every id the table
  // converts (0 .. bitCount - 1); not owned, it must outlive the table.
  // tableBytes: what the table may take (0 or less: kDefaultBytes), never
  // more than the engine's memory budget.
  IdConversionTable(const BitSet& dropped, int32_t tableBytes);
  IdConversionTable(const IdConversionTable&) = delete;
  IdConversionTable& operator=(const IdConversionTable&) = delete;

  // False when the table could not be made.
  bool valid() const { return table_ != nullptr; }
  // The new id of oldId; 0 for a dropped id or one beyond the set.
  uint32_t convert(uint32_t oldId) const;

  // Each kept id's new id is one above the kept id's before it (id 0 is
  // new id 0): 0, else -1 after posting and logging the first id that is
  // not.
  int32_t verify() const;
  // Writes the diagnostics file; 0 or -1.
  int32_t writeDiagnostics(const char* path) const;

  int32_t step() const { return step_; }
  int32_t entryCount() const { return entries_; }
  int32_t maxEntries() const { return maxEntries_; }
  int32_t idCount() const { return idCount_; }
  int32_t tableBytes() const { return bytes_; }

 private:
  // Kept ids in first .. last - 1.
  uint32_t keptBetween(uint32_t first, uint32_t last) const;

  const BitSet& dropped_;              // dropped ids (not owned)
  int32_t bytes_ = 0;                  // the budget used
  int32_t maxEntries_ = 0;             // entries the budget allows
  int32_t idCount_ = 0;                // ids converted (the set's size)
  int32_t step_ = 1;                   // ids per entry
  int32_t entries_ = 0;                // entries held
  std::unique_ptr<uint32_t[]> table_;  // with step 1 the new id of every id, else of each step's first id
};
