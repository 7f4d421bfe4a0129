// ImportSearchReport: a search report file read back as a document
// ("Search Report", type 101). A report is a results record file of type
// "SearchReport5" whose report text follows its records:
//
//   0                 record-file header (its user area: the results
//                     header with the request, the report flag and the
//                     position where the report text starts)
//   ...               the found documents' records
//   text start        report text to the end of the file: laid-out lines
//                     with the layout's control codes (link and hidden
//                     spans lead back to the documents)
//
// The importer names the document after the request, answers information
// queries from the report file and reads the text as it is stored.
#pragma once

#include <cstdint>
#include <memory>

#include "IMPORT/import_text.h"

class IOBuffer;
class InputFromISource;
class XString;
struct MakeViewerParams;

// What the importer needs of a report file. The search layer's
// SearchReportFile is the one implementation; engine set-up hands its
// maker to setReportFileMaker.
class ReportFileAccess {
 public:
  virtual ~ReportFileAccess() = default;
  // Reads the file over an open buffer (not owned); 0 when it is a report.
  virtual int32_t attach(IOBuffer* buffer) = 0;
  virtual void close() = 0;
  virtual bool isHeaderValid() const = 0;  // both guard words hold
  virtual bool isReport() const = 0;       // the report flag is set
  virtual const char* requestText() const = 0;
  virtual int32_t reportTextStart() const = 0;  // 0: none recorded
  // One fact of the file, as the results file answers it; -1 for an
  // unknown fact.
  virtual int32_t getInfo(int32_t fact, void* buffer, int32_t size) = 0;
};

using ReportFileMaker = std::unique_ptr<ReportFileAccess> (*)();
// Without a maker no report is opened.
void setReportFileMaker(ReportFileMaker make);

class ImportSearchReport : public ImportText {
 public:
  static constexpr uint16_t kTypeId = 101;
  static constexpr const char* kTypeName = "Search Report";
  static constexpr int32_t kRequestShown = 60;  // characters of the request looked at
  static constexpr int32_t kCutWithin = 45;     // a longer request is cut within these
  static constexpr int32_t kKindQuery = 8;      // query code: the kind of file

  // Reads the document through input; the report file reads its header
  // through reportInput over the same source. Takes over all three.
  ImportSearchReport(InputFromISource* input, InputFromISource* reportInput, std::unique_ptr<ReportFileAccess> report);
  ~ImportSearchReport() override;

  // As ImportBase, then the display name becomes "Search Report: " and the
  // request (shortened) in double quotes.
  void setFileInfo(ImportFileInfo* info) override;
  int readNextBlock() override;
  void rewind() override;  // to the start of the report text
  void close() override;
  // 0 for a report whose text starts inside the file; -1 otherwise.
  int checkHeader() override;
  // Code 8: the kind of file into the buffer at a (b bytes); other codes
  // go to the report file, then to ImportText.
  int32_t query(int32_t code, intptr_t a, int32_t b) override;
  int64_t reach() const override { return INT32_MAX; }

  // The first 60 characters of a request; beyond 45 characters cut after
  // the last blank within the first 45 (or at 45) and "..." added.
  static void shortenRequest(const char* request, XString& out);

 private:
  std::unique_ptr<InputFromISource> reportInput_;
  std::unique_ptr<ReportFileAccess> report_;
  bool attached_ = false;  // the report file read its header
  int32_t textStart_ = 0;  // where the report text begins
};

// makeImport of the "Search Report" format; null without a report maker.
ImportBase* makeSearchReportImport(MakeViewerParams* params);
