/*
 * Offers a document conversion as an object whose named members are set first and then used by one
 * Execute call. The dispatch table ties each name and number to a field or a function. Execute
 * turns the fields into a conversion job, which writes either to a file or, through writeCB, into
 * outputString_. The two callbacks work together through outputFull_: writeCB hands it to the
 * bounded append, and statusCB stops the job once it is set. Results stay in the object until the
 * next Execute clears them.
 */
#include "API/file_converter_object.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "API/job_error_info.h"
#include "API/lxh_api.h"
#include "API/lxh_report_codes.h"
#include "OBJECTS/debug_log.h"

namespace lx {

// Breaks in a row add no entry, but a piece without a leading digit adds 0. So "[12](7)" gives 12
// and 7, "3x" gives 3 and "x3" gives 0; a minus sign is no digit, so "-5" gives 0 too.
std::vector<int32_t> parseHitList(const std::string& text) {
  std::vector<int32_t> hits;
  static const char kBreaks[] = " [](),;";
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(kBreaks, at);
    const size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > at) {
      // The loop stops once n has passed INT32_MAX, so one more digit can bring it to 21474836479
      // at most, which 64 bits hold easily. Such a number is then stored as INT32_MAX.
      int64_t n = 0;
      for (size_t i = at; i < stop && text[i] >= '0' && text[i] <= '9' && n <= INT32_MAX; ++i)
        n = n * 10 + (text[i] - '0');
      hits.push_back(n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
    }
    // Steps over the break itself. After the last piece this lands one past the text's end, which
    // ends the loop.
    at = stop + 1;
  }
  return hits;
}

const DispatchTable& FileConverterObject::table() {
  using F = FileConverterObject;
  namespace a = automation;
  // Built on the first call and shared by all converters, so the entries hold member pointers and
  // functions that take the object as an argument, never a particular object.
  static const DispatchTable t = {
      a::storedText<F>("OutputFile", 1, &F::outputFile_),
      a::storedShort<F>("OutputFormat", 2, &F::outputFormat_),
      a::storedText<F>("BeforeHit", 3, &F::beforeHit_),
      a::storedText<F>("AfterHit", 4, &F::afterHit_),
      a::storedText<F>("Footer", 5, &F::footer_),
      a::storedText<F>("Header", 6, &F::header_),
      a::storedText<F>("Hits", 7, &F::hits_),
      a::storedText<F>("InputFile", 8, &F::inputFile_),
      {"Execute",
       9,
       MemberKind::kMethod,
       VT_EMPTY,
       {},
       [](DispatchObject& self, VARIANT*, VARIANT*) {
         // The call answers S_OK whatever the conversion's outcome; a caller learns of errors
         // through Errors.
         static_cast<F&>(self).execute();
         return S_OK;
       },
       nullptr},
      {"Errors",
       10,
       MemberKind::kReadOnly,
       VT_DISPATCH,
       {},
       [](DispatchObject& self, VARIANT*, VARIANT* out) {
         out->vt = VT_DISPATCH;
         out->pdispVal = newJobErrorInfo(static_cast<F&>(self).errors_);
         return S_OK;
       },
       nullptr},
      a::storedText<F>("BaseHRef", 11, &F::baseHRef_),
      a::storedSwitch<F>("OutputToString", 12, &F::outputToString_),
      a::storedLong<F>("OutputStringMaxSize", 13, &F::outputStringMaxSize_),
      a::readOnlyText<F>("OutputString", 14, &F::outputString_),
      a::storedLong<F>("TimeoutSeconds", 15, &F::timeoutSeconds_),
      a::storedText<F>("AlphabetLocation", 16, &F::alphabetLocation_),
  };
  return t;
}

FileConverterObject::FileConverterObject() : AutomationObject(table(), kIidFileConverter) {}

int32_t FileConverterObject::writeCB(void* data, const char* bytes, int32_t n) {
  auto* self = static_cast<FileConverterObject*>(data);
  // The pointer comes back through the job as untyped data, so the tag is compared before any
  // other field is used.
  if (!self || self->tag_ != kTag) {
    debugLog("FileConverter output: not a converter");
    return 0;
  }
  return appendBounded(self->outputString_, self->outputFull_, self->outputStringMaxSize_, bytes, n);
}

int32_t FileConverterObject::statusCB(void* data, ReportMessage* message) {
  auto* self = static_cast<FileConverterObject*>(data);
  if (!self || self->tag_ != kTag) {
    debugLog("FileConverter status: not a converter");
    return 0;
  }
  // 0 lets the job go on. The stop is given both in the message and as the return value.
  if (!self->outputFull_) return 0;
  if (message) message->answer = -1;  // the job stops and keeps what it wrote
  return -1;
}

void FileConverterObject::execute() {
  // Must be reset before the job starts: if it were still set from an earlier run, the first
  // status call would stop the new one.
  outputFull_ = false;
  outputString_.clear();
  errors_.clear();  // this run's errors only

  OutputSpec output;
  output.outputFormat = outputFormat_;
  output.beforeHit = beforeHit_.c_str();
  output.afterHit = afterHit_.c_str();
  output.header = header_.c_str();
  output.footer = footer_.c_str();
  output.baseAddress = baseHRef_.c_str();
  // Only one target is set, so OutputFile has no effect while OutputToString is on.
  if (outputToString_) {
    output.pOutputFn = &writeCB;
    output.pOutputData = this;
  } else {
    output.outputFile = outputFile_.c_str();
  }

  // The job holds a pointer into this vector, so it has to live unchanged until the conversion
  // returns.
  const std::vector<int32_t> hits = parseHitList(hits_);
  lxhFileConvertJob job;
  job.output = &output;
  job.inputFile = inputFile_.c_str();
  job.alphabetLocation = alphabetLocation_.c_str();
  job.errorHandler = &errors_;
  job.pReportCallBack = &statusCB;
  job.pReportData = this;
  job.timeoutSeconds = timeoutSeconds_;
  job.hitCount = static_cast<int32_t>(hits.size());
  job.hits = hits.empty() ? nullptr : hits.data();
  int16_t result = 0;
  lxhsConvertFile2(&job, &result);
}

IDispatch* newFileConverterObject() { return new (std::nothrow) FileConverterObject(); }

}  // namespace lx
