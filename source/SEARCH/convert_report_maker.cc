/*
 * Writes a report on search results: for each chosen item a file header, then the passages around
 * its hits. makeReport walks the items and reportOneFile opens each document, while readDocument
 * asks the base class for the context of one hit after another. The base class calls back into
 * passageBreak and writeBlock, which send header and text to the converter. One converter and one
 * import_ serve the whole report, so a document has to be closed and its text ended before the
 * next begins. An item that fails is noted and the report goes on.
 */
#include "SEARCH/convert_report_maker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "API/lxh_error_handler.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/rtf_maker.h"
#include "IO/cite_table.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/search_results.h"

namespace {

const char* orNull(const char* text) { return text ? text : "(null)"; }

// Decimal with thousands separators.
std::string grouped(uint32_t n) {
  XString text(32);
  text.setGrouping(true);
  text.appendULong(n);
  return text.text();
}

// The search resumes behind the inserted value, so a value that itself contains the marker cannot
// cause an endless loop.
void replaceAll(std::string& text, const char* marker, const std::string& value) {
  const size_t n = std::strlen(marker);
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
    text.replace(at, n, value);
}

// The message text without its "$E " kind.
const char* shown(const char* text) { return std::strncmp(text, "$E ", 3) == 0 ? text + 3 : text; }

}  // namespace

// Without an output the converter stays null, and makeReport answers -1. The converter is made
// with a hit count of 0 because it serves many documents; each one's own count goes to beginText.
ConvertReportMaker::ConvertReportMaker(CSearchResults& results, ReportJob& job, const ImportSettings& settings)
    : ReportContext((job.flags & ReportJob::kByParagraphs) != 0, job.amountOfContext),
      results_(results),
      job_(job),
      import_(&lx::defaultAlphabet(), settings) {
  logJob();
  if (!job.output) return;
  outputType_ = job.output->outputFormat;
  converter_ = makeConverter(*job.output, 0);
}

ConvertReportMaker::~ConvertReportMaker() {
  import_.close();
  converter_.reset();
}

void ConvertReportMaker::logJob() const {
  // Leaves before any text is built when logging is off.
  if (!debugLogIsActive()) return;
  DString d(2048);
  d << "SearchReportJob: \n";
  d << "    flags:           " << job_.flags << "\n";
  d << "    amountOfContext: " << job_.amountOfContext << "\n";
  if (const OutputSpec* o = job_.output) {
    d << "    header:          " << orNull(o->header) << "\n";
    d << "    footer:          " << orNull(o->footer) << "\n";
    d << "    beforeHit:       " << orNull(o->beforeHit) << "\n";
    d << "    afterHit:        " << orNull(o->afterHit) << "\n";
    d << "    outputFile:      " << orNull(o->outputFile) << "\n";
  } else {
    d << "    output: (null)\n";
  }
  d << "    contextHeader:    " << orNull(job_.contextHeader) << "\n";
  d << "    fileHeader:       " << orNull(job_.fileHeader);
  debugLog(d.text());
}

// A null value becomes an empty string, so callers can pass record fields as they are. The file
// header template itself is not escaped, because it may carry the caller's markup.
std::string ConvertReportMaker::escapeValue(const char* value, int32_t outputType) {
  if (!value) return "";
  if (outputType == GenericConverter::kTypeHtml) {
    DString escaped(256);
    escaped.appendHtmlEscaped(value);
    return escaped.text();
  }
  if (outputType == GenericConverter::kTypeRtf) {
    RtfMaker escaped(256);
    for (const char* p = value; *p; ++p) escaped.putChar(*p);
    return escaped.text();
  }
  return value;
}

// The answer is about the output alone: items that cannot be read still leave it at 0. The order
// is footer, then terminateOutput, since the end of the output has to follow the last text.
int32_t ConvertReportMaker::makeReport() {
  if (!converter_ || !converter_->ready()) return -1;
  converter_->putHeader();
  if (job_.flags & ReportJob::kAllItems) {
    // The order is reset before its size is taken, so n counts the full set rather than an earlier
    // selection.
    results_.resetOrder();
    const auto n = static_cast<int32_t>(results_.order().size());
    for (int32_t i = 0; i < n; ++i) reportOneFile(i);
  } else {
    for (int32_t i = 0; i < job_.itemCount; ++i) reportOneFile(job_.itemList[i]);
  }
  converter_->putFooter();
  converter_->terminateOutput();
  return 0;
}

