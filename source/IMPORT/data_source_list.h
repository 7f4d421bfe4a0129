// The data-source providers of external modules. A provider claims every
// document name that begins with its prefix (compared with case), e.g.
// "odbc://...".
#pragma once

#include <cstdint>

#include "API/viewer_records.h"
#include "OBJECTS/array_v.h"

class InputSourceEx;

class DataSourceList {
 public:
  DataSourceList();
  DataSourceList(const DataSourceList&) = delete;
  DataSourceList& operator=(const DataSourceList&) = delete;

  // Keeps a copy of the provider's record.
  void addProvider(const DataSourceProviderInfo& info);
  int count() const { return count_; }
  // Index of the first provider whose prefix begins name; -1 when none.
  int findProvider(const char* name) const;
  // The claiming provider's open-data-source function; -1 when none claims.
  int32_t openDataSource(const char* name, DataSourceRecord* out);
  // The document copied into memory (the provider's record then released);
  // null when no provider claims the name or its open fails. Caller owns.
  InputSourceEx* openDocument(const char* name);

 private:
  ArrayV<DataSourceProviderInfo> providers_{32, 1};  // in registration order
  int32_t count_ = 0;                                // providers held
};
