// The job records that callers hand to the C exports, and the records they
// point to. Every record is packed; pointers and callbacks are native, so a
// record that holds pointers is larger than its 32-bit form by 4 bytes per
// pointer, and `structSize` is its sizeof. Each record beginning with
// `structSize` is zeroed by its C++ constructor, which stores that size; a
// C caller clears the record and sets the size itself.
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

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "file_date.h"
#include "lxh_error_handler.h"
#include "lxh_file_spec.h"
#include "lxh_report_codes.h"
#include "lxh_search_notification_item.h"

#ifdef __cplusplus
#include <new>
#endif

struct DataSourceRecord;
struct lxhInputSource;

// Abort answers of a report callback to message 1001.
enum {
  kAbortGoOn = 0,
  kAbortKeep = -1,  // stop, keep what is done
  kAbortNow = -2,   // stop at once
};

// lxhIndexJob.flags
enum lxhIndexJobFlags {
  lxhAlwaysAdd = 1,  // add unchanged documents too
};

// lxhSearchJob.searchFlags
enum lxhSearchFlags {
  lxhSearchFuzzy = 1,
  lxhSearchPhonic = 2,
  lxhSearchStemming = 4,
  lxhSearchNaturalLanguage = 8,
  lxhSearchSynonyms = 16,
  lxhSearchUserSynonyms = 32,
  lxhSearchWordNetSynonyms = 64,
  lxhSearchWordNetRelated = 128,
  lxhSearchHitWords = 0x100,
  lxhSearchNoDocInfo = 0x200,
  lxhSearchHitDetails = 0x400,
  lxhSearchDelayDocInfo = 0x1000,
};

enum {
  lxhResultsInMemory = 0x1000,  // lxhSearchJob.output.listingFlags: fill resultsHandle or resultsBuffer
  lxhMaxRetrievedHits = 126,    // hit positions a RetrievedFile lists
};

// lxhFileConvertJob.flags
enum {
  lxhConvertInputIsHtml = 1,
  lxhConvertHtmlWordNumbers = 0x1000,
};

typedef struct ReportMessage ReportMessage;
typedef struct lxhJobHeader lxhJobHeader;
typedef struct lxhIndexJob lxhIndexJob;
typedef struct RetrievedFile RetrievedFile;
typedef struct lxhRetrievedFileTable lxhRetrievedFileTable;
typedef struct lxhSearchJob lxhSearchJob;
typedef struct OutputSpec OutputSpec;
typedef struct lxhFileConvertJob lxhFileConvertJob;
typedef struct lxhOldFileConvertJob lxhOldFileConvertJob;
typedef struct MergeJob MergeJob;
typedef struct MapHitsEntry MapHitsEntry;
typedef struct MapHitsJob MapHitsJob;
typedef struct ReportJob ReportJob;
typedef struct IndexProgressInfo IndexProgressInfo;

typedef int32_t (*lxhReportCallback)(void* data, ReportMessage* message);
typedef int16_t (*lxhSortTypeFn)(void* data);
typedef int32_t (*lxhOutputFn)(void* data, const char* bytes, int32_t count);

#pragma pack(push, 1)

struct ReportMessage {
  intptr_t word1;  // first value of the message
  intptr_t word2;
  intptr_t word3;
  intptr_t word4;  // index jobs and merges: their progress or status record
  int32_t answer;  // a receiver may store an answer; the return value counts
  int32_t code;    // message code (1001 abort poll, 2004 found document ...)

#ifdef __cplusplus
  ReportMessage() : word1(0), word2(0), word3(0), word4(0), answer(0), code(0) {}
  explicit ReportMessage(int32_t messageCode) : ReportMessage() { code = messageCode; }
#endif
};

// The header's fields, spelled out in each job record so that the records
// stay standard-layout.
#define LXH_JOB_HEADER_FIELDS        \
  int32_t structSize;                \
  lxhReportCallback pReportCallBack; \
  void* pReportData;                 \
  int32_t abortState;                \
  lxhErrorHandler* errorHandler;     \
  int32_t timeoutSeconds;

