// SearchReportFile: a search report file, a copy of a results file
// (search_results_file.h) of type "SearchReport5" followed by the report
// text. The header's report flag is 1 and its report-length field holds the
// position where the text starts, the end of the records when the copy was
// opened as a report:
//
//   0            record-file header, the results header in its user area
//   ...          the found documents' records
//   text start   the report text, to the end of the file
//
// Opening with the write and create bits turns a results file into a
// report; any other open, and attach, refuse a file that is not a report.
#pragma once

#include <cstdint>
#include <memory>

#include "IMPORT/import_search_report.h"
#include "SEARCH/search_results_file.h"

class SearchReportFile : public SearchResultsFile, public ReportFileAccess {
 public:
  static constexpr const char* kTitle = "SearchReport5";

  SearchReportFile() = default;

  // With the write and create bits: the header read back gets the report
  // flag and the file's present length as the text start, the type becomes
  // "SearchReport5". Otherwise: -1 unless the file is a valid report.
  int32_t open(const char* name, uint32_t mode) override;
  // Over an open buffer (not owned): -1 unless it holds a valid report.
  int32_t attach(IOBuffer* buffer) override;
  void close() override { SearchResultsFile::close(); }

  bool isHeaderValid() const override { return header.isValid(); }
  bool isReport() const override { return header.reportFlag != 0; }
  const char* requestText() const override { return header.request; }
  int32_t reportTextStart() const override { return header.reportLength; }
  int32_t getInfo(int32_t fact, void* buffer, int32_t size) override {
    return SearchResultsFile::getInfo(fact, buffer, size);
  }

 private:
  // The stored header read; 0 when the type is "SearchReport5" and the
  // header valid.
  int32_t checkReport();
};

// The report file the search-report importer reads through.
std::unique_ptr<ReportFileAccess> makeSearchReportFile();
