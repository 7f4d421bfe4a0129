// The update record INDEX_X.IX that an update leaves while it changes an
// index, and the repair of an index whose update was interrupted.
//
// Update record (one text line):
//   "Lexhound Index FInfo" then five numbers, each after one blank:
//   reference-file length, update number, key-file version, document count
//   (signed decimal) and the flags (unsigned), then a line feed.
// Flags: 1 the index files were being rewritten in place and must not be
// read meanwhile; 2 a temporary index in the folder's "TMP" sub-folder
// belongs to the update; 4 a compression was swapping its new component
// files in (index_file_swap.h): the files it had set aside are put back
// first.
//
// The repair relies on updates appending behind the recorded lengths: it
// cuts the reference and document files back, restores the header's
// counts, makes valid again the old versions that the update had begun to
// cancel (CNCL.TMP), and drops the record. A repair that finds the index
// damaged keeps the record, so that writers stay refused.
#pragma once

#include <cstdint>

#include "INDEX/index_repair.h"
#include "OBJECTS/path_name.h"

class TextDB;

class IndexUpdateRecord {
 public:
  static constexpr uint32_t kNotReadable = 1;
  static constexpr uint32_t kTempIndex = 2;
  static constexpr uint32_t kSwappingFiles = 4;

  IndexUpdateRecord() = default;
  // Records the open index's state and writes the file at once.
  IndexUpdateRecord(TextDB& db, uint32_t flags);
  // Deletes the file unless keep is still set.
  ~IndexUpdateRecord();
  IndexUpdateRecord(const IndexUpdateRecord&) = delete;
  IndexUpdateRecord& operator=(const IndexUpdateRecord&) = delete;

  // 0 when read; -1 when the file cannot be opened or lacks the signature.
  int read(const char* path);
  // Writes the record to path (created or truncated); 0 or -1.
  int write(const char* path) const;
  // The update ended without an immediate stop: the file goes with the object.
  void release() { keep = 0; }

  int32_t keep = 1;
  PathName path;
  int32_t refsLength = -1;
  int32_t updates = -1;
  int32_t keyFileVersion = -1;
  int32_t docCount = -1;
  uint32_t flags = 0;
};

// The repair that TextDB::lockIndex asks for (installed when this file is
// linked in).
class IndexFixer final : public IndexRepair {
 public:
  static constexpr uint32_t kNotReadable = IndexUpdateRecord::kNotReadable;

  IndexFixer() = default;
  IndexFixer(const IndexFixer&) = delete;
  IndexFixer& operator=(const IndexFixer&) = delete;

  // Reads the update record and the header of the index folder: 0 when the
  // record was read, -1 when not.
  int open(const char* indexFolder) override;
  // True when the interrupted update let readers go on.
  bool isReadable() const override { return (record_.flags & kNotReadable) == 0; }
  // 0 when repaired; -1 when the record cannot be read or the index is
  // damaged beyond repair (the record then stays). REQUIRES: the caller
  // holds the index's write lock.
  int fix(const char* indexFolder) override;

  int32_t refsLength() const { return record_.refsLength; }
  int32_t updates() const { return record_.updates; }
  int32_t keyFileVersion() const { return record_.keyFileVersion; }
  int32_t docCount() const { return record_.docCount; }
  uint32_t flags() const { return record_.flags; }
  bool isDamaged() const { return damaged_ != 0; }

 private:
  void fixRefs();
  void fixDocs();
  void fixIndexInfo();

  PathName folder_;           // the index folder
  PathName headerPath_;       // INDEX_I.IX
  PathName recordPath_;       // INDEX_X.IX
  IndexUpdateRecord record_;  // as read (keep set: never deleted by the object)
  int32_t damaged_ = 0;
};
