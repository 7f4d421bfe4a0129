/*
 * Checks the records, texts and callbacks that callers pass to the C exports and answers 0 for
 * good, -1 for bad. The job checks are built from the smaller ones for callback, error handler,
 * file spec and result table, so one bad nested field can leave two lines, the inner one first.
 * Lines gather in one process-wide text that nothing here empties, so whoever wants one call's
 * errors must clear it first. The checks also act: a report callback is called once, and the init
 * check creates the work folder and a trial file in it.
 */
#include "API/validation.h"

#include <cstring>

#include "API/lxh_error_handler.h"
#include "API/lxh_file_spec.h"
#include "API/lxh_index_info.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "API/lxh_options.h"
#include "IO/file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/text_utils.h"
#include "platform/memory_probe.h"

namespace {

void logDirectories(const lxhInitInfo* info) {
  lx::logJoined("   HomeDir: ", info->HomeDir);
  lx::logJoined("   WorkDir: ", info->WorkDir);
}

// A null pointer means that the caller supplied no callback, which is allowed; only a non-null one
// is probed for code.
bool badCallback(const void* fn) { return fn && isBadCodePtr(fn); }

}  // namespace

XString& engineErrorText() {
  // Built on first use and kept for the whole process; the extra character is room for the
  // terminator, so 2048 characters of text fit.
  static XString text(lx::kEngineErrorTextSize + 1);
  return text;
}

// Builds the line apart from the engine text, so the debug log gets this failure alone while the
// engine text keeps the earlier ones too. The constant -1 lets a check end with a single return of
// this call.
int32_t reportValidationError(const char* message, const char* name, const char* detail) {
  XString line(1024);
  line.appendText(message);
  if (name && *name) line.appendChar(' ').appendText(name);
  if (detail && *detail) line.appendChar(' ').appendText(detail);
  engineErrorText().appendString(line);
  debugLog(line.text());
  return -1;
}

int32_t validateShortRef(int16_t* result) {
  if (isBadWritePtr(result, 2)) {
    debugLog(lx::kBadShortRef);
    return -1;
  }
  return 0;
}

int32_t validateErrorHandler(lxhErrorHandler* handler) {
  debugLog("Validating Error Handler...");
  if (!handler) return 0;
  // A handler that is not writable is refused with the same words whatever
  // its size says, so the size word is tested for writing at once.
  if (isBadWritePtr(handler, 4) || handler->structSize < static_cast<int32_t>(sizeof(lxhErrorHandler)) ||
      isBadWritePtr(handler, handler->structSize))
    return reportValidationError(lx::kBadObjectPointer, "lxhErrorHandler", nullptr);
  if (badCallback(reinterpret_cast<const void*>(handler->pNotifyFn)))
    return reportValidationError(lx::kBadCallback, "pNotifyFn", nullptr);
  if (!handler->codes || !handler->textBuffer || !handler->messages || !handler->args1 || !handler->args2)
    return reportValidationError(lx::kBadObjectPointer, "lxhErrorHandler buffers", nullptr);
  // The sizes are worked out in 64 bits because the probes are handed an int32_t. With 8-byte
  // pointers, maxMessages 268435456 gives 2147483648 bytes, one past INT32_MAX, and is refused
  // before the casts. The limit on arrays covers n as well, since a pointer is no smaller here
  // than the 4 bytes of a code. Negative counts are turned away first in the same condition.
  const int64_t n = static_cast<int64_t>(handler->maxMessages) * 4;
  const int64_t arrays = static_cast<int64_t>(handler->maxMessages) * static_cast<int64_t>(sizeof(char*));
  if (handler->maxMessages < 0 || handler->textBufferSize < 0 || arrays > INT32_MAX ||
      isBadWritePtr(handler->codes, static_cast<int32_t>(n)) ||
      isBadWritePtr(handler->messages, static_cast<int32_t>(arrays)) ||
      isBadWritePtr(handler->args1, static_cast<int32_t>(arrays)) ||
      isBadWritePtr(handler->args2, static_cast<int32_t>(arrays)) ||
      isBadWritePtr(handler->textBuffer, handler->textBufferSize))
    return reportValidationError(lx::kBadObjectPointer, "lxhErrorHandler buffers corrupt", nullptr);
  return 0;
}

