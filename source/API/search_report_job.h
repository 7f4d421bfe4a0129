// SearchReportJob: the automation object that writes a report of the
// selected documents of a copy of a result set, into a file or into
// OutputString (kept to at most OutputStringMaxSize bytes: the job then
// stops at its next abort poll).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "API/automation_members.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"

class CSearchResults;

namespace lx {

class SearchReportJob : public AutomationObject {
 public:
  static constexpr uint32_t kTag = 0x11112222;

  // Owns set.
  explicit SearchReportJob(CSearchResults* set);
  ~SearchReportJob() override;

  void execute();
  void selectItems(int32_t first, int32_t last);
  void selectAll(bool on);
  IDispatch* errors() const;
  const std::string& outputString() const { return output_; }

  static int32_t writeCB(void* data, const char* bytes, int32_t n);
  static int32_t statusCB(void* data, ReportMessage* message);

 private:
  static const DispatchTable& table();

  uint32_t tag_ = kTag;
  lxhErrorHandler errors_{20, 4096};
  std::unique_ptr<CSearchResults> set_;
  std::vector<bool> selected_;
  bool outputFull_ = false;
  std::string output_;

  std::string beforeHit_, afterHit_, header_, fileHeader_, contextHeader_, outputFile_, footer_;
  int32_t wordsOfContext_ = 0, paragraphsOfContext_ = 0, outputFormat_ = 226, timeoutSeconds_ = 0,
          outputStringMaxSize_ = 0;
  int32_t outputToString_ = 0;
};

// A new SearchReportJob owning set (freed here when memory is short); null then.
IDispatch* newSearchReportJob(CSearchResults* set);

}  // namespace lx
