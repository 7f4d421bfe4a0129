// The file conversion job: one document read through document import and
// written as plain text, RTF or HTML with its hits marked. An HTML page
// converted to HTML is copied with its own markup by the HTML highlighter
// instead.
#pragma once

#include <cstdint>
#include <memory>

#include "API/lxh_job_records.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_settings.h"
#include "IMPORT/text_format.h"
#include "IO/cite_table.h"
#include "OBJECTS/dstring.h"
#include "SEARCH/generic_converter.h"
#include "SEARCH/job_abort_checker.h"

class ConvertJob {
 public:
  static constexpr int32_t kPlainLineWidth = 250;
  static constexpr int32_t kMessageNoAccess = 9;     // "Unable to access input file"
  static constexpr int32_t kMessageParseError = 10;  // "File parsing error accessing file"

  // Opens the input and the output; ready() tells whether both could. The
  // caller's output spec is never changed: the head text with the title
  // lives in the job's own copy.
  ConvertJob(lxhFileConvertJob& job, const ImportSettings& settings);
  ~ConvertJob();
  ConvertJob(const ConvertJob&) = delete;
  ConvertJob& operator=(const ConvertJob&) = delete;

  // 0 when the text was written (also after a stop or a time-out); -1 when
  // the job is not ready or the document could not be parsed (the output
  // still gets its footer).
  int32_t run();
  bool ready() const { return ready_; }
  const OutputSpec& output() const { return output_; }

 private:
  // The document's name for messages, "????" when it has none.
  const char* inputName() const;

  lxhFileConvertJob& job_;  // the caller's, not owned
  bool ready_ = false;
  JobAbortChecker abort_;
  lxhErrorHandler* errors_;  // the job's
  OutputSpec output_;        // the caller's spec with the job's head text
  std::unique_ptr<ImportFile> import_;
  CiteTable hits_;          // the job's hit word numbers
  DString headText_{1024};  // HTML head text with the title
  TextMetrics metrics_;
  std::unique_ptr<GenericConverter> converter_;
};

// True when the job's input is HTML: its name matches "*.htm*" or "*.HTM*"
// (with case), or the job's flag says so.
bool isHtmlInput(const lxhFileConvertJob& job);
// The whole job: HTML to HTML through the highlighter, else ConvertJob.
int32_t convertFileJob(lxhFileConvertJob& job, const ImportSettings& settings);
// The HTML page copied with its markup and the hits marked; 0 or -1.
int32_t convertHtmlFile(lxhFileConvertJob& job);
