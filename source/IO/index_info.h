// The files of an index directory and the index header.
//
// Component files are "INDEX_<letter>.IX"; the key file of a shared update
// is "IXK<n>.IX"; work files have fixed names. IndexFileType gives each file
// one bit; masks combine them.
//
// INDEX_I.IX, little-endian, packed; 863 bytes, then the field-name table
// in its stored form (field_name_table.h). Writing never cuts the file:
// bytes behind the written end are left and ignored.
//
//     0   2  i16 Version (525 at creation; 400..599 accepted)
//     2   4  u32 Signature, 411
//     6   4  u32 DocCount        ids given so far (1..DocCount)
//    10   4  u32 DirCount        folder ids given so far
//    14   4  u32 ObsoleteCount   cancelled, not yet compressed away
//    18   4  u32 Fragmentation   reports show it less one
//    22  24  reserved, kept as read
//    46   4  u32 WordCount       word keys in the key file
//    50 512  DocRoot             written as held, emptied when read
//   562  40  Name, NUL-terminated
//   602   4  u32 Created         seconds since 1970, 0 = none
//   606   4  u32 Modified
//   610   4  u32 Compressed
//   614   1  reserved
//   615  31  CreatedBy
//   646  32  EngineTag           "Lexhound_5"
//   678   1  Archive
//   679   1  AccentInsensitive
//   680   1  CaseInsensitive
//   681   1  RelativePaths
//   682   1  FlagsValid          0 in headers older than the four flags
//   683   1  ExactNames          1: name and folder keys hold names as they
//                                 are; 0 (older indexes): lower-cased
//   684   9  reserved
//   693   4  u32 Updates         1 at creation, +1 at every write lock
//   697   4  u32 KeyFileVersion  0: INDEX_K.IX, n: IXK<n>.IX
//   701 161  reserved
//   862   1  SignatureOverridden, always 0
//   863 ...  field-name table
//
// INDEX_O.IX: a settings text titled "Lexhound Index Options" with the keys
// Name, RelativePaths, CaseSensitive and AccentSensitive ("Yes"/"No"); a
// DocRoot key is read when a user wrote one, never written.
#pragma once

#include <cstdint>

#include "INDEX/field_name_table.h"

enum IndexFileType : uint32_t {
  ixfKeyFile = 16,
  ixfRefs = 32,
  ixfInfo = 64,
  ixfDocFile = 128,
  ixfLock = 256,
  ixfUpdateRecord = 512,
  ixfDocIndex = 1024,
  ixfNoise = 2048,
  ixfFolderSpec = 4096,
  ixfFilters = 8192,
  ixfReservedT = 16384,
  ixfOptions = 32768,
  ixfAlphabet = 0x10000,
  ixfReservedP = 0x20000,
  ixfReservedM = 0x40000,
  ixfReservedF = 0x80000,
  ixfCancel = 0x100000,
  ixfMergeTemp = 0x200000,
  ixfToIndex = 0x400000,
  ixfFileList = 0x800000,
};

constexpr uint32_t ixfAllFiles = 47344;  // closing all, total size
constexpr uint32_t ixfFullOpen = 2288;   // key, refs, info, documents, noise
constexpr uint32_t ixfDocOnly = 192;     // info and documents

class IndexInfo {
 public:
  static constexpr int32_t kFixedSize = 863;
  static constexpr uint32_t kSignature = 411;
  static constexpr int16_t kVersion = 525;

  IndexInfo() = default;
  IndexInfo(const IndexInfo&) = delete;
  IndexInfo& operator=(const IndexInfo&) = delete;

  // A new index's header: version 525, signature 411, Updates 1, the tag,
  // exact name keys.
  void initNew(const char* name, const char* createdBy);
  int read(const char* path);   // 0 or -1
  int write(const char* path);  // 0 or -1 (one retry after 500 ms)
  bool isValid() const { return Signature == kSignature; }

  // The options file: 0 when it was readable (its keys then override);
  // -1 changes nothing.
  int readOptions(const char* path);
  int writeOptions(const char* path) const;

  int16_t Version = 0;
  uint32_t Signature = 0;
  uint32_t DocCount = 0;
  uint32_t DirCount = 0;
  uint32_t ObsoleteCount = 0;
  uint32_t Fragmentation = 0;
  uint8_t reserved1[24] = {};
  uint32_t WordCount = 0;
  char DocRoot[512] = {};
  char Name[40] = {};
  uint32_t Created = 0;
  uint32_t Modified = 0;
  uint32_t Compressed = 0;
  uint8_t reserved2 = 0;
  char CreatedBy[31] = {};
  char EngineTag[32] = {};
  uint8_t Archive = 0;
  uint8_t AccentInsensitive = 0;
  uint8_t CaseInsensitive = 0;
  uint8_t RelativePaths = 0;
  uint8_t FlagsValid = 0;
  uint8_t ExactNames = 0;
  uint8_t reserved3[9] = {};
  uint32_t Updates = 0;
  uint32_t KeyFileVersion = 0;
  uint8_t reserved4[161] = {};
  uint8_t SignatureOverridden = 0;
  FieldNameTable fields;  // the index's field names
};

namespace lx {

// The pause between lock attempts and header-write retries; tests install
// one that does not wait. Null restores the real sleep.
using IndexSleep = void (*)(int32_t milliseconds);
void setIndexSleep(IndexSleep sleep);
void indexSleep(int32_t milliseconds);

}  // namespace lx
