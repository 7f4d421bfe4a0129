// Indexes that searchers made for one job leave behind, parked (TextDB::park:
// no lock held, what was read of the index kept), so that the
// next such searcher of the same folder takes one up instead of opening the
// index afresh. One set for the process.
#pragma once

#include <cstddef>
#include <memory>

class TextDB;

class ParkedIndexes {
 public:
  static constexpr size_t kMost = 4;  // indexes kept parked

  // A parked index of folder, else a new one; the caller owns it.
  static std::unique_ptr<TextDB> take(const char* folder);
  // Parks index and keeps it, the one parked longest ago leaving when
  // there are kMost; an index that cannot be parked is closed.
  static void give(std::unique_ptr<TextDB> index);
  // Closes every parked index.
  static void clear();
  static size_t count();
};
