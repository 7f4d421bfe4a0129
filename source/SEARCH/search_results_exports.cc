// The lxhSR_ exports over CSearchResults. Each leaves its entry and exit in
// the debug log; each but lxhSR_Alloc checks the handle first and does
// nothing for a bad one.
#include "API/lxh_results_api.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/os_util.h"
#include "SEARCH/convert_report_maker.h"
#include "SEARCH/search_results.h"

namespace {

// Writes "", name + " (entry)" now and name + " (exit)", "" at the end.
class Trail {
 public:
  // Only the pointer is kept, so the text must outlive the object; the exports pass string
  // literals.
  explicit Trail(const char* name) : name_(name) {
    debugLog("");
    lx::logJoined(name_, " (entry)");
  }
  // Runs on each way out of an export, after the return value has been worked out, so the exit
  // line follows whatever the call itself logged.
  ~Trail() {
    lx::logJoined(name_, " (exit)");
    debugLog("");
  }
  Trail(const Trail&) = delete;
  Trail& operator=(const Trail&) = delete;

 private:
  const char* name_;
};

}  // namespace

lxhSearchResultsHandle lxhSR_Alloc(int32_t capacity, int32_t flags) {
  Trail trail("lxhSR_Alloc");
  // The nothrow form answers null when there is no room for the object. The caller owns the set
  // and ends it with lxhSR_Free.
  return new (std::nothrow) CSearchResults(capacity, flags);
}

void lxhSR_Free(lxhSearchResultsHandle handle) {
  Trail trail("lxhSR_Free");
  // The destructor also takes the set out of the live handles, which is what makes fromHandle
  // refuse the same handle afterwards.
  if (CSearchResults* set = CSearchResults::fromHandle(handle)) delete set;
}

lxhSearchResultsHandle lxhSR_Copy(lxhSearchResultsHandle handle) {
  Trail trail("lxhSR_Copy");
  CSearchResults* set = CSearchResults::fromHandle(handle);
  // Null stands for a bad handle as well as for short memory. A copy is a set of its own and needs
  // its own lxhSR_Free.
  return set ? set->copy() : nullptr;
}

int32_t lxhSR_Sort(lxhSearchResultsHandle handle, int32_t flags, const char* fieldName) {
  Trail trail("lxhSR_Sort");
  CSearchResults* set = CSearchResults::fromHandle(handle);
  if (!set) return -1;
  set->sort(flags, fieldName);
  // sort() returns nothing, so 0 says only that the handle was good.
  return 0;
}

int32_t lxhSR_MakeReport(lxhSearchResultsHandle handle, void* reportJob) {
  Trail trail("lxhSR_MakeReport");
  CSearchResults* set = CSearchResults::fromHandle(handle);
  // The job, its output and its item list are probed before they are read.
  auto* job = static_cast<ReportJob*>(reportJob);
  // Nothing may be read through the job before this probe. When it fails there is no error handler
  // to turn to, so the refusal goes to the log alone.
  if (!job || isBadReadPtr(job, static_cast<int32_t>(sizeof(ReportJob)))) {
    debugLog("lxhSR_MakeReport -- bad ReportJob");
    return -1;
  }
  // An error handler that fails its probe is dropped rather than refused: the report still goes
  // ahead, and later refusals are only logged.
  lxhErrorHandler* errors = isBadWritePtr(job->errorHandler, 4) ? nullptr : job->errorHandler;
  auto refuse = [errors](const char* what) {
    lx::logJoined("lxhSR_MakeReport -- ", what);
    if (errors) lxhErrorHandler::addMessage(errors, 1, what, nullptr, nullptr);
    return -1;
  };
  // The handle looked up at the start is tested only here, because refuse() needs the job's error
  // handler to pass the message on.
  if (!set) return refuse("Bad search results handle");
  if (!job->output || isBadReadPtr(job->output, static_cast<int32_t>(sizeof(OutputSpec))))
    return refuse("Bad output record");
  // Worked out in 64 bits: 600,000,000 items make 2,400,000,000 bytes, which is above INT32_MAX
  // and refused below. The same product in 32 bits would overflow before it could be tested.
  const int64_t listBytes = static_cast<int64_t>(job->itemCount) * 4;
  // With kAllItems set, neither the count nor the list is looked at. Without it a count of 0
  // passes even with a null list, while a negative count is refused.
  if (!(job->flags & ReportJob::kAllItems) &&
      (job->itemCount < 0 || listBytes > INT32_MAX ||
       (job->itemCount > 0 && (!job->itemList || isBadReadPtr(job->itemList, static_cast<int32_t>(listBytes))))))
    return refuse("Bad item list");
  // Four of these texts are reached through job->output, so the array must be built after the
  // output record has been probed. A null text is allowed and skipped.
  const char* texts[] = {job->fileHeader,     job->contextHeader,     job->output->outputFile, job->output->header,
                         job->output->footer, job->output->beforeHit, job->output->afterHit};
  for (const char* t : texts)
    if (t && isBadString(t)) return refuse("Bad text in the report job");
  // The buffer is probed over its full stated length. A null buffer or a length below 1 passes
  // here without a probe.
  if (job->output->outputBuffer && job->output->outputBufferLen > 0 &&
      isBadWritePtr(job->output->outputBuffer, job->output->outputBufferLen))
    return refuse("Bad output buffer");
  ConvertReportMaker maker(*set, *job, ImportSettings());
  // Any nonzero result is reported with this one message, whatever went wrong inside the maker.
  if (maker.makeReport() != 0) return refuse("Unable to open the report output");
  return 0;
}

