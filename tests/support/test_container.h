// A container format for tests: a document's items are parsed from its
// bytes by the test's own parser and served from memory through the
// container callbacks. An item named "!throw" makes the walk fail as a
// damaged archive does. Header only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "API/file_info.h"
#include "API/lxh_input_source.h"
#include "API/text_block.h"
#include "API/viewer_info.h"
#include "IMPORT/import_file_exception.h"

namespace lxtest {

// One item as the parser yields it. With declared 10 and content "abc", lookups report 10 bytes
// while extraction yields 3, so a test can make a container that misstates a size.
struct ContainerItem {
  std::string name;
  uint32_t flags = 0;
  std::string content;
  int64_t declared = -1;  // the size the container claims; -1: the content's size
};

using ContainerParser = std::vector<ContainerItem> (*)(const std::string& bytes);

namespace container_detail {

// The state behind the void* handle the callbacks receive: makeBox allocates it and destroyBox
// deletes it. The cursor belongs to the walk by boxFirst and boxNext; lookups by name or index
// leave it alone.
struct Box {
  std::string name;
  std::vector<ContainerItem> items;
  size_t cursor = 0;
};

// Parse is a template argument because the callback is a plain function pointer and has no
// parameter to carry a parser.
template <ContainerParser Parse>
void* makeBox(lxhInputSource* source) {
  std::string bytes(source->size, '\0');
  // Starts from the beginning wherever an earlier reader left the source. The items are parsed
  // from this one copy, so later callbacks never go back to the source.
  source->seek(source->data, 0);
  if (source->size) source->read(source->data, bytes.data(), static_cast<int32_t>(source->size));
  auto* box = new Box;
  box->name = source->name ? source->name : "";
  box->items = Parse(bytes);
  return box;
}
inline void destroyBox(void* h) { delete static_cast<Box*>(h); }
inline void boxInfo(void* h, FileInfo* info) {
  std::snprintf(info->name, sizeof info->name, "%s", static_cast<Box*>(h)->name.c_str());
}
inline int32_t boxCount(void* h) { return static_cast<int32_t>(static_cast<Box*>(h)->items.size()); }
// The lookups by walk, name and index all end here: 0 with info filled in, or -1 past the last
// item.
inline int32_t boxItem(Box* box, size_t i, ContainerItemInfo* info) {
  if (i >= box->items.size()) return -1;
  const ContainerItem& it = box->items[i];
  // Thrown only when this item is reached, so a walk serves the items before it normally and then
  // fails.
  if (it.name == "!throw") throw ImportFileException(box->name.c_str(), "Box is damaged");
  info->clear();
  std::snprintf(info->itemName, sizeof info->itemName, "%s", it.name.c_str());
  // Extraction finds the content by this index, so its callers must pass an info that a lookup on
  // the same box filled in.
  info->index = static_cast<uint32_t>(i);
  info->info.size = static_cast<uint32_t>(it.declared < 0 ? it.content.size() : static_cast<size_t>(it.declared));
  info->info.itemFlags = it.flags;
  return 0;
}
inline int32_t boxFirst(void* h, ContainerItemInfo* info) {
  Box* box = static_cast<Box*>(h);
  box->cursor = 0;
  return boxItem(box, 0, info);
}
inline int32_t boxNext(void* h, ContainerItemInfo* info) {
  Box* box = static_cast<Box*>(h);
  // The cursor moves before the lookup: after boxFirst leaves it at 0, the first boxNext serves
  // item 1.
  return boxItem(box, ++box->cursor, info);
}
inline int32_t boxByName(void* h, const char* name, ContainerItemInfo* info) {
  Box* box = static_cast<Box*>(h);
  for (size_t i = 0; i < box->items.size(); ++i)
    if (box->items[i].name == name) return boxItem(box, i, info);
  return -1;
}
inline int32_t boxByIndex(void* h, uint32_t index, ContainerItemInfo* info) {
  return boxItem(static_cast<Box*>(h), index, info);
}
inline int32_t boxToMem(void* h, ContainerItemInfo* info, void* buffer, uint32_t size) {
  const std::string& c = static_cast<Box*>(h)->items[info->index].content;
  // Copies no more than the buffer holds. When the content is shorter, the rest of the buffer
  // stays as it was and the result is still 0.
  std::memcpy(buffer, c.data(), std::min<size_t>(c.size(), size));
  return 0;
}
inline int32_t boxToFile(void* h, ContainerItemInfo* info, const char* fileName) {
  const std::string& c = static_cast<Box*>(h)->items[info->index].content;
  // Replaces an existing file and writes the actual content, whatever size was declared.
  FILE* f = std::fopen(fileName, "wb");
  if (!f) return -1;
  std::fwrite(c.data(), 1, c.size(), f);
  std::fclose(f);
  return 0;
}

}  // namespace container_detail

// The registration of a container format whose documents begin with
// signature (kept by the caller); items come from Parse.
template <ContainerParser Parse>
ViewerInfo containerFormat(const char* name, uint16_t typeId, const uint8_t* signature, int16_t signatureLength) {
  namespace d = container_detail;
  ViewerInfo box;
  std::snprintf(box.name, sizeof box.name, "%s", name);
  box.typeId = typeId;
  box.flags = ViewerInfo::kContainer;
  box.signature = signature;
  box.signatureLength = signatureLength;
  box.signatureScore = 100;
  // The only callback that depends on Parse; the others work on the parsed items and are shared by
  // all formats made here.
  box.makeViewer = &d::makeBox<Parse>;
  box.destroyViewer = &d::destroyBox;
  box.getFileInfo = &d::boxInfo;
  box.getCount = &d::boxCount;
  box.getFirst = &d::boxFirst;
  box.getNext = &d::boxNext;
  box.getInfoByName = &d::boxByName;
  box.getInfoByIndex = &d::boxByIndex;
  box.extractToMem = &d::boxToMem;
  box.extractToFile = &d::boxToFile;
  box.extractToMemAllowed = 1;
  return box;
}

}  // namespace lxtest
