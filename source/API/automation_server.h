// AutomationServer: the one class that clients create by name
// ("LexhoundEngine.Server"). It initialises the engine through the lxhvb
// exports and makes the other automation objects. The enumerations that
// clients see as constants stand here too.
#pragma once

#include <cstdint>
#include <string>

#include "API/automation_object.h"

namespace lx {

constexpr const char* kServerProgId = "LexhoundEngine.Server";

// BuildNumberEnum
constexpr int32_t kBuildNumber = 5255;

// IndexingStep: the indexer's progress steps.
enum IndexingStep : int32_t {
  ixStepNone = 0,
  ixStepBegin = 1,
  ixStepCreatingIndex = 2,
  ixStepCheckingFiles = 3,
  ixStepReadingFiles = 4,
  ixStepStoringWords = 5,
  ixStepMerging = 6,
  ixStepCompressing = 7,
  ixStepDone = 8,
};

// SortType: the flags of the result-set sort.
enum SortType : int32_t {
  stSortDescending = 0,
  stSortAscending = 2,
  stSortByName = 4,
  stSortByDate = 8,
  stSortByHits = 16,
  stSortBySize = 32,
  stSortByUserField = 64,
  stSortByIndex = 128,
  stSortByType = 256,
  stSortByTitle = 512,
  stSortByLocation = 1024,
  stSortByTime = 2048,
  stSortCaseInsensitive = 65536,
  stSortNumeric = 131072,
};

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
