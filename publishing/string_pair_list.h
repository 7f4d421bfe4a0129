// A growable list of text pairs: the run's generated files (local path and
// remote sub-folder) and the captions dialog's texts per page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CStringPairList {
 public:
  static constexpr int32_t kGrowth = 25;  // slots at construction and per growth

  CStringPairList();
  CStringPairList(const CStringPairList&) = delete;
  CStringPairList& operator=(const CStringPairList&) = delete;

  void Add(const std::u16string& first, const std::u16string& second);
  // The texts of pair index; empty for an index outside the list.
  std::u16string GetFirst(int32_t index) const;
  std::u16string GetSecond(int32_t index) const;
  // Replaces the first text of pair index; the index one past the last
  // appends (first, empty); any other index changes nothing.
  void SetFirst(int32_t index, const std::u16string& text);
  int32_t GetCount() const { return count_; }
  int32_t GetAllocated() const { return allocated_; }

 private:
  int32_t count_ = 0;                         // pairs held
  int32_t allocated_ = 0;                     // slots of both arrays
  std::unique_ptr<std::u16string[]> first_;   // allocated_ texts
  std::unique_ptr<std::u16string[]> second_;  // allocated_ texts
};
