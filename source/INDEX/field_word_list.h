// FieldWordList: the field-qualified keys of one base word of a source
// index, renumbered to a target index's fields. Each key's field number is
// translated by name: the source's name of the number ("UnknownField" when
// the source has none) is looked up in the target's field names and added
// there when missing. The keys are then handed out in the target's key
// order, i.e. by the bytes of the renumbered key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FieldNameTable;
class XString;

class FieldWordList {
 public:
  FieldWordList(FieldNameTable& source, FieldNameTable& target) : source_(source), target_(target) {}

  // Starts a new base word.
  void reset(const char* baseWord);
  // Adds a source key of the base word (word, byte 4, source field number)
  // with its list position.
  void add(const char* sourceKey, uint32_t position);
  // Orders what was added; next hands it out.
  void finish();
  // The next renumbered key and its position; false when none is left.
  bool next(XString& key, uint32_t& position);
  bool empty() const { return next_ >= entries_.size(); }
  const std::string& baseWord() const { return base_; }

 private:
  struct Entry {
    std::string key;  // base word, byte 4, target field number
    uint32_t position = 0;
  };
  FieldNameTable& source_;
  FieldNameTable& target_;
  std::string base_;
  std::vector<Entry> entries_;
  size_t next_ = 0;
};
