/*
 * Writes a report on chosen documents of a result set that the object owns. The client stores
 * properties and marks documents in selected_, then execute builds an OutputSpec and a ReportJob
 * from them and passes both to lxhSR_MakeReport. While the report runs, that call comes back
 * through two static callbacks: writeCB collects text in output_, and statusCB answers whether to
 * stop. They share outputFull_, which execute resets before a run.
 */
#include "API/search_report_job.h"

#include <new>

#include "API/job_error_info.h"
#include "API/lxh_results_api.h"
#include "OBJECTS/debug_log.h"
#include "SEARCH/search_results.h"

namespace lx {

namespace {

using automation::storedLong;
using automation::storedSwitch;
using automation::storedText;

}  // namespace

const DispatchTable& SearchReportJob::table() {
  using J = SearchReportJob;
  static const DispatchTable t = {
      storedText<J>("BeforeHit", 1, &J::beforeHit_),
      storedText<J>("AfterHit", 2, &J::afterHit_),
      storedText<J>("Header", 3, &J::header_),
      storedText<J>("FileHeader", 4, &J::fileHeader_),
      storedText<J>("ContextHeader", 5, &J::contextHeader_),
      storedLong<J>("WordsOfContext", 6, &J::wordsOfContext_),
      storedLong<J>("ParagraphsOfContext", 7, &J::paragraphsOfContext_),
      storedLong<J>("OutputFormat", 8, &J::outputFormat_),
      storedText<J>("OutputFile", 9, &J::outputFile_),
      storedLong<J>("TimeoutSeconds", 10, &J::timeoutSeconds_),
      storedSwitch<J>("OutputToString", 11, &J::outputToString_),
      storedLong<J>("OutputStringMaxSize", 12, &J::outputStringMaxSize_),
      storedText<J>("Footer", 13, &J::footer_),
      automation::newObject<J>("Errors", 14, MemberKind::kReadOnly, [](J& j) { return j.errors(); }, true),
      automation::readOnlyText<J>("OutputString", 15, &J::output_),
      automation::action<J>("Execute", 16, [](J& j) { j.execute(); }),
      {"SelectItems", 17, MemberKind::kMethod, VT_EMPTY, {VT_I4, VT_I4},
       [](DispatchObject& self, VARIANT* args, VARIANT*) {
         static_cast<J&>(self).selectItems(args[0].lVal, args[1].lVal);
         return S_OK;
       },
       nullptr},
      automation::action<J>("ClearSelections", 18, [](J& j) { j.selectAll(false); }),
      automation::action<J>("SelectAll", 19, [](J& j) { j.selectAll(true); }),
  };
  return t;
}

// There is one flag per document, all off at first, so a report made without a selection covers no
// documents.
SearchReportJob::SearchReportJob(CSearchResults* set)
    : AutomationObject(table(), kIidSearchReportJob),
      set_(set),
      selected_(static_cast<size_t>(set->documentCount()), false) {
  output_.reserve(1024);
}

SearchReportJob::~SearchReportJob() { tag_ = 0; }

// Both ends are included, and the range is clipped to the set. With two documents, 0 to 99 marks
// both, -5 to 0 marks the first, and 1 to 0 marks none. Marks from earlier calls stay.
void SearchReportJob::selectItems(int32_t first, int32_t last) {
  for (int32_t i = first < 0 ? 0 : first; i <= last && i < static_cast<int32_t>(selected_.size()); ++i)
    selected_[static_cast<size_t>(i)] = true;
}

void SearchReportJob::selectAll(bool on) { selected_.assign(selected_.size(), on); }

IDispatch* SearchReportJob::errors() const { return newJobErrorInfo(errors_); }

void SearchReportJob::execute() {
  // This has to be cleared together with the text. If it stayed set from a run that hit the limit,
  // statusCB would stop the new run at its first poll.
  outputFull_ = false;
  output_.clear();
  // Each run has its own errors, so a later run's are never lost past the limit.
  errors_.clear();
  // output and job are locals that borrow the property strings, so they must stay alive and
  // unchanged until lxhSR_MakeReport returns.
  OutputSpec output;
  output.outputFormat = outputFormat_;
  output.beforeHit = beforeHit_.c_str();
  output.afterHit = afterHit_.c_str();
  output.header = header_.c_str();
  output.footer = footer_.c_str();
  // The text goes either to writeCB or to the named file, not to both.
  if (outputToString_) {
    output.pOutputFn = &SearchReportJob::writeCB;
    output.pOutputData = this;
  } else {
    output.outputFile = outputFile_.c_str();
  }
  ReportJob job;
  job.output = &output;
  job.fileHeader = fileHeader_.c_str();
  job.contextHeader = contextHeader_.c_str();
  job.timeoutSeconds = timeoutSeconds_;
  job.errorHandler = &errors_;
  job.pReportCallBack = &SearchReportJob::statusCB;
  job.pReportData = this;
  // Paragraphs win when both amounts are set: 2 paragraphs and 10 words give 2 paragraphs. When
  // both are 0, the report uses 3 paragraphs.
  if (paragraphsOfContext_ != 0) {
    job.flags = ReportJob::kByParagraphs;
    job.amountOfContext = paragraphsOfContext_;
  } else if (wordsOfContext_ != 0) {
    job.flags = 2;  // by words
    job.amountOfContext = wordsOfContext_;
  } else {
    job.flags = ReportJob::kByParagraphs;
    job.amountOfContext = 3;
  }
  std::vector<int32_t> items;
  for (int32_t i = 0; i < set_->documentCount(); ++i) {
    if (i >= static_cast<int32_t>(selected_.size()) || !selected_[static_cast<size_t>(i)]) continue;
    items.push_back(i);
    // The document's name is looked up only for the log line, so that work is skipped when logging
    // is off.
    if (debugLogIsActive()) {
      CSearchResultsItem item;
      const char* name = set_->getDocInfo(i, item) == 0 && item.record().fileName ? item.record().fileName : "";
      const std::string line = "Selected for report: #" + std::to_string(i) + " = " + name;
      debugLog(line.c_str());
    }
  }
  // An empty selection is passed as a null list with a count of 0, and the report then names no
  // documents.
  job.itemList = items.empty() ? nullptr : items.data();
  job.itemCount = static_cast<int32_t>(items.size());
  lxhSR_MakeReport(set_.get(), &job);
}

int32_t SearchReportJob::writeCB(void* data, const char* bytes, int32_t n) {
  auto* self = static_cast<SearchReportJob*>(data);
  // The pointer arrives untyped, so the tag is compared before other fields are used; on a
  // mismatch nothing is stored.
  if (!self || self->tag_ != kTag) {
    debugLog("SearchReportJob: output for an unknown job");
    return 0;
  }
  // outputFull_ is passed along so that reaching OutputStringMaxSize can be recorded; statusCB
  // acts on it later.
  return appendBounded(self->output_, self->outputFull_, self->outputStringMaxSize_, bytes, n);
}

int32_t SearchReportJob::statusCB(void* data, ReportMessage* message) {
  auto* self = static_cast<SearchReportJob*>(data);
  if (!self || self->tag_ != kTag || !message) {
    debugLog("SearchReportJob: report for an unknown job");
    return 0;
  }
  // -1 asks the report to stop, 0 lets it go on. The answer is given both in the message and as
  // the return value.
  message->answer = self->outputFull_ ? -1 : 0;
  return message->answer;
}

IDispatch* newSearchReportJob(CSearchResults* set) {
  auto* object = new (std::nothrow) SearchReportJob(set);
  // The constructor did not run, so nothing owns set yet. Freeing it here means that callers give
  // it up in either case.
  if (!object) delete set;
  return object;
}

}  // namespace lx
