// IndexMerger: lxhsMergeIndexes' work. The documents and words of source
// indexes are added to a target index, which may first be made anew.
// Documents keep their order and get ids above the target's; one the target
// already holds under the same name is taken only when the source's copy is
// newer, and the target's copy is then cancelled. Each word's lists from
// the sources become one new list (higher ids first) that goes on into the
// target's list; field-qualified words get the target's field numbers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "API/lxh_job_records.h"
#include "INDEX/field_word_list.h"
#include "INDEX/id_conversion_table.h"
#include "INDEX/text_db.h"
#include "IO/reference_list.h"
#include "OBJECTS/bit_set.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"

class RefWriter;
struct ChainCopy;

// What the report callback's messages point to (112 bytes, size first).
#pragma pack(push, 1)
struct MergeStatus {
  int32_t structSize = sizeof(MergeStatus);
  int32_t reserved = 0;
  const char* documentName = nullptr;  // the document being merged
  int32_t docsDone = 0;
  int32_t docsInSources = 0;
  int32_t wordsInSources = 0;
  uint8_t unused[84] = {};
};
#pragma pack(pop)
static_assert(sizeof(MergeStatus) == 112);

class SourceIndex {
 public:
  SourceIndex() = default;
  SourceIndex(const SourceIndex&) = delete;
  SourceIndex& operator=(const SourceIndex&) = delete;

  // Opens the index for reading; 0, or -1 after the open error went to
  // errorHandler.
  int32_t open(const char* folder, FieldNameTable& targetFields, lxhErrorHandler* errorHandler);
  // 0 when skipped, else the id base + the table's new id.
  uint32_t newId(uint32_t oldId) const;
  // To the next word key with a list; false at the end.
  bool nextWord();
  // Appends this source's list of the current word to writer.
  int32_t copyRefs(RefWriter& writer, ChainCopy& copy, int32_t maxId);

  TextDB db;
  uint32_t idBase = 0;
  BitSet skipped;
  std::unique_ptr<IdConversionTable> table;
  XString word{520};      // the current word key (renumbered)
  uint32_t position = 0;  // its list position
  bool exhausted = false;

 private:
  // The next word key of the key file with a position; false at the end.
  bool readKey(XString& key, uint32_t& at);

  bool started_ = false;
  bool pending_ = false;  // a key read ahead waits
  XString pendingKey_{520};
  uint32_t pendingPosition_ = 0;
  std::unique_ptr<FieldWordList> fieldWords_;
  RefReader reader_;
  std::vector<int32_t> positions_;
};

class IndexMerger {
 public:
  // relativePaths: a target made anew stores relative paths.
  IndexMerger(MergeJob& job, bool relativePaths);
  ~IndexMerger();
  IndexMerger(const IndexMerger&) = delete;
  IndexMerger& operator=(const IndexMerger&) = delete;

  // Sets the job's result: 0 when the merge completed, else -1.
  int32_t run();

 private:
  int32_t open();
  int32_t mergeDocs(SourceIndex& source);
  int32_t mergeWords();
  int32_t cancelReplaced();
  // Asks the caller's callback; true when the merge is to stop.
  bool askCancel();

  MergeJob& job_;
  MergeStatus status_;
  std::vector<std::string> sourcePaths_;
  std::vector<std::unique_ptr<SourceIndex>> sources_;
  std::string targetPath_;
  TextDB target_;
  std::FILE* cancelOut_ = nullptr;
  PathName cancelPath_;
  bool opened_ = false;
  bool relativePaths_;
};