int32_t lxhSR_GetDocInfo(lxhSearchResultsHandle handle, int32_t position, lxhSearchNotificationItem* item) {
  Trail trail("lxhSR_GetDocInfo");
  CSearchResults* set = CSearchResults::fromHandle(handle);
  if (!set || !item) return -1;
  return set->getDocInfo(position, *item);
}

int32_t lxhSR_GetDocInfoStrings(lxhSearchResultsHandle handle, int32_t position, char* buffer, int32_t bufferSize) {
  Trail trail("lxhSR_GetDocInfoStrings");
  CSearchResults* set = CSearchResults::fromHandle(handle);
  if (!set) return -1;
  return set->getDocInfoStrings(position, buffer, bufferSize);
}

int32_t lxhSR_GetCounts(lxhSearchResultsHandle handle, int32_t* documentCount, int32_t* fileCount, int32_t* hitCount) {
  Trail trail("lxhSR_GetCounts");
  CSearchResults* set = CSearchResults::fromHandle(handle);
  if (!set) return -1;
  // The order is brought into line with the stored items before counting, so this query can change
  // the set: an order of 3 entries over 5 items becomes 0 to 4, and an earlier sort order is lost.
  // Each output pointer may be null when its count is not wanted.
  set->resetOrder();
  if (documentCount) *documentCount = set->documentCount();
  if (fileCount) *fileCount = set->fileCount;
  if (hitCount) *hitCount = set->hitCount;
  return 0;
}

int32_t lxhSR_GetSearchRequest(lxhSearchResultsHandle handle, char* buffer, int32_t bufferSize) {
  Trail trail("lxhSR_GetSearchRequest");
  CSearchResults* set = CSearchResults::fromHandle(handle);
  if (!set || !buffer || bufferSize < 1) return -1;
  std::size_t n = std::strlen(set->request.text());
  // One byte is kept for the NUL, and a cut is not reported: with a bufferSize of 5 the request
  // "apple pie" comes back as "appl" and the result is still 0. A bufferSize of 1 gives the empty
  // string.
  if (n > static_cast<std::size_t>(bufferSize - 1)) n = static_cast<std::size_t>(bufferSize - 1);
  std::memcpy(buffer, set->request.text(), n);
  buffer[n] = '\0';
  return 0;
}

int32_t lxhSR_MakePdfHighlightFile(lxhSearchResultsHandle handle, int32_t position, const char* outputName) {
  Trail trail("lxhSR_MakePdfHighlightFile");
  CSearchResults* set = CSearchResults::fromHandle(handle);
  if (!set) return -1;
  return set->makePdfHighlightFile(position, outputName);
}

int32_t lxhSR_LogDocInfo(lxhSearchResultsHandle handle, int32_t position, const lxhSearchNotificationItem* item) {
  Trail trail("lxhSR_LogDocInfo");
  CSearchResults* set = CSearchResults::fromHandle(handle);
  if (!set) return -1;
  set->logDocInfo(position, item);
  return 0;
}

// The second export names.
#define LXH_SR_ALIAS(name) __attribute__((alias(#name)))
// An alias is a second symbol for the same code, so calls through it leave the name without the
// underscore in the log. The attribute needs its target defined in this same translation unit
// under exactly the quoted symbol name, so these lines must stay with the definitions, and a
// renamed export needs its alias changed too.
lxhSearchResultsHandle _lxhSR_Alloc(int32_t, int32_t) LXH_SR_ALIAS(lxhSR_Alloc);
void _lxhSR_Free(lxhSearchResultsHandle) LXH_SR_ALIAS(lxhSR_Free);
lxhSearchResultsHandle _lxhSR_Copy(lxhSearchResultsHandle) LXH_SR_ALIAS(lxhSR_Copy);
int32_t _lxhSR_Sort(lxhSearchResultsHandle, int32_t, const char*) LXH_SR_ALIAS(lxhSR_Sort);
int32_t _lxhSR_MakeReport(lxhSearchResultsHandle, void*) LXH_SR_ALIAS(lxhSR_MakeReport);
int32_t _lxhSR_GetDocInfo(lxhSearchResultsHandle, int32_t, lxhSearchNotificationItem*) LXH_SR_ALIAS(lxhSR_GetDocInfo);
int32_t _lxhSR_GetDocInfoStrings(lxhSearchResultsHandle, int32_t, char*, int32_t) LXH_SR_ALIAS(lxhSR_GetDocInfoStrings);
int32_t _lxhSR_GetCounts(lxhSearchResultsHandle, int32_t*, int32_t*, int32_t*) LXH_SR_ALIAS(lxhSR_GetCounts);
int32_t _lxhSR_GetSearchRequest(lxhSearchResultsHandle, char*, int32_t) LXH_SR_ALIAS(lxhSR_GetSearchRequest);
int32_t _lxhSR_MakePdfHighlightFile(lxhSearchResultsHandle, int32_t, const char*)
    LXH_SR_ALIAS(lxhSR_MakePdfHighlightFile);
int32_t _lxhSR_LogDocInfo(lxhSearchResultsHandle, int32_t, const lxhSearchNotificationItem*)
    LXH_SR_ALIAS(lxhSR_LogDocInfo);
