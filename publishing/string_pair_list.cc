/*
 * Keeps pairs of texts in two parallel arrays under one count and one capacity, so slot i of both
 * is pair i. Only Add grows them, and an index is checked against the count, not the capacity.
 */
#include "publishing/string_pair_list.h"

#include <utility>

CStringPairList::CStringPairList()
    : allocated_(kGrowth), first_(new std::u16string[kGrowth]), second_(new std::u16string[kGrowth]) {}

void CStringPairList::Add(const std::u16string& first, const std::u16string& second) {
  if (count_ == allocated_) {
    const int32_t slots = allocated_ + kGrowth;
    // Both arrays are allocated before a text is moved, so a failed allocation leaves the list as
    // it was.
    std::unique_ptr<std::u16string[]> newFirst(new std::u16string[slots]);
    std::unique_ptr<std::u16string[]> newSecond(new std::u16string[slots]);
    for (int32_t i = 0; i < count_; ++i) {
      newFirst[i] = std::move(first_[i]);
      newSecond[i] = std::move(second_[i]);
    }
    first_ = std::move(newFirst);
    second_ = std::move(newSecond);
    allocated_ = slots;
  }
  first_[count_] = first;
  second_[count_] = second;
  ++count_;
}

std::u16string CStringPairList::GetFirst(int32_t index) const {
  return index >= 0 && index < count_ ? first_[index] : std::u16string();
}

std::u16string CStringPairList::GetSecond(int32_t index) const {
  return index >= 0 && index < count_ ? second_[index] : std::u16string();
}

void CStringPairList::SetFirst(int32_t index, const std::u16string& text) {
  if (index >= 0 && index < count_)
    first_[index] = text;
  else if (index == count_)
    Add(text, u"");
}
