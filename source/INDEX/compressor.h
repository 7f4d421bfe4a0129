// Compression of an index, the last step of an index job whose compress
// flag is set: a fresh copy of the index is built in a temporary folder that
// holds only the live documents, numbered again from 1 without gaps, their
// name and folder keys, and one reference list per word; then its reference
// file, document file with its record index and key file, and the header
// with the new counts, replace the index's own, all or none
// (index_file_swap.h).
//
// The old index stays whole and readable until the new files are in place.
// A failure answers -1 with the reason and leaves the old index as it was;
// only when the old files could not all be put back does the update record
// INDEX_X.IX stay (flags 1, 4 and, for a temporary folder inside the index
// folder, 2), so that readers are refused and the next writer puts the
// set-aside files back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "INDEX/text_db.h"
#include "OBJECTS/bit_set.h"
#include "OBJECTS/path_name.h"

class CIndexJob;
class IdConversionTable;

// The compress step of an index job over the job's index. 0 or -1.
int compressIndex(CIndexJob& job);

class Compressor {
 public:
  // The memory budget below which the step refuses to run.
  static constexpr int32_t kMinMemory = 40000;
  // Key-file split point while keys are added in ascending order.
  static constexpr int32_t kAscendingSplit = 90;
  static constexpr int32_t kNormalSplit = 50;

  // Opens the index and prepares the temporary one and the id table; a
  // failure or refusal sets the job's cancel flag to 1 and leaves the
  // compressor not ready.
  Compressor(const char* indexName, const char* indexPath, CIndexJob& job);
  ~Compressor();
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  bool ready() const { return ready_; }
  bool hasTable() const { return table_ != nullptr; }
  // Copies and replaces; 0 or -1.
  int run();

  int32_t liveCount() const { return liveCount_; }
  int32_t wordsCopied() const { return wordsCopied_; }

 private:
  int setup(const char* indexPath);
  // Stops the setup: cancel flag 1 when the job had none yet.
  int refuse();
  bool stopped() const;
  int copyDocuments();
  int copyNames();
  int copyReferences();
  int replaceFiles();
  // Deletes the temporary index (and its TMP folder when it is the index's).
  void deleteTempIndex();
  // Publishes the progress of phase 1 (documents), 2 (names) or 3 (words).
  void progress(int32_t phase, int32_t done, int32_t total);
  // 1 when the disk ran full (the job is then stopped).
  int diskFull();

  CIndexJob& job_;
  int32_t maxCites_ = 0;  // most positions of one document in one word
  int32_t wordsCopied_ = 0;
  PathName tempFolder_;  // where the new index is built
  PathName indexFolder_;
  int32_t liveCount_ = 0;
  int32_t oldCount_ = 0;  // documents of the old index
  TextDB old_;            // the index, header open for writing
  TextDB new_;            // the temporary index
  std::unique_ptr<IdConversionTable> table_;
  BitSet dropped_;  // ids not kept
  bool ready_ = false;
  bool tempIsIndexTmp_ = false;  // the temporary folder is the index's TMP
  bool tempMade_ = false;        // the temporary index exists
};
