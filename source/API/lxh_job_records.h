// The job records that callers hand to the C exports, and the records they
// point to. Every record is packed; pointers and callbacks are native, so a
// record that holds pointers is larger than its 32-bit form by 4 bytes per
// pointer, and `structSize` is its sizeof. Each record beginning with
// `structSize` is zeroed by its constructor, which stores that size.
//
// Job header, shared by every job record (index, search, conversion):
//   structSize       i32   bytes of the caller's record
//   pReportCallBack  fn    (data, ReportMessage*) -> answer, or null
//   pReportData      ptr   caller's data, the callback's first argument
//   abortState       i32   0; -1 or -2 once stopped through the callback
//   errorHandler     ptr   lxhErrorHandler collecting the job's messages
//   timeoutSeconds   i32   time limit of search and conversion jobs, 0 none
//
// ReportMessage: four value words (pointer-wide, since they carry records
// and texts), the answer word and the message code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "API/file_date.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_file_spec.h"

#pragma pack(push, 1)

struct ReportMessage {
  intptr_t word1;   // first value of the message
  intptr_t word2;
  intptr_t word3;
  intptr_t word4;   // index jobs and merges: their progress or status record
  int32_t answer;   // a receiver may store an answer; the return value counts
  int32_t code;     // message code (1001 abort poll, 2004 found document ...)

  ReportMessage() : word1(0), word2(0), word3(0), word4(0), answer(0), code(0) {}
  explicit ReportMessage(int32_t messageCode) : ReportMessage() { code = messageCode; }
};

using lxhReportCallback = int32_t (*)(void* data, ReportMessage* message);

// Abort answers of a report callback to message 1001.
constexpr int32_t kAbortGoOn = 0;
constexpr int32_t kAbortKeep = -1;  // stop, keep what is done
constexpr int32_t kAbortNow = -2;   // stop at once

// The header's fields, spelled out in each job record so that the records
// stay standard-layout.
#define LXH_JOB_HEADER_FIELDS           \
  int32_t structSize;                   \
  lxhReportCallback pReportCallBack;    \
  void* pReportData;                    \
  int32_t abortState;                   \
  lxhErrorHandler* errorHandler;        \
  int32_t timeoutSeconds;

struct lxhJobHeader {
  LXH_JOB_HEADER_FIELDS
};

// lxhIndexJob: header (timeoutSeconds unused), 12 reserved bytes, then the job.
struct DataSourceRecord;
struct lxhIndexJob {
  LXH_JOB_HEADER_FIELDS
  static constexpr uint32_t lxhAlwaysAdd = 1;  // flags: add unchanged documents too

  uint8_t reserved1[12];
  char indexName[40];
  char indexPath[512];
  int16_t allowConcurrentAccess;
  int16_t create;
  int16_t add;
  int16_t compress;
  int16_t removeListed;
  int16_t removeDeleted;
  int16_t caseSensitive;     // create flags
  int16_t accentSensitive;
  int16_t relativePaths;
  int16_t addToLibrary;
  lxhFileSpec toAdd;
  char toRemoveListName[512];
  const char* tempFileDir;         // folder for work files, or null
  int32_t mergeFileSize;           // below 1: 10,485,760
  DataSourceRecord* dataSource;    // documents to index instead of files, or null
  const char* storedFields;        // string set of stored field names, or null
  uint32_t flags;                  // lxhAlwaysAdd
  uint8_t reserved2[36];

  lxhIndexJob();
};

// One found document in a caller's table (no pointers: 795 bytes).
struct RetrievedFile {
  static constexpr int kMaxHits = 126;

  FileDate modified;
  int32_t size;
  int32_t wordCount;
  int32_t hitCount;
  int32_t score;
  int32_t hitsListed;        // at most kMaxHits
  int32_t hits[kMaxHits];    // word numbers
  int32_t docId;
  int32_t indexNumber;       // position of its index in the searched list
  char fileName[256];

  RetrievedFile();
};

// A caller's table of found documents: item i in sort order is
// fileTable[sortOrder[i]]. The caller owns both arrays.
struct lxhRetrievedFileTable {
  RetrievedFile* fileTable;  // maxCount items
  int32_t* sortOrder;        // maxCount item numbers
  int32_t maxCount;
  int32_t count;

  lxhRetrievedFileTable() : fileTable(nullptr), sortOrder(nullptr), maxCount(0), count(0) {}

  // Item i in sort order; null outside 0..count-1 or for a bad item number.
  RetrievedFile* item(int32_t i) const;
};

// The engine-side table: allocates both arrays for max items (each item
// starting with a cleared date) and frees them.
struct RetrievedFileTableOwner : lxhRetrievedFileTable {
  explicit RetrievedFileTableOwner(int32_t max);
  ~RetrievedFileTableOwner();
  RetrievedFileTableOwner(const RetrievedFileTableOwner&) = delete;
  RetrievedFileTableOwner& operator=(const RetrievedFileTableOwner&) = delete;
};