#ifdef __cplusplus
// Zeroes a record and stores its size.
#define LXH_ZEROED_WITH_SIZE                          \
  memset(static_cast<void*>(this), 0, sizeof(*this)); \
  structSize = sizeof(*this)
#endif

struct lxhJobHeader {
  LXH_JOB_HEADER_FIELDS
};

// lxhIndexJob: header (timeoutSeconds unused), 12 reserved bytes, then the job.
struct lxhIndexJob {
  LXH_JOB_HEADER_FIELDS
  uint8_t reserved1[12];
  char indexName[40];
  char indexPath[512];
  int16_t allowConcurrentAccess;
  int16_t create;
  int16_t add;
  int16_t compress;
  int16_t removeListed;
  int16_t removeDeleted;
  int16_t caseSensitive;  // create flags
  int16_t accentSensitive;
  int16_t relativePaths;
  int16_t addToLibrary;
  lxhFileSpec toAdd;
  char toRemoveListName[512];
  const char* tempFileDir;              // folder for work files, or null
  int32_t mergeFileSize;                // below 1: 10,485,760
  struct DataSourceRecord* dataSource;  // documents to index instead of files, or null
  const char* storedFields;             // string set of stored field names, or null
  uint32_t flags;                       // lxhAlwaysAdd
  uint8_t reserved2[36];

#ifdef __cplusplus
  using enum lxhIndexJobFlags;

  lxhIndexJob() { LXH_ZEROED_WITH_SIZE; }
#endif
};

// One found document in a caller's table (no pointers: 795 bytes).
struct RetrievedFile {
  FileDate modified;
  int32_t size;
  int32_t wordCount;
  int32_t hitCount;
  int32_t score;
  int32_t hitsListed;                 // at most lxhMaxRetrievedHits
  int32_t hits[lxhMaxRetrievedHits];  // word numbers
  int32_t docId;
  int32_t indexNumber;  // position of its index in the searched list
  char fileName[256];

#ifdef __cplusplus
  static constexpr int kMaxHits = lxhMaxRetrievedHits;

  RetrievedFile() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
#endif
};

// A caller's table of found documents: item i in sort order is
// fileTable[sortOrder[i]]. The caller owns both arrays.
struct lxhRetrievedFileTable {
  RetrievedFile* fileTable;  // maxCount items
  int32_t* sortOrder;        // maxCount item numbers
  int32_t maxCount;
  int32_t count;

#ifdef __cplusplus
  lxhRetrievedFileTable() : fileTable(nullptr), sortOrder(nullptr), maxCount(0), count(0) {}

  // Item i in sort order; null outside 0..count-1 or for a bad item number.
  RetrievedFile* item(int32_t i) const {
    if (i < 0 || i >= count || !fileTable || !sortOrder) return nullptr;
    const int32_t n = sortOrder[i];
    if (n < 0 || n >= maxCount) return nullptr;
    return fileTable + n;
  }
#endif
};

struct lxhSearchJob {
  LXH_JOB_HEADER_FIELDS
  uint8_t reserved1[12];
  char request[256];
  char fileConditions[256];
  int16_t sortType;
  lxhSortTypeFn getSortType;  // asked when sortType is 0, or null
  struct {
    int16_t searchFiles;
    int16_t searchIndexes;
  } action;
  lxhFileSpec filesToSearch;
  const char* indexesToSearch;  // string set of index folders
  struct {
    char resultsName[512];  // in: results file; out: the name used
    char listingName[512];
    int32_t listingFlags;  // lxhResultsInMemory
  } output;
  int32_t fileCount;  // out
  int32_t hitCount;   // out
  int32_t reserved2;
  const char* request2;  // up to 8192 characters, replaces request
  void* resultsHandle;   // result set to fill (lxhSR_Alloc), or null
  uint8_t reserved3[12];
  lxhRetrievedFileTable* resultsBuffer;
  int16_t maxFilesToRetrieve;
  int16_t reserved4;
  int16_t searchFlags;  // lxhSearchFlags
  int16_t fuzziness;    // 0 to 10
  void* searchHandle;   // from lxhsCreateSearcher, or null

#ifdef __cplusplus
  using enum lxhSearchFlags;
  static constexpr int32_t kResultsInMemory = lxhResultsInMemory;

