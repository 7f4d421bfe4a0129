// ConvertReportMaker: the report of a result set for lxhSR_MakeReport. For
// each chosen item it writes the caller's file header, then the passages
// around the document's hits through an output converter (plain text, RTF
// or HTML), each passage that does not follow on from the one before
// after the caller's context header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "API/lxh_job_records.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_settings.h"
#include "SEARCH/generic_converter.h"
#include "SEARCH/report_context.h"

class CSearchResults;
class CSearchResultsItem;

class ConvertReportMaker : public ReportContext {
 public:
  static constexpr int32_t kMessageNoAccess = 9;
  static constexpr int32_t kMessageParseError = 10;

  // Logs the job and makes the converter of its output.
  ConvertReportMaker(CSearchResults& results, ReportJob& job, const ImportSettings& settings);
  ~ConvertReportMaker() override;

  // Header, every chosen item, footer, and a buffer's NUL. -1 (nothing
  // written) when the output cannot be used.
  int32_t makeReport();
  // Item n of the result set's order.
  void reportOneFile(int32_t n);

  // A header value as the output type needs it: HTML escaped for HTML,
  // '\\', '{' and '}' escaped for RTF, as it is for text.
  static std::string escapeValue(const char* value, int32_t outputType);

 protected:
  void writeBlock(const ReportBlock& block) override;
  void passageBreak(const ReportBlock& block, bool headerDue) override;

 private:
  void logJob() const;
  void writeFileHeader(const CSearchResultsItem& item);
  void readDocument(const CSearchResultsItem& item, const char* name);

  CSearchResults& results_;
  ReportJob& job_;  // the caller's
  std::unique_ptr<GenericConverter> converter_;
  ImportFile import_;
  int32_t outputType_ = 0;
};