class CSearchResults;
struct lxhSearchJob {
  LXH_JOB_HEADER_FIELDS
  // searchFlags
  static constexpr int16_t lxhSearchFuzzy = 1;
  static constexpr int16_t lxhSearchPhonic = 2;
  static constexpr int16_t lxhSearchStemming = 4;
  static constexpr int16_t lxhSearchNaturalLanguage = 8;
  static constexpr int16_t lxhSearchHitWords = 0x100;
  static constexpr int16_t lxhSearchNoDocInfo = 0x200;
  static constexpr int16_t lxhSearchHitDetails = 0x400;
  static constexpr int16_t lxhSearchDelayDocInfo = 0x1000;
  static constexpr int16_t lxhSearchSynonyms = 16;
  static constexpr int16_t lxhSearchUserSynonyms = 32;
  static constexpr int16_t lxhSearchWordNetSynonyms = 64;
  static constexpr int16_t lxhSearchWordNetRelated = 128;
  // output.listingFlags: results in memory
  static constexpr int32_t kResultsInMemory = 0x1000;

  using SortTypeFn = int16_t (*)(void* data);

  uint8_t reserved1[12];
  char request[256];
  char fileConditions[256];
  int16_t sortType;
  SortTypeFn getSortType;            // asked when sortType is 0, or null
  struct {
    int16_t searchFiles;
    int16_t searchIndexes;
  } action;
  lxhFileSpec filesToSearch;
  const char* indexesToSearch;       // string set of index folders
  struct {
    char resultsName[512];           // in: results file; out: the name used
    char listingName[512];
    int32_t listingFlags;
  } output;
  int32_t fileCount;                 // out
  int32_t hitCount;                  // out
  int32_t reserved2;
  const char* request2;              // up to 8192 characters, replaces request
  CSearchResults* resultsHandle;     // result set to fill, or null
  uint8_t reserved3[12];
  lxhRetrievedFileTable* resultsBuffer;
  int16_t maxFilesToRetrieve;
  int16_t reserved4;
  int16_t searchFlags;
  int16_t fuzziness;                 // 0 to 10
  void* searchHandle;                // from lxhsCreateSearcher, or null

  lxhSearchJob();
};

// Where and how a converter writes (a memory buffer wins over a file, a file
// over a callback).
struct OutputSpec {
  using OutputFn = int32_t (*)(void* data, const char* bytes, int32_t count);

  int32_t structSize;
  const char* outputFile;
  char* outputBuffer;
  int32_t outputBufferLen;
  OutputFn pOutputFn;
  void* pOutputData;
  int32_t outputFormat;      // 202 plain text, 212 RTF, 226 HTML
  const char* beforeHit;
  const char* afterHit;
  const char* header;
  const char* footer;
  const char* headText;      // written inside the HTML head
  const char* baseAddress;   // written as the HTML base
  uint8_t reserved[80];

  OutputSpec();
};

struct lxhInputSource;
struct lxhFileConvertJob {
  LXH_JOB_HEADER_FIELDS
  static constexpr int32_t kInputIsHtml = 1;
  static constexpr int32_t kHtmlWordNumbers = 0x1000;

  uint8_t reserved1[12];
  OutputSpec* output;
  const char* inputFile;          // or null
  lxhInputSource* inputSource;    // used when set
  int32_t hitCount;
  const int32_t* hits;            // hitCount word numbers
  int32_t flags;
  const char* alphabetLocation;
  uint8_t reserved2[40];

  lxhFileConvertJob();
};

// The older conversion record, turned into lxhFileConvertJob + OutputSpec.
struct lxhOldFileConvertJob {
  int32_t structSize;
  const char* inputFile;
  const char* outputFile;
  char* outputBuffer;
  int32_t outputBufferLen;
  int32_t hitCount;
  const int32_t* hits;
  int32_t outputFormat;
  OutputSpec::OutputFn pOutputFn;
  void* pOutputData;
  const char* beforeHit;
  const char* afterHit;
  const char* header;
  const char* footer;
  lxhInputSource* inputSource;
  int32_t flags;
  const char* headText;
  const char* baseAddress;
  lxhErrorHandler* errorHandler;
  const char* alphabetLocation;
  uint8_t reserved[40];

  lxhOldFileConvertJob();
  // Fills a current-form job and its output settings from this record.
  void convert(lxhFileConvertJob& job, OutputSpec& output) const;
};

// MergeJob: the job header (abortState is the cancel word: 0, set to 1
// when the caller cancels; timeoutSeconds unused), then the indexes to merge
// as a string set of paths, the target's position in that set (from 0), two
// flags, and the job result (-1 until the merge completes, then 0).
struct MergeJob {
  LXH_JOB_HEADER_FIELDS
  const char* indexesToMerge;
  int32_t iTargetIndex;
  int16_t fAllowConcurrentAccess;
  int16_t fClearTarget;  // recreate the target empty first
  int32_t result;
  uint8_t reserved[72];

  MergeJob();
};

