// Checks of what a caller hands to the C exports, run before any engine code
// sees it: records are probed for reading or writing over their size, texts
// as strings, string sets string by string and callbacks for code. A failed
// check is written to the debug log, appended to the engine error text (the
// result-variable check only logs) and answered with -1.
#pragma once

#include <cstdint>

#include "OBJECTS/os_util.h"
#include "OBJECTS/xstring.h"

struct lxhErrorHandler;
struct lxhFileSpec;
struct lxhIndexJob;
struct lxhInitInfo;
struct ReportMessage;
using lxhReportCallback = int32_t (*)(void* data, ReportMessage* message);
struct lxhRetrievedFileTable;
struct lxhSearchJob;

namespace lx {
constexpr const char* kBadObjectPointer = "Parameter Validation Error: Bad Object Pointer";
constexpr const char* kBadCallback = "Parameter Validation Error: Bad Callback";
constexpr const char* kBadStringSet = "Parameter Validation Error: Bad String Set";
constexpr const char* kBadShortRef = "Parameter Validation Error: Bad short& Reference";
constexpr int32_t kEngineErrorTextSize = 2048;  // characters
}  // namespace lx

// The process-wide text that failed checks append to (2048 characters, no
// separator between lines; appends past the end are cut).
XString& engineErrorText();

// Appends "message name detail" (a null or empty part adds nothing) to the
// engine error text, logs it and answers -1.
int32_t reportValidationError(const char* message, const char* name, const char* detail);

// The caller's 16-bit result variable must be writable; on failure only
// the log line is written.
int32_t validateShortRef(int16_t* result);

int32_t validateErrorHandler(lxhErrorHandler* handler);
// Checks the job's callback (and calls a good one once with a message of
// code 0), then its error handler.
int32_t validateReportCallback(lxhReportCallback callback, void* data, lxhErrorHandler* handler);
template <typename Job>
int32_t validateReportCallback(Job* job) {
  return validateReportCallback(job->pReportCallBack, job->pReportData, job->errorHandler);
}
int32_t validateFileSpec(const lxhFileSpec* spec);
int32_t validateRetrievedFileTable(lxhRetrievedFileTable* table);
int32_t validateIndexJob(lxhIndexJob* job);
int32_t validateSearchJob(lxhSearchJob* job);
// Probes the record (readable and writable, since initialisation writes
// into it), its handlers, and the private folder: changed into, created
// when missing, and written to. Sets errorCode 2 for an unusable folder.
int32_t validateInitInfo(lxhInitInfo* info);
int32_t validateOptionsRecord(void* options);
int32_t validateIndexInfoRecord(void* info);
// A text argument readable as a string of up to 512 characters; else
// "Bad Object Pointer" with the argument's name.
int32_t validateTextArgument(const char* text, const char* name);
