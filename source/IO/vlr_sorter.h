// Orders the records of an open record file by up to ten of its fields and
// hands back the byte positions of the records in that order. Each record
// gets one sort text, built from its key fields and kept in pool memory; the
// item heap orders record numbers by those texts, the greatest first.
#pragma once

#include <cstdint>
#include <memory>

#include "OBJECTS/heap.h"
#include "OBJECTS/mem_block.h"

class vlrFile;

class vlrSorter {
 public:
  static constexpr int32_t kMaxKeys = 10;

  explicit vlrSorter(vlrFile* file);
  ~vlrSorter();
  vlrSorter(const vlrSorter&) = delete;
  vlrSorter& operator=(const vlrSorter&) = delete;

  // Adds the named field as the next key: without `ascending` from the
  // greatest value down, with it from the least up. A name that is not a
  // field, or an eleventh key, adds nothing.
  void addKey(const char* fieldName, bool ascending);
  // 0 with the result filled, -1 on failure (more than 32762 records among
  // the causes).
  int32_t sort();

  const uint32_t* results() const { return results_.get(); }
  int32_t resultCount() const { return resultCount_; }
  int32_t keyCount() const { return keyCount_; }

 private:
  struct Key {
    int16_t field = 0;      // field number
    char type = 0;          // the field's type letter
    int32_t ascending = 0;  // order from the least up
  };

  void release();
  // The sort text of the current record into text (512 bytes).
  void buildText(char* text) const;
  static int32_t compare(void* context, int32_t a, int32_t b);

  int32_t error_ = 0;                      // a record could not be added
  std::unique_ptr<uint32_t[]> results_;    // positions in sorted order
  int32_t resultCount_ = 0;                // positions in results_
  int32_t good_ = 0;                       // the arrays could be made
  std::unique_ptr<IntHeap> heap_;          // item numbers by text
  std::unique_ptr<uint32_t[]> positions_;  // per item: record position
  std::unique_ptr<const char*[]> texts_;   // per item: sort text in pool_
  int32_t itemCount_ = 0;                  // items added
  int32_t capacity_ = 0;                   // items the arrays hold
  LinkedMemPool pool_;                     // the sort texts
  vlrFile* file_;                          // the file sorted
  Key keys_[kMaxKeys];                     // the sort keys
  int32_t keyCount_ = 0;                   // keys added
};