// One hit of a MapHitsJob: the word number (from 1) goes in; its byte
// offset in the file and the form feeds (page) and line feeds (paragraph)
// before it come out.
struct MapHitsEntry {
  int32_t wordNumber;
  int32_t byteOffset;
  int32_t page;
  int32_t paragraph;
};

struct lxhSearchNotificationItem;
// MapHitsJob: the job header, 12 reserved bytes, the document's name and
// its table of hit entries.
struct MapHitsJob {
  LXH_JOB_HEADER_FIELDS
  uint8_t reserved1[12];
  const char* filename;
  MapHitsEntry* table;
  int32_t nTableEntries;

  MapHitsJob();
  // One entry per hit of a found document, with the item's word numbers;
  // the name is the item's file name, which must outlive the job.
  explicit MapHitsJob(const lxhSearchNotificationItem& item);
  // Frees the table with delete[]: a C++ caller that sets a table of its
  // own takes it back (table = nullptr) before the record goes.
  ~MapHitsJob();
  MapHitsJob(const MapHitsJob&) = delete;
  MapHitsJob& operator=(const MapHitsJob&) = delete;
};

// IndexProgressInfo: the progress record an index job hands with each of its
// messages. Text fields point into strings the job owns and are valid during
// the callback only. 236 bytes in its 32-bit form (seven pointers).
struct IndexProgressInfo {
  int32_t code;              // message code being sent
  int32_t step;              // IndexingStep
  const char* indexName;
  const char* indexPath;
  const char* indexRoot;     // root folder of the index path
  int32_t percentDone;       // of the whole job
  int32_t bytesToIndex;      // capped at 0x7FE00000
  int32_t filesToIndex;
  int32_t filesFound;
  int32_t filesChecked;
  int32_t reserved40;
  int32_t bytesIndexed;
  int32_t filesRead;
  int32_t docsIndexed;
  const char* fileName;
  const char* fileLocation;
  const char* fileType;
  const char* additionalInfo;
  int32_t fileSize;
  int32_t fileBytesDone;
  int32_t fileWordCount;
  uint16_t filePercentDone;
  uint16_t fileTypeId;
  uint8_t reserved88[20];
  int32_t bytesIndexedAtStore;  // bytesIndexed when the last word store ended
  int32_t mergePercentDone;
  int32_t docsInIndex;
  int32_t wordsInIndex;
  int32_t elapsedSeconds;
  int32_t diskAvailBytes;
  int32_t binaryFiles;
  int32_t inaccessibleFiles;
  int32_t compressPercentDone;
  int32_t encryptedFiles;
  int32_t diskAvailKB;
  int32_t docsRemoved;
  int32_t KBToIndex;
  int32_t KBIndexed;
  int32_t KBIndexedAtStore;
  uint8_t reserved168[68];
};

// Steps of an index job (the step field).
enum IndexingStep : int32_t {
  ixStepNone = 0,
  ixStepBegin = 1,
  ixStepCreatingIndex = 2,
  ixStepCheckingFiles = 3,
  ixStepReadingFiles = 4,
  ixStepStoringWords = 5,
  ixStepMerging = 6,
  ixStepCompressing = 7,
  ixStepDone = 8,
};

#pragma pack(pop)

static_assert(sizeof(ReportMessage) == 24 + 4 * 4, "ReportMessage: four pointer-wide words");
static_assert(sizeof(lxhJobHeader) == 24 + 3 * 4, "job header: three pointers");
static_assert(sizeof(lxhIndexJob) == 2744 + 10 * 4, "lxhIndexJob: 2744 with ten 8-byte pointers");
static_assert(sizeof(IndexProgressInfo) == 236 + 7 * 4, "IndexProgressInfo: 236 with seven pointers");
static_assert(offsetof(IndexProgressInfo, KBIndexedAtStore) == 164 + 7 * 4, "last progress field");
static_assert(sizeof(RetrievedFile) == 795, "RetrievedFile is a 795-byte record");
static_assert(sizeof(lxhRetrievedFileTable) == 16 + 2 * 4, "lxhRetrievedFileTable: two pointers");
static_assert(sizeof(lxhSearchJob) == 3206 + 13 * 4, "lxhSearchJob: 3206 with thirteen 8-byte pointers");
static_assert(sizeof(OutputSpec) == 132 + 10 * 4, "OutputSpec: 132 with ten 8-byte pointers");
static_assert(sizeof(lxhFileConvertJob) == 104 + 8 * 4, "lxhFileConvertJob: 104 with eight 8-byte pointers");
static_assert(sizeof(MergeJob) == 112 + 4 * 4, "MergeJob: 112 with four 8-byte pointers");
static_assert(sizeof(MapHitsJob) == 48 + 5 * 4, "MapHitsJob: 48 with five 8-byte pointers");
static_assert(offsetof(MapHitsJob, filename) == 36 + 3 * 4, "MapHitsJob: name after the reserved bytes");
static_assert(sizeof(lxhOldFileConvertJob) == 120 + 15 * 4,
              "lxhOldFileConvertJob: 120 with fifteen 8-byte pointers");
