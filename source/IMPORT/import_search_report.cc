/*
 * Presents a stored search report as a text document. The constructor has the report file read its
 * header through a second input over the same source, then moves the document's input to the
 * recorded text start; checkHeader judges the outcome. From there readNextBlock feeds stored bytes
 * to the inherited format line by line, while the display name and queries draw on the report file
 * as long as attached_ is set. A maker has to be stored before makeSearchReportImport can give
 * anything but null.
 */
#include "IMPORT/import_search_report.h"

#include <atomic>
#include <cstring>

#include "API/viewer_records.h"
#include "IMPORT/input_from_isource.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

std::atomic<ReportFileMaker> gMaker{nullptr};

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

void setReportFileMaker(ReportFileMaker make) { gMaker.store(make); }

ImportSearchReport::ImportSearchReport(InputFromISource* input, InputFromISource* reportInput,
                                       std::unique_ptr<ReportFileAccess> report)
    : ImportText(input, kTypeName, kTypeId, 0), reportInput_(reportInput), report_(std::move(report)) {
  // The report file reads through reportInput_ without owning it. Members are destroyed in reverse
  // order, so report_ goes while that buffer still exists.
  if (report_ && reportInput_) attached_ = report_->attach(reportInput_.get()) == 0;
  if (attached_) textStart_ = report_->reportTextStart();
  if (input_ && textStart_ > 0) input_->seek(textStart_);
}

ImportSearchReport::~ImportSearchReport() { ImportSearchReport::close(); }

void ImportSearchReport::shortenRequest(const char* request, XString& out) {
  out.clear();
  char shown[kRequestShown + 1];
  copyString(shown, request ? request : "", sizeof shown);
  const int32_t n = static_cast<int32_t>(std::strlen(shown));
  if (n <= kCutWithin) {
    out = shown;
    return;
  }
  int32_t cut = kCutWithin;
  // The blank itself is dropped: with the last one at index 40, 40 characters stay before the
  // dots. Index 0 is not tried, so the cut is never empty.
  for (int32_t i = kCutWithin - 1; i > 0; --i)
    if (isWhite(shown[i])) {
      cut = i;
      break;
    }
  out.appendBytes(shown, cut);
  out << "...";
}

void ImportSearchReport::setFileInfo(ImportFileInfo* info) {
  ImportBase::setFileInfo(info);
  XString request(kRequestShown + 8);
  shortenRequest(attached_ ? report_->requestText() : "", request);
  XString shown(sizeof info_.fileInfo.displayName);
  shown << "Search Report: \"" << request.text() << "\"";
  copyString(info_.fileInfo.displayName, shown.text(), sizeof info_.fileInfo.displayName);
}

int ImportSearchReport::checkHeader() {
  // attached_ comes first: it is true only when report_ exists, so the calls after it need no null
  // test.
  if (!attached_ || !report_->isHeaderValid() || !report_->isReport()) return -1;
  // The text starts after the records and before the file's end.
  return (textStart_ > 0 && input_ && textStart_ < input_->getLength()) ? 0 : -1;
}

int ImportSearchReport::readNextBlock() {
  if (!input_ || format_.isTextEnded() || input_->isAtEnd()) return -1;
  format_.startLine();
  while (!format_.isLineEnded()) {
    const int c = input_->getc();
    if (c >= 27) {
      format_.putChar(c);
    } else if (c == 0) {
      // A zero byte with more input behind it becomes a space; at the input's end the 0 itself
      // goes to the format.
      format_.putChar(input_->isAtEnd() ? 0 : ' ');
    } else if (c == 4) {
      const int escaped = input_->getc();
      if (input_->isAtEnd())
        format_.putChar(0);
      else
        format_.putEscaped(escaped);
    } else {
      // Tabs, line ends, page breaks and the stored spans and marks.
      format_.putChar(c);
    }
  }
  return format_.isTextEnded() ? -1 : 0;
}

void ImportSearchReport::rewind() {
  ImportText::rewind();
  // Has to follow the base rewind, which seeks to byte 0, where the record header lies.
  if (input_ && textStart_ > 0) input_->seek(textStart_);
}

void ImportSearchReport::close() {
  if (report_) report_->close();
  attached_ = false;
  ImportText::close();
}

int32_t ImportSearchReport::query(int32_t code, intptr_t a, int32_t b) {
  if (code == kKindQuery) {
    if (a == 0) return -1;
    auto* buffer = reinterpret_cast<char*>(a);
    if (!attached_ || report_->getInfo(code, buffer, b) != 0) copyString(buffer, kTypeName, b);
    return 0;
  }
  if (attached_) {
    const int32_t r = report_->getInfo(code, reinterpret_cast<void*>(a), b);
    // -1 means the report file does not know the code, so ImportText gets its turn.
    if (r != -1) return r;
  }
  return ImportText::query(code, a, b);
}

ImportBase* makeSearchReportImport(MakeViewerParams* params) {
  const ReportFileMaker make = gMaker.load();
  if (!make || !params || !params->source) return nullptr;
  std::unique_ptr<ReportFileAccess> report = make();
  if (!report) return nullptr;
  return new ImportSearchReport(new InputFromISource(params->source), new InputFromISource(params->source),
                                std::move(report));
}
