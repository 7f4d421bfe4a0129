// Repairs an index whose last update was interrupted, from the update
// record INDEX_X.IX that the update left behind.
//
// Update record (one text line): "Lexhound Index FInfo", then five numbers
// each after one blank: the reference file's length, the update number, the
// key-file version, the document count and the flags (bit 1: the index
// files were being rewritten and must not be read meanwhile).
//
// This fixer reads the record and answers whether the index may be read;
// the repair itself does not change the index yet.
#pragma once

#include <cstdint>

#include "OBJECTS/path_name.h"

class IndexFixer {
 public:
  static constexpr uint32_t kNotReadable = 1;

  IndexFixer() = default;
  IndexFixer(const IndexFixer&) = delete;
  IndexFixer& operator=(const IndexFixer&) = delete;

  // Reads the update record of the index folder: 0 when read, -1 when it
  // cannot be opened or does not begin with the signature.
  int open(const char* indexFolder);
  // True when the interrupted update let readers go on.
  bool isReadable() const { return (flags_ & kNotReadable) == 0; }
  // 0 when repaired, -1 when the index is damaged beyond repair.
  int fix(const char* indexFolder);

  int32_t refsLength() const { return refsLength_; }
  int32_t updates() const { return updates_; }
  int32_t keyFileVersion() const { return keyFileVersion_; }
  int32_t docCount() const { return docCount_; }
  uint32_t flags() const { return flags_; }

 private:
  PathName folder_;            // the index folder
  int32_t refsLength_ = -1;    // recorded length of the reference file
  int32_t updates_ = -1;       // recorded update number
  int32_t keyFileVersion_ = -1;
  int32_t docCount_ = -1;
  uint32_t flags_ = 0;
};
