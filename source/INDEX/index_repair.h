// The repair of an index whose update was interrupted, as the index store
// asks for it when it locks an index that holds an update record. The
// indexer provides it (IndexFixer) and installs its maker when it is linked
// in; without one such an index is refused.
#pragma once

#include <memory>

class IndexRepair {
 public:
  virtual ~IndexRepair() = default;

  // Reads the update record and the header of the index folder: 0 when the
  // record was read, -1 when not (the index is then used as it is).
  virtual int open(const char* indexFolder) = 0;
  // True when the interrupted update let readers go on.
  virtual bool isReadable() const = 0;
  // 0 when repaired; -1 when the index stays damaged. REQUIRES: the caller
  // holds the index's write lock.
  virtual int fix(const char* indexFolder) = 0;
};

using IndexRepairMaker = std::unique_ptr<IndexRepair> (*)();

// The maker TextDB::lockIndex asks for a repair; null: none installed.
void setIndexRepairMaker(IndexRepairMaker maker);
IndexRepairMaker indexRepairMaker();
