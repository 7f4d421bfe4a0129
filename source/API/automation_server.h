// AutomationServer: the one class that clients create by name
// ("LexhoundEngine.Server"). It initialises the engine through the lxhvb
// exports and makes the other automation objects. The enumerations that
// clients see as constants stand here too.
#pragma once

#include <cstdint>
#include <string>

#include "API/automation_object.h"
#include "API/lxh_job_records.h"
#include "API/lxh_results_api.h"

namespace lx {

constexpr const char* kServerProgId = "LexhoundEngine.Server";

// BuildNumberEnum
constexpr int32_t kBuildNumber = 5255;

// The type library's IndexingStep and SortType are IndexingStep
// (lxh_job_records.h) and SortFlags (lxh_results_api.h).

// OutputFormat: the converters' output types.
enum OutputFormat : int32_t {
  itHTML = 226,
  itAnsi = 202,
  itRTF = 212,
};

// ErrorCode: message numbers of a job's error list.
enum ErrorCode : int32_t {
  lxhErAccIndex = 1,
  lxhAskDiskFullOverride = 2,
  lxhErOpenTemp = 3,
  lxhInfNoFilesToIndex = 4,
  lxhErIxWrongVersion = 5,
  lxhErIxInterrupted = 6,
  lxhErAccDirectory = 7,
  lxhErWorkDirFail = 8,
  lxhErAccFile = 9,
  lxhErFileCorrupt = 10,
  lxhErIndexFull = 11,
  lxhErTimeout = 13,
  lxhErBadRequest = 116,
  lxhErNoFilesRetrieved = 122,
  lxhErMaxWords = 137,
  lxhErDiskFull = 159,
};

class AutomationServer : public AutomationObject {
 public:
  AutomationServer();

  // -1 once the engine accepted it, else 0; a second call without Shutdown
  // answers the stored value and leaves the engine alone.
  int16_t initialize();
  // Ends this server's use of the engine (only when its initialisation
  // succeeded).
  void shutdown();

 private:
  ~AutomationServer() override;
  static const DispatchTable& table();
  void setMessageHandler(IDispatch* handler);

  std::string debugLogName_;
  std::string homeDir_;
  std::string privateDir_;
  int32_t sendTestError_ = 0;
  int32_t sendTestInfo_ = 0;
  int32_t sendTestQuestion_ = 0;
  int16_t majorVersion_ = 0;
  int16_t minorVersion_ = 0;
  int32_t build_ = 0;
  int16_t initialized_ = 0;
  int32_t initializeCalled_ = 0;
  std::string initMessage_ = "Not initialized";
  IDispatch* messageHandler_ = nullptr;  // a counted reference
};

// A new server with one reference for the caller; null when memory is short.
AutomationServer* newAutomationServer();

}  // namespace lx
