// The one object behind the C exports: it exists between the first
// lxhsDoInit and the lxhsDoShutDown that brings its use count to zero, and
// owns the engine instance. Each operation is called only by the export of
// the same name, after that export's checks.
#pragma once

#include <cstdint>

#include "API/lexhound_instance.h"
#include "API/lxh_index_info.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "API/lxh_options.h"

class dllInterface {
 public:
  dllInterface() = default;
  ~dllInterface();
  dllInterface(const dllInterface&) = delete;
  dllInterface& operator=(const dllInterface&) = delete;

  // The object while the engine is initialised, else null.
  static dllInterface* current();

  int32_t DoInit(lxhInitInfo& info);
  int32_t DoShutDown();
  int32_t DoIndexJob(lxhIndexJob& job);
  int32_t DoSearchJob(lxhSearchJob& job);
  int32_t GetIndexInfo(const char* indexPath, lxhIndexInfo& info);
  void GetIndexList(int16_t* count, char* buffer, int32_t bufferSize, int32_t* sizeNeeded);
  int32_t DeleteIndex(const char* indexPath);
  int32_t SetOptions(const lxhOptions& options);
  int32_t GetOptions(lxhOptions& options);
  int32_t DoGetFileText(const char* documentName, const char* outputName);
  int32_t RunScript(const char* scriptName);
  void* CreateSearcher();
  void DeleteSearcher(void* searcher);

  int16_t useCount() const { return useCount_; }
  LexhoundInstance* instance() const { return instance_; }

 private:
  int16_t useCount_ = 0;
  LexhoundInstance* instance_ = nullptr;
};

namespace lx {

// Runs once per process at the first successful initialisation: loads the
// external viewer modules of the home folder's "viewers" folder.
using ExternalViewerLoader = void (*)();
void setExternalViewerLoader(ExternalViewerLoader loader);

}  // namespace lx
