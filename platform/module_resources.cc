/*
 * Keeps a process-wide list of resource tables, each paired with the load address of the module it
 * lies in. Lookups take the tables of one instance in registration order and scan them by number.
 * Texts are copied into the caller's buffer, pictures become new icon or bitmap objects, and a
 * dialog is answered as a pointer into its table.
 */
#include "platform/module_resources.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

namespace lx {
namespace {

struct Registered {
  HINSTANCE instance;
  const ResourceTable* table;
};

struct Tables {
  std::mutex mutex;
  std::vector<Registered> all;  // guarded by mutex
};

// Built on first use, so a table that registers during a module's static initialisation finds the
// list ready whatever the order.
Tables& tables() {
  static Tables t;
  return t;
}

// The tables of a module, in the order they registered.
std::vector<const ResourceTable*> tablesOf(HINSTANCE instance) {
  std::vector<const ResourceTable*> out;
  if (!instance) return out;
  Tables& t = tables();
  // The lock covers only the list; the tables are read after its release, so they must stay loaded
  // and unchanged.
  std::lock_guard<std::mutex> guard(t.mutex);
  for (const Registered& r : t.all)
    if (r.instance == instance) out.push_back(r.table);
  return out;
}

RgbaImage imageFrom(const ResourceImage& r) {
  RgbaImage image(r.width, r.height);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = r.rgba[i];
  return image;
}

}  // namespace

HINSTANCE moduleInstanceOf(const void* address) {
  Dl_info info;
  if (!address || !dladdr(address, &info)) return nullptr;
  return info.dli_fbase;
}

bool registerModuleResources(const ResourceTable* table) {
  // The table's own address names its module, so a table on the heap is refused.
  HINSTANCE instance = moduleInstanceOf(table);
  if (!table || !instance) return false;
  Tables& t = tables();
  std::lock_guard<std::mutex> guard(t.mutex);
  t.all.push_back({instance, table});
  return true;
}

int32_t LoadStringW(HINSTANCE instance, uint32_t id, char16_t* buffer, int32_t units) {
  if (!buffer || units <= 0) return 0;
  buffer[0] = 0;
  for (const ResourceTable* table : tablesOf(instance)) {
    for (uint32_t i = 0; i < table->stringCount; ++i) {
      if (table->strings[i].id != id) continue;
      const char16_t* text = table->strings[i].text;
      int32_t n = 0;
      // One unit is kept for the null: with units 8, a text of 13 units is cut to 7.
      while (text[n] && n < units - 1) {
        buffer[n] = text[n];
        ++n;
      }
      buffer[n] = 0;
      return n;
    }
  }
  return 0;
}

HICON loadIconResource(HINSTANCE instance, uint32_t groupId, int32_t size) {
  // The best picture is sought across all tables of the module; width 0 stands for none chosen
  // yet.
  const ResourceImage* best = nullptr;
  for (const ResourceTable* table : tablesOf(instance))
    for (uint32_t i = 0; i < table->iconCount; ++i)
      if (table->icons[i].groupId == groupId &&
          suitsSizeBetter(table->icons[i].image.width, best ? best->width : 0, size))
        best = &table->icons[i].image;
  return best ? createIcon(imageFrom(*best)) : nullptr;
}

HBITMAP loadBitmapResource(HINSTANCE instance, uint32_t id) {
  for (const ResourceTable* table : tablesOf(instance))
    for (uint32_t i = 0; i < table->bitmapCount; ++i)
      if (table->bitmaps[i].id == id) return createBitmap(imageFrom(table->bitmaps[i].image));
  return nullptr;
}

const ResourceDialog* findDialogResource(HINSTANCE instance, uint32_t id) {
  for (const ResourceTable* table : tablesOf(instance))
    for (uint32_t i = 0; i < table->dialogCount; ++i)
      if (table->dialogs[i].id == id) return &table->dialogs[i];
  return nullptr;
}

}  // namespace lx
