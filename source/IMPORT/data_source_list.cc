#include "IMPORT/data_source_list.h"

#include <cstring>

#include "IMPORT/container_path.h"
#include "IMPORT/input_source_ex.h"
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
  source->loadFromSource(&doc);
  if (doc.release) doc.release(doc.data);
  return source;
}

// Splits a path at its last '/' into folder and file parts, as a PathName
// holding it would (its first kCapacity - 1 characters): the folder of
// "/x" is "/", a name without '/' has an empty folder.
static void splitAtSlash(const char* text, XString& folder, XString& file) {
  const int n = static_cast<int>(strnlen(text, PathName::kCapacity - 1));
  int slash = n - 1;
  while (slash >= 0 && text[slash] != '/') --slash;
  folder.clear();
  folder.appendBytes(text, slash < 0 ? 0 : (slash == 0 ? 1 : slash));
  file.clear();
  file.appendBytes(text + slash + 1, n - slash - 1);
}

void splitDocumentName(XString& location, XString& shortName, const char* name,
                       const char* displayName) {
  location.clear();
  shortName.clear();
  if (!name) name = "";
  // Called for every found document: a plain name is split without making
  // a container path.
  if (isContainerPath(name)) {
    ContainerPath path(name);
    path.getContainerFile(location);
    XString item;
    path.getItemName(item);
    if (item.findChar('/') >= 0) {
      XString folder;
      splitAtSlash(item.text(), folder, shortName);
      location << " --> " << folder.text();
    } else {
      shortName = item;
    }
    return;
  }
  splitAtSlash(name, location, shortName);
  if (!displayName || isBlank(displayName)) return;
  if (std::strchr(displayName, '/'))
    splitAtSlash(displayName, location, shortName);
  else
    shortName.assign(displayName);
}