int32_t validateReportCallback(lxhReportCallback callback, void* data, lxhErrorHandler* handler) {
  debugLog("Validating callback...");
  if (callback) {
    if (isBadCodePtr(reinterpret_cast<const void*>(callback)))
      return reportValidationError(lx::kBadCallback, "pReportCallBack", nullptr);
    // The trial call runs before the error handler is checked, and its return value is ignored, so
    // a callback cannot refuse the job here. Client code must expect this one call before any work
    // has begun.
    ReportMessage message;
    callback(data, &message);
    lx::ProbeMemo::forgetProbed();  // the callback may have changed the mappings
  } else {
    debugLog("   (no callback supplied)");
  }
  debugLog("Validating callback Done OK");
  return validateErrorHandler(handler);
}

int32_t validateFileSpec(const lxhFileSpec* spec) {
  if (isBadReadPtr(spec, sizeof(lxhFileSpec)))
    return reportValidationError(lx::kBadObjectPointer, "lxhFileSpec", nullptr);
  // The filters go to the probe without a null test of their own, because a null set counts as
  // good; fileConditions is tested for null first.
  if (isBadStringSet(spec->includeFilters))
    return reportValidationError(lx::kBadStringSet, "lxhFileSpec.includeFilters", nullptr);
  if (isBadStringSet(spec->excludeFilters))
    return reportValidationError(lx::kBadStringSet, "lxhFileSpec.excludeFilters", nullptr);
  if (spec->fileConditions && isBadString(spec->fileConditions))
    return reportValidationError(lx::kBadObjectPointer, "lxhFileSpec.fileConditions", nullptr);
  return 0;
}

int32_t validateRetrievedFileTable(lxhRetrievedFileTable* table) {
  if (isBadWritePtr(table, sizeof(lxhRetrievedFileTable)))
    return reportValidationError(lx::kBadObjectPointer, "lxhRetrievedFileTable", nullptr);
  if (table->maxCount < 1)
    return reportValidationError(lx::kBadObjectPointer, "lxhRetrievedFileTable.maxCount", nullptr);
  // A maxCount of 536870912 gives 2147483648 bytes of sort order, too many for the int32_t cast,
  // so the limit test comes before each probe.
  const int64_t orderBytes = static_cast<int64_t>(table->maxCount) * 4;
  const int64_t itemBytes = static_cast<int64_t>(table->maxCount) * sizeof(RetrievedFile);
  if (!table->sortOrder || orderBytes > INT32_MAX || isBadWritePtr(table->sortOrder, static_cast<int32_t>(orderBytes)))
    return reportValidationError(lx::kBadObjectPointer, "lxhRetrievedFileTable.sortOrder", nullptr);
  if (!table->fileTable || itemBytes > INT32_MAX || isBadWritePtr(table->fileTable, static_cast<int32_t>(itemBytes)))
    return reportValidationError(lx::kBadObjectPointer, "lxhRetrievedFileTable.fileTable", nullptr);
  return 0;
}

int32_t validateIndexJob(lxhIndexJob* job) {
  if (validateReportCallback(job)) return -1;
  if (isBadWritePtr(job, sizeof(lxhIndexJob)))
    return reportValidationError(lx::kBadObjectPointer, "lxhIndexJob", nullptr);
  // validateFileSpec has already reported the field, so this adds a second line that tells which
  // record the file spec sits in.
  if (validateFileSpec(&job->toAdd)) return reportValidationError(lx::kBadObjectPointer, "lxhIndexJob.toAdd", nullptr);
  if (job->tempFileDir && isBadString(job->tempFileDir))
    return reportValidationError(lx::kBadObjectPointer, "lxhIndexJob.tempFileDir", nullptr);
  return 0;
}