  lxhSearchJob() { LXH_ZEROED_WITH_SIZE; }
#endif
};

// Where and how a converter writes (a memory buffer wins over a file, a file
// over a callback).
struct OutputSpec {
  int32_t structSize;
  const char* outputFile;
  char* outputBuffer;
  int32_t outputBufferLen;
  lxhOutputFn pOutputFn;
  void* pOutputData;
  int32_t outputFormat;  // 202 plain text, 212 RTF, 226 HTML
  const char* beforeHit;
  const char* afterHit;
  const char* header;
  const char* footer;
  const char* headText;     // written inside the HTML head
  const char* baseAddress;  // written as the HTML base
  uint8_t reserved[80];

#ifdef __cplusplus
  OutputSpec() { LXH_ZEROED_WITH_SIZE; }
#endif
};

struct lxhFileConvertJob {
  LXH_JOB_HEADER_FIELDS
  uint8_t reserved1[12];
  OutputSpec* output;
  const char* inputFile;               // or null
  struct lxhInputSource* inputSource;  // used when set
  int32_t hitCount;
  const int32_t* hits;  // hitCount word numbers
  int32_t flags;        // lxhConvert*
  const char* alphabetLocation;
  uint8_t reserved2[40];

#ifdef __cplusplus
  static constexpr int32_t kInputIsHtml = lxhConvertInputIsHtml;
  static constexpr int32_t kHtmlWordNumbers = lxhConvertHtmlWordNumbers;

  lxhFileConvertJob() { LXH_ZEROED_WITH_SIZE; }
#endif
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
  lxhOutputFn pOutputFn;
  void* pOutputData;
  const char* beforeHit;
  const char* afterHit;
  const char* header;
  const char* footer;
  struct lxhInputSource* inputSource;
  int32_t flags;
  const char* headText;
  const char* baseAddress;
  lxhErrorHandler* errorHandler;
  const char* alphabetLocation;
  uint8_t reserved[40];

#ifdef __cplusplus
  lxhOldFileConvertJob() { LXH_ZEROED_WITH_SIZE; }
  // Fills a current-form job and its output settings from this record.
  void convert(lxhFileConvertJob& job, OutputSpec& out) const {
    out.outputFile = outputFile;
    out.outputBuffer = outputBuffer;
    out.outputBufferLen = outputBufferLen;
    out.pOutputFn = pOutputFn;
    out.pOutputData = pOutputData;
    out.outputFormat = outputFormat;
    out.beforeHit = beforeHit;
    out.afterHit = afterHit;
    out.header = header;
    out.footer = footer;
    out.headText = headText;
    out.baseAddress = baseAddress;
    job.errorHandler = errorHandler;
    job.output = &out;
    job.inputFile = inputFile;
    job.inputSource = inputSource;
    job.hitCount = hitCount;
    job.hits = hits;
    job.flags = flags;
    job.alphabetLocation = alphabetLocation;
  }
#endif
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

#ifdef __cplusplus
  MergeJob() { LXH_ZEROED_WITH_SIZE; }
#endif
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

// MapHitsJob: the job header, 12 reserved bytes, the document's name and
// its table of hit entries.
struct MapHitsJob {
  LXH_JOB_HEADER_FIELDS
  uint8_t reserved1[12];
  const char* filename;
  MapHitsEntry* table;
  int32_t nTableEntries;

#ifdef __cplusplus
  MapHitsJob() { LXH_ZEROED_WITH_SIZE; }
  // One entry per hit of a found document, with the item's word numbers;
  // the name is the item's file name, which must outlive the job.
  explicit MapHitsJob(const lxhSearchNotificationItem& item) : MapHitsJob() {
    filename = item.fileName;
    if (item.hitCount <= 0 || !item.hits) return;
    table = new (std::nothrow) MapHitsEntry[item.hitCount]();
    if (!table) return;
    nTableEntries = item.hitCount;
    for (int32_t i = 0; i < item.hitCount; ++i) table[i].wordNumber = item.hits[i];
  }
  // Frees the table with delete[]: a C++ caller that sets a table of its
  // own takes it back (table = nullptr) before the record goes.
  ~MapHitsJob() { delete[] table; }
  MapHitsJob(const MapHitsJob&) = delete;
  MapHitsJob& operator=(const MapHitsJob&) = delete;
#endif
};

// ReportJob: the request of lxhSR_MakeReport. The job header (only its
// error handler is used), 16 unused bytes, the output, the flags, the words
// or paragraphs of context, the texts written before each document and
// before a passage that does not follow on (markers below; null or blank
// for none), the items to report and their count, 80 reserved bytes.
//   file header:    %%Hits%% %%Size%% %%Date%% %%Filename%% %%Location%% %%Title%%
//   context header: %%Page%% %%Paragraph%% %%Word%%
enum {
  lxhReportByParagraphs = 1,  // context by paragraphs, else by words
  lxhReportAllItems = 4,      // every item of the result set, not itemList
};

struct ReportJob {
  LXH_JOB_HEADER_FIELDS
  uint8_t reserved1[16];
  OutputSpec* output;
  int32_t flags;  // lxhReport*
  int32_t amountOfContext;
  const char* fileHeader;
  const char* contextHeader;
  const int32_t* itemList;  // positions in the result set's order
  int32_t itemCount;
  uint8_t reserved2[80];

#ifdef __cplusplus
  static constexpr int32_t kByParagraphs = lxhReportByParagraphs;
  static constexpr int32_t kAllItems = lxhReportAllItems;

