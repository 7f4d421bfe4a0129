// Resources compiled into a module: texts, icon groups, bitmaps and dialog
// templates by number. A module's resource step turns its text source into a
// ResourceTable that registers itself when the module loads; code finds it
// through the module's instance, the address the module is loaded at.
#pragma once

#include <cstdint>

#include "platform/gdi_objects.h"

namespace lx {

// A module's load address; null stands for none.
using HINSTANCE = void*;

// The instance of the module (library or program) that holds address; null
// when unknown.
HINSTANCE moduleInstanceOf(const void* address);

struct ResourceImage {
  int32_t width;
  int32_t height;
  const uint8_t* rgba;  // width x height x 4 bytes, rows from the top
};

struct ResourceString {
  uint32_t id;
  const char16_t* text;  // null-terminated
};

// One picture of an icon group; a group is every entry with its id.
struct ResourceIcon {
  uint32_t groupId;
  ResourceImage image;
};

struct ResourceBitmap {
  uint32_t id;
  ResourceImage image;
};

struct ResourceControl {
  int32_t id;
  const char* kind;      // "button", "label", "edit" ...: the resource step's kinds
  const char16_t* text;  // null-terminated
};

struct ResourceDialog {
  uint32_t id;
  const char16_t* caption;
  const ResourceControl* controls;
  uint32_t controlCount;
};

struct ResourceTable {
  uint16_t language;
  const ResourceString* strings;
  uint32_t stringCount;
  const ResourceIcon* icons;
  uint32_t iconCount;
  const ResourceBitmap* bitmaps;
  uint32_t bitmapCount;
  const ResourceDialog* dialogs;
  uint32_t dialogCount;
};

// Makes a table known under the instance of the module that holds it.
// Answers true (generated tables keep the answer in a static to run it at
// load time).
bool registerModuleResources(const ResourceTable* table);

// Copies at most units - 1 units of text id and a null into buffer: the units
// copied, 0 when the module has no such text (buffer then holds an empty text
// when units > 0).
int32_t LoadStringW(HINSTANCE instance, uint32_t id, char16_t* buffer, int32_t units);

// The picture of icon group id that suits size: the one of that size, else
// the smallest larger one, else the largest; null when the group is missing.
// The caller destroys it.
HICON loadIconResource(HINSTANCE instance, uint32_t groupId, int32_t size);

// Bitmap id (the caller deletes it); null when missing.
HBITMAP loadBitmapResource(HINSTANCE instance, uint32_t id);

// Dialog template id, owned by the module; null when missing.
const ResourceDialog* findDialogResource(HINSTANCE instance, uint32_t id);

}  // namespace lx
