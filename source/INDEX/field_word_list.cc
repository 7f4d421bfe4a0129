/*
 * Collects the keys of one base word, rewrites their field numbers through the two name tables and
 * hands them out sorted. The calls run reset, add per source key, finish, then next until it
 * returns false.
 */
#include "INDEX/field_word_list.h"

#include <algorithm>

#include "INDEX/field_name_table.h"
#include "IO/field_word.h"
#include "OBJECTS/xstring.h"

void FieldWordList::reset(const char* baseWord) {
  base_ = baseWord;
  entries_.clear();
  next_ = 0;
}

void FieldWordList::add(const char* sourceKey, uint32_t position) {
  const int32_t sourceField = lx::splitFieldNumber(sourceKey, nullptr);
  // Field ids start at 1, so 0, a negative result and a number above the count share one fallback
  // name.
  const bool known = sourceField >= 1 && sourceField <= source_.count();
  const char* name = known ? source_.getName(static_cast<uint32_t>(sourceField)) : "UnknownField";
  int32_t targetField = target_.getId(name);
  if (targetField < 0) targetField = target_.add(name);
  XString key(520);
  makeFieldWord(key, base_.c_str(), targetField);
  entries_.push_back(Entry{key.text(), position});
}

void FieldWordList::finish() {
  // Keys compare as unsigned bytes, as the key file orders them.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    // Plain char may be signed, and byte 0xE9 would then sort before 'a'.
    return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  next_ = 0;
}

bool FieldWordList::next(XString& key, uint32_t& position) {
  if (next_ >= entries_.size()) return false;
  key.assign(entries_[next_].key.c_str());
  position = entries_[next_].position;
  ++next_;
  return true;
}