  ReportJob() { LXH_ZEROED_WITH_SIZE; }
#endif
};

// IndexProgressInfo: the progress record an index job hands with each of its
// messages. Text fields point into strings the job owns and are valid during
// the callback only. 236 bytes in its 32-bit form (seven pointers).
struct IndexProgressInfo {
  int32_t code;  // message code being sent
  int32_t step;  // IndexingStep
  const char* indexName;
  const char* indexPath;
  const char* indexRoot;  // root folder of the index path
  int32_t percentDone;    // of the whole job
  int32_t bytesToIndex;   // capped at 0x7FE00000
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
enum IndexingStep {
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
typedef enum IndexingStep IndexingStep;

#pragma pack(pop)

#ifdef __cplusplus
#undef LXH_ZEROED_WITH_SIZE

// A table that owns its arrays: allocates both for max items (each item
// starting with a cleared date) and frees them.
struct RetrievedFileTableOwner : lxhRetrievedFileTable {
  explicit RetrievedFileTableOwner(int32_t max) {
    if (max < 1) return;
    fileTable = new (std::nothrow) RetrievedFile[max];
    sortOrder = new (std::nothrow) int32_t[max]();
    if (fileTable && sortOrder) {
      maxCount = max;
    } else {
      delete[] fileTable;
      delete[] sortOrder;
      fileTable = nullptr;
      sortOrder = nullptr;
    }
  }
  ~RetrievedFileTableOwner() {
    delete[] fileTable;
    delete[] sortOrder;
  }
  RetrievedFileTableOwner(const RetrievedFileTableOwner&) = delete;
  RetrievedFileTableOwner& operator=(const RetrievedFileTableOwner&) = delete;
};
#endif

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
static_assert(sizeof(ReportJob) == 148 + 7 * 4, "ReportJob: 148 with seven 8-byte pointers");
static_assert(offsetof(ReportJob, output) == 40 + 3 * 4, "ReportJob: output after the unused bytes");
static_assert(offsetof(MapHitsJob, filename) == 36 + 3 * 4, "MapHitsJob: name after the reserved bytes");
static_assert(sizeof(lxhOldFileConvertJob) == 120 + 15 * 4, "lxhOldFileConvertJob: 120 with fifteen 8-byte pointers");
