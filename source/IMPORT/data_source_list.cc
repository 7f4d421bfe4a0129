/*
 * Keeps providers in registration order and routes a document name to the first whose prefix
 * begins it. findProvider makes that choice for both open calls, which then go through the
 * provider's own callbacks with its data pointer.
 */
#include "IMPORT/data_source_list.h"

#include <cstring>

#include "IMPORT/input_source_ex.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/text_utils.h"

DataSourceList::DataSourceList() = default;

void DataSourceList::addProvider(const DataSourceProviderInfo& info) {
  DataSourceProviderInfo copy;
  std::memcpy(static_cast<void*>(&copy), &info, sizeof(copy));
  copy.structSize = sizeof(DataSourceProviderInfo);
  if (providers_.put(count_, copy) == 0) ++count_;
}

int DataSourceList::findProvider(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < count_; ++i) {
    const char* prefix = providers_.at(i).name;
    // An empty prefix is passed over, since comparing zero characters would match every name.
    if (prefix && *prefix && std::strncmp(name, prefix, std::strlen(prefix)) == 0) return i;
  }
  return -1;
}

int32_t DataSourceList::openDataSource(const char* name, DataSourceRecord* out) {
  const int i = findProvider(name);
  if (i < 0 || !providers_.at(i).openDataSource) return -1;
  const DataSourceProviderInfo& p = providers_.at(i);
  return p.openDataSource(p.data, name, out);
}

InputSourceEx* DataSourceList::openDocument(const char* name) {
  const int i = findProvider(name);
  if (i < 0 || !providers_.at(i).openDocument) return nullptr;
  const DataSourceProviderInfo& p = providers_.at(i);
  lxhInputSource doc;
  if (p.openDocument(p.data, name, &doc) == -1) return nullptr;
  auto* source = new InputSourceEx;
  // The copy must be made before the release below, after which the provider may free what doc
  // points at.
  source->loadFromSource(&doc);
  if (doc.release) doc.release(doc.data);
  return source;
}
