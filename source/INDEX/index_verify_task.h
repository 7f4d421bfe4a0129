// IndexVerifyTask: reads an index from end to end and reports the first
// thing that breaks what the indexer, merges and compression keep true:
// folder keys, document-name keys against their document records, word
// keys in order, and every word's reference chain (ids within the index,
// descending, positions in order). It runs as a long task that a status
// view can show and stop.
#pragma once

#include <cstdint>
#include <vector>

#include "INDEX/ix_info.h"
#include "INDEX/text_db.h"
#include "IO/reference_list.h"
#include "OBJECTS/task_control.h"
#include "OBJECTS/xstring.h"

class DocInfo;

class IndexVerifyTask : public TaskControl {
 public:
  IndexVerifyTask();
  ~IndexVerifyTask() override;

  // 0 when the index is sound ("$I Index is OK!" posted) or the user
  // stopped the task; -1 when it cannot be opened or is found corrupt.
  int32_t verify(const char* indexName, const char* indexFolder);

  // Three lines: the index, the item being checked and the percent done.
  void describe(StatusLine& line) override;

 private:
  int32_t checkFolders();
  int32_t checkDocuments();
  int32_t checkWords();
  int32_t checkChain(const char* word, uint32_t position);
  // Starts the description of a fault of the word.
  void describeWord(const char* word);
  // Counts one item; false when the user stopped the task.
  bool step(const char* item);
  // Logs and posts the fault with the description; -1.
  int32_t corrupt(const XString& description);
  static void dumpRecord(const DocInfo& doc, XString& out);

  TextDB index_;
  RefReader reader_;
  std::vector<int32_t> positions_;  // of the document being checked
  IxInfo info_;
  XString item_{520};          // the item being checked
  XString description_{4096};  // what is being checked, for a fault
  int32_t total_ = 0;
  int32_t done_ = 0;
};
