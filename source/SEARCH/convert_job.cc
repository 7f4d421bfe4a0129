/*
 * Converts one document to plain text, RTF or HTML with its hit words marked. convertFileJob picks
 * the path: HTML input with HTML output goes to convertHtmlFile, the rest to a ConvertJob. There
 * the constructor opens the input, then the output, and run() pulls blocks from the import side
 * and hands them to the converter until the document ends or the abort checker answers nonzero. A
 * failed constructor leaves ready_ false, and run() then answers -1 without writing.
 */
#include "SEARCH/convert_job.h"

#include <algorithm>
#include <vector>

#include "API/lxh_input_source.h"
#include "IMPORT/html_highlighter.h"
#include "IMPORT/import_file_exception.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/text_utils.h"

namespace {

const char* textOrEmpty(const char* text) { return text ? text : ""; }

const char* nameOf(const lxhFileConvertJob& job) {
  if (job.inputSource) return job.inputSource->name;
  return job.inputFile;
}

void reportParseError(lxhErrorHandler* errors, const char* name) {
  ErrorMessage(ConvertJob::kMessageParseError, isBlank(name) ? "????" : name).report(errors, false);
}

}  // namespace

// The flag settles it for either kind of input. Without it an input source is never taken as HTML,
// whatever its name, because the patterns are tried on inputFile alone.
bool isHtmlInput(const lxhFileConvertJob& job) {
  if (job.flags & lxhConvertInputIsHtml) return true;
  if (job.inputSource || !job.inputFile) return false;
  return wildcardMatch(job.inputFile, "*.htm*") || wildcardMatch(job.inputFile, "*.HTM*");
}

ConvertJob::ConvertJob(lxhFileConvertJob& job, const ImportSettings& settings)
    : job_(job), abort_(JobAbortChecker::forJob(job, lx::pollJobHeader)), errors_(job.errorHandler) {
  if (job.output) output_ = *job.output;
  import_ = std::make_unique<ImportFile>(&lx::defaultAlphabet(), settings);
  if (!isBlank(job.alphabetLocation)) import_->setAlphabet(job.alphabetLocation);
  if (job.hits && job.hitCount > 0) {
    fillCiteTableFromArray(job.hits, job.hitCount, hits_);
    import_->setHits(&hits_);
  }

  // Opening can fail by a nonzero answer or by an exception. Both are reported and return before a
  // converter exists, so an unreadable input leaves no output file behind.
  try {
    int opened = -1;
    if (job.inputSource) {
      opened = import_->openInputSource(job.inputSource);
    } else if (job.inputFile) {
      opened = import_->open(job.inputFile);
    } else {
      ErrorMessage("File convert error -- No input supplied").report(errors_, false);
      return;
    }
    if (opened != 0) {
      ErrorMessage(kMessageNoAccess, textOrEmpty(nameOf(job))).report(errors_, false);
      return;
    }
  } catch (const ImportFileException&) {
    reportParseError(errors_, nameOf(job));
    return;
  }

  const bool html = output_.outputFormat == GenericConverter::kTypeHtml;
  metrics_.lineWidth = html ? defaultRightMargin() : kPlainLineWidth;
  import_->setTextMetrics(&metrics_);

  // output_.headText points into headText_ from here on, so headText_ must not change while the
  // converter is in use. The display name is preferred to the input name, and "(none)" serves when
  // both are blank.
  if (html && !findNoCase(textOrEmpty(output_.headText), "<title>")) {
    const FileInfo& info = import_->info().fileInfo;
    const char* title = !isBlank(info.displayName) ? info.displayName : nameOf(job);
    if (isBlank(title)) title = "(none)";
    headText_.clear();
    headText_.appendText("<title>");
    headText_.appendHtmlEscaped(title);
    headText_.appendText("</title>");
    headText_.appendText(output_.headText);
    output_.headText = headText_.text();
  }
  converter_ = makeConverter(output_, job.hitCount, &import_->alphabet());
  ready_ = converter_ && converter_->ready();
}

// Both closings run in the body, while hits_ and metrics_, which import_ was given by address,
// still exist.
ConvertJob::~ConvertJob() {
  converter_.reset();  // closes the output
  if (import_) import_->close();
}

const char* ConvertJob::inputName() const {
  const char* name = nameOf(job_);
  return isBlank(name) ? "????" : name;
}

// A stop or time-out merely ends the loop and leaves the result 0, while a parse error makes it
// -1. Both fall through to the closing calls, so a partial document still gets its end.
int32_t ConvertJob::run() {
  if (!ready_) return -1;
  int32_t result = 0;
  converter_->putHeader();
  converter_->beginText(job_.hitCount);
  TextLine line;
  try {
    while (abort_.checkAbort() == 0) {
      line.clear();
      if (import_->readBlock(&line) == -1) break;
      converter_->normalizeIndent(line);
      converter_->convertLine(line);
    }
  } catch (const ImportFileException&) {
    reportParseError(errors_, inputName());
    result = -1;
  }
  converter_->endText();
  converter_->putFooter();
  converter_->terminateOutput();
  return result;
}

int32_t convertHtmlFile(lxhFileConvertJob& job) {
  if (!job.output) return -1;
  TextConverter output(*job.output);  // opens the output only
  if (!output.ready()) return -1;
  JobAbortChecker abort = JobAbortChecker::forJob(job, lx::pollJobHeader);
  ImportFile alphabetReader(&lx::defaultAlphabet());
  if (!isBlank(job.alphabetLocation)) alphabetReader.setAlphabet(job.alphabetLocation);
  std::ostream& out = output.stream();
  HtmlHighlighter highlighter(out, job, alphabetReader.alphabet(), [&abort] { return abort.checkAbort() != 0; });

  std::vector<int32_t> hits;
  if (job.hits && job.hitCount > 0) hits.assign(job.hits, job.hits + job.hitCount);
  // Puts the highest word first and drops duplicates: {4, 9, 4} becomes 9, 4. The sort has to come
  // first, since unique removes adjacent equals.
  std::sort(hits.begin(), hits.end(), [](int32_t a, int32_t b) { return a > b; });
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());

  if (job.inputSource) {
    highlighter.openInputSource(job.inputSource);
  } else if (highlighter.openFile(job.inputFile) != 0) {
    lx::logJoined("Html highlighter -- unable to open input file ", textOrEmpty(job.inputFile));
    return -1;
  }
  highlighter.setHits(hits.data(), static_cast<int32_t>(hits.size()));
  if (job.flags & lxhConvertHtmlWordNumbers)
    highlighter.runWithWordNumbers();
  else
    highlighter.run();
  output.terminateOutput();
  return 0;
}

int32_t convertFileJob(lxhFileConvertJob& job, const ImportSettings& settings) {
  if (isHtmlInput(job) && job.output && job.output->outputFormat == GenericConverter::kTypeHtml)
    return convertHtmlFile(job);
  ConvertJob convert(job, settings);
  return convert.run();
}
