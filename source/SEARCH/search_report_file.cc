/*
 * Turns a results file into a report when it is opened with both the write and create bits, and
 * otherwise accepts just a file whose stored type and header mark it as one.
 */
#include "SEARCH/search_report_file.h"

#include <cstring>

#include "IO/open_mode.h"

int32_t SearchReportFile::checkReport() {
  readHeader();  // loads the header whatever the type
  return (std::strcmp(title(), kTitle) == 0 && header.isValid()) ? 0 : -1;
}

int32_t SearchReportFile::open(const char* name, uint32_t mode) {
  if (openFile(name, mode, false) != 0) return -1;
  openMode_ = mode;
  if (!(mode & kOpenWrite) || !(mode & kOpenCreate)) {
    if (checkReport() == 0) return 0;
    vlrFile::close();
    return -1;
  }
  // Reading first lets a valid header keep its request and counts through the rewrite.
  readHeader();
  if (!header.isValid()) header.reset();  // a new file: a fresh header
  header.reportFlag = 1;
  header.reportLength = buffer() ? buffer()->getLength() : 0;
  setTitle(kTitle);
  writeHeader();
  return 0;
}

int32_t SearchReportFile::attach(IOBuffer* buffer) {
  openMode_ = kOpenRead;
  if (vlrFile::attach(buffer) != 0) return -1;
  if (checkReport() == 0) return 0;
  vlrFile::close();
  return -1;
}

std::unique_ptr<ReportFileAccess> makeSearchReportFile() { return std::make_unique<SearchReportFile>(); }