void ConvertReportMaker::writeFileHeader(const CSearchResultsItem& item) {
  if (isBlank(job_.fileHeader)) return;
  const lxhSearchNotificationItem& r = item.record();
  const std::string name = r.fileName ? r.fileName : "";
  // Either kind of slash separates folder and file: "docs/sub/a.txt" gives "a.txt" and "docs/sub".
  // A name without a slash is all file, with an empty folder.
  const size_t slash = name.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
  char date[32];
  // Month, day and two-digit year, each padded with a zero: 5 March 2007 becomes 03/05/07.
  std::snprintf(date, sizeof date, "%2.2d/%2.2d/%2.2d", r.modified.month, r.modified.day, r.modified.year % 100);
  std::string text = job_.fileHeader;
  // Numbers and date go in unescaped, while name, folder and title may hold characters with a
  // meaning in HTML or RTF and pass through escapeValue first.
  replaceAll(text, "%%Hits%%", std::to_string(r.hitCount));
  replaceAll(text, "%%Size%%", std::to_string(r.size));
  replaceAll(text, "%%Date%%", date);
  replaceAll(text, "%%Filename%%", escapeValue(file.c_str(), outputType_));
  replaceAll(text, "%%Location%%", escapeValue(folder.c_str(), outputType_));
  replaceAll(text, "%%Title%%", escapeValue(r.title, outputType_));
  converter_->writeRaw(text.data(), text.size());
}

// The base class decides whether a header is due; a blank context header switches it off
// altogether. Page 0 is shown as 1, and firstWord is raised by one, so 41 is shown as 42.
void ConvertReportMaker::passageBreak(const ReportBlock& block, bool headerDue) {
  if (!headerDue || isBlank(job_.contextHeader)) return;
  std::string text = job_.contextHeader;
  replaceAll(text, "%%Page%%", grouped(block.line.page == 0 ? 1 : block.line.page));
  replaceAll(text, "%%Paragraph%%", grouped(block.line.paragraph));
  replaceAll(text, "%%Word%%", grouped(block.line.firstWord + 1));
  converter_->writeRaw(text.data(), text.size());
}

void ConvertReportMaker::writeBlock(const ReportBlock& block) {
  TextLine line;
  // The block is const, so the indent is adjusted on a copy.
  line.assign(block.line);
  converter_->normalizeIndent(line);
  converter_->convertLine(line);
}

// An item outside the set gets a line of text and returns before beginText, so it needs no
// endText. From beginText on, each way out calls endText, including a failed open and a parse
// error. Passages written before a parse error stay in the report.
void ConvertReportMaker::reportOneFile(int32_t n) {
  beginDocument(&import_);
  lx::logJoinedNumber("ConvertReportMaker -- reportOneFile ", n);
  CSearchResultsItem item;
  if (results_.getDocInfo(n, item) != 0) {
    const std::string text = "Unable to access item from search results: " + std::to_string(n);
    converter_->putText(text.data(), static_cast<int32_t>(text.size()));
    return;
  }
  const lxhSearchNotificationItem& r = item.record();
  const char* name = r.fileName ? r.fileName : "";
  writeFileHeader(item);
  converter_->beginText(r.hitCount);
  lx::logJoined("  file = ", name);
  try {
    import_.setAlphabet(r.indexPath);
    if (import_.open(name) != 0) {
      ErrorMessage message(kMessageNoAccess, name);
      message.addText(import_.errorText().text());
      message.report(job_.errorHandler, false);
      converter_->lineBreak();
      const char* text = shown(message.text());
      converter_->putText(text, static_cast<int32_t>(std::strlen(text)));
      // The line breaks on both sides keep the error on a line of its own within the report.
      converter_->lineBreak();
      converter_->endText();
      return;
    }
    readDocument(item, name);
  } catch (const ImportFileException& e) {
    ErrorMessage message(kMessageParseError, isBlank(name) ? "????" : name);
    message.addText(e.message());
    message.report(job_.errorHandler, false);
  }
  import_.close();
  converter_->endText();
}

void ConvertReportMaker::readDocument(const CSearchResultsItem& item, const char* name) {
  const lxhSearchNotificationItem& r = item.record();
  // The stored time is compared byte for byte with the file's own. The word map from the index is
  // loaded only when they agree, since its positions describe the text as it was indexed; a
  // changed file is still reported, with a warning.
  const bool changed = std::memcmp(&import_.info().fileInfo.modified, &r.modified, sizeof r.modified) != 0;
  if (changed) {
    ErrorMessage("File has been modified since it was indexed.  Hit highlighting may be incorrect.  File = %s", name)
        .report(job_.errorHandler, false);
  } else if (!item.wordMap().empty()) {
    loadWordMap(item.wordMap().data(), static_cast<int32_t>(item.wordMap().size()));
  }
  std::vector<int32_t> hits(item.hits().begin(), item.hits().end());
  // Ascending order makes the passages follow the document, and a repeated hit is asked for once:
  // {7, 3, 7} becomes 3, 7.
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  CiteTable table;
  fillCiteTableFromArray(hits.data(), static_cast<int32_t>(hits.size()), table);
  import_.setHits(&table);
  import_.rewind();
  // Numbers below 1 are skipped before the cast, which would turn -1 into 4294967295.
  for (int32_t h : hits)
    if (h > 0) showContext(static_cast<uint32_t>(h));
}
