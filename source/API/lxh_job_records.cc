/*
 * Sets up the job records: the constructors zero them and store their size, so unset pointers are
 * null. Further code turns a found item into a hit-mapping job, spreads an older conversion record
 * over a current job and its output settings, and allocates and reads tables of found documents.
 */
#include "API/lxh_job_records.h"

#include <cstring>
#include <new>

#include "API/lxh_search_notification_item.h"

namespace {

template <typename T>
void zeroWithSize(T* record) {
  std::memset(static_cast<void*>(record), 0, sizeof(T));
  // Must follow the memset, which would wipe the size.
  record->structSize = sizeof(T);
}

}  // namespace

lxhIndexJob::lxhIndexJob() { zeroWithSize(this); }

MergeJob::MergeJob() { zeroWithSize(this); }

MapHitsJob::MapHitsJob() { zeroWithSize(this); }

MapHitsJob::MapHitsJob(const lxhSearchNotificationItem& item) : MapHitsJob() {
  filename = item.fileName;
  if (item.hitCount <= 0 || !item.hits) return;
  table = new (std::nothrow) MapHitsEntry[item.hitCount]();
  if (!table) return;
  // Set only once the table exists, so a failed allocation leaves a null table with count 0.
  nTableEntries = item.hitCount;
  for (int32_t i = 0; i < item.hitCount; ++i) table[i].wordNumber = item.hits[i];
}

MapHitsJob::~MapHitsJob() { delete[] table; }

lxhSearchJob::lxhSearchJob() { zeroWithSize(this); }

OutputSpec::OutputSpec() { zeroWithSize(this); }

lxhFileConvertJob::lxhFileConvertJob() { zeroWithSize(this); }

lxhOldFileConvertJob::lxhOldFileConvertJob() { zeroWithSize(this); }

// Copies pointers, not texts, and job keeps the address of out, so out must outlive the job's use.
// Neither structSize is touched.
void lxhOldFileConvertJob::convert(lxhFileConvertJob& job, OutputSpec& out) const {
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

RetrievedFile::RetrievedFile() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

RetrievedFile* lxhRetrievedFileTable::item(int32_t i) const {
  if (i < 0 || i >= count || !fileTable || !sortOrder) return nullptr;
  // The slot's content is checked too, because it indexes fileTable. With sortOrder {2, 0, 1} and
  // count 3, item(0) is fileTable + 2.
  const int32_t n = sortOrder[i];
  if (n < 0 || n >= maxCount) return nullptr;
  return fileTable + n;
}

RetrievedFileTableOwner::RetrievedFileTableOwner(int32_t max) {
  if (max < 1) return;
  fileTable = new (std::nothrow) RetrievedFile[max];
  sortOrder = new (std::nothrow) int32_t[max]();
  // Both arrays or neither: if one allocation fails, the other is freed and maxCount stays 0.
  if (fileTable && sortOrder) {
    maxCount = max;
  } else {
    delete[] fileTable;
    delete[] sortOrder;
    fileTable = nullptr;
    sortOrder = nullptr;
  }
}

RetrievedFileTableOwner::~RetrievedFileTableOwner() {
  delete[] fileTable;
  delete[] sortOrder;
}