int32_t validateSearchJob(lxhSearchJob* job) {
  if (validateReportCallback(job)) return -1;
  if (isBadWritePtr(job, sizeof(lxhSearchJob)))
    return reportValidationError(lx::kBadObjectPointer, "lxhSearchJob", nullptr);
  if (validateFileSpec(&job->filesToSearch))
    return reportValidationError(lx::kBadObjectPointer, "lxhSearchJob.filesToSearch", nullptr);
  if (badCallback(reinterpret_cast<const void*>(job->getSortType)))
    return reportValidationError(lx::kBadCallback, "lxhSearchJob.getSortType", nullptr);
  if (isBadStringSet(job->indexesToSearch))
    return reportValidationError(lx::kBadStringSet, "lxhSearchJob.indexesToSearch", nullptr);
  if (job->searchHandle && isBadReadPtr(job->searchHandle, 60))
    return reportValidationError(lx::kBadObjectPointer, "lxhSearchJob.searchHandle", nullptr);
  if (job->request2 && isBadStringPtr(job->request2, 8192))
    return reportValidationError(lx::kBadObjectPointer, "lxhSearchJob.request2", nullptr);
  // The table matters only when results are wanted in memory; without the flag a bad table passes,
  // and with the flag a null pointer passes too.
  if ((job->output.listingFlags & lxhSearchJob::kResultsInMemory) && job->resultsBuffer &&
      validateRetrievedFileTable(job->resultsBuffer))
    return reportValidationError(lx::kBadObjectPointer, "lxhSearchJob.resultsBuffer", nullptr);
  return 0;
}

int32_t validateInitInfo(lxhInitInfo* info) {
  if (isBadWritePtr(info, sizeof(lxhInitInfo))) return reportValidationError(lx::kBadObjectPointer, nullptr, nullptr);
  struct Handler {
    const void* fn;
    const char* name;
  };
  // The order of this table decides which name is reported when several handlers are bad, since
  // the loop stops at the first.
  const Handler handlers[] = {
      {reinterpret_cast<const void*>(info->pShowErrorFn), "pShowErrorFn"},
      {reinterpret_cast<const void*>(info->pAskYesNoFn), "pAskYesNoFn"},
      {reinterpret_cast<const void*>(info->pAskYesNoAllFn), "pAskYesNoAllFn"},
      {reinterpret_cast<const void*>(info->pShowInfoFn), "pShowInfoFn"},
      {reinterpret_cast<const void*>(info->pBeepFn), "pBeepFn"},
  };
  for (const Handler& h : handlers)
    if (badCallback(h.fn)) return reportValidationError(lx::kBadCallback, h.name, nullptr);
  // The two folder fields are the caller's texts: keep them terminated.
  info->WorkDir[sizeof info->WorkDir - 1] = 0;
  info->HomeDir[sizeof info->HomeDir - 1] = 0;
  if (isBlank(info->WorkDir)) return 0;
  // The folder is made when missing; the process's current folder is the
  // host's and is never changed.
  if (!isDirectory(info->WorkDir) && createDirectoryPath(info->WorkDir) != 0) {
    // errorCode 2 marks trouble with the folder; a bad record or handler returns -1 without
    // touching it.
    info->errorCode = 2;
    logDirectories(info);
    return reportValidationError("Unable to access private directory", info->WorkDir, nullptr);
  }
  // An existing folder may still refuse writes, so a file is really created in it, then closed and
  // removed. An INIT.TMP already there is truncated and deleted.
  PathName probe(info->WorkDir);
  probe.appendComponent("INIT.TMP");
  File test;
  if (test.open(probe, kOpenWrite | kOpenCreate | kOpenTruncate | kOpenEngineFile) != 0) {
    info->errorCode = 2;
    logDirectories(info);
    return reportValidationError("Unable to write to private directory", info->WorkDir, nullptr);
  }
  test.close();
  removeFile(probe);
  return 0;
}

int32_t validateOptionsRecord(void* options) {
  if (isBadWritePtr(options, sizeof(lxhOptions)))
    return reportValidationError(lx::kBadObjectPointer, "lxhOptions", nullptr);
  return 0;
}

int32_t validateIndexInfoRecord(void* info) {
  if (isBadWritePtr(info, sizeof(lxhIndexInfo)))
    return reportValidationError(lx::kBadObjectPointer, "lxhIndexInfo", nullptr);
  return 0;
}

int32_t validateTextArgument(const char* text, const char* name) {
  if (isBadString(text)) return reportValidationError(lx::kBadObjectPointer, name, nullptr);
  return 0;
}
