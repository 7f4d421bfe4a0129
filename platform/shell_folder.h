// The shell namespace over the file system: folders, and items named by
// identifier lists built from path components. The namespace's root (the
// desktop) is the folder "/".
//
// An identifier list is a run of items ended by two zero bytes:
//
//   offset 0  uint16  size of the item in bytes, these two included
//   offset 2  uint8   1 for a folder, 0 for anything else
//   offset 3  ...     the component's name in UTF-8, then a zero byte
//
// Lists are made with an allocator (the shell's unless the caller has its
// own) and freed with the same one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com_base.h"

namespace lx {

class ShellAllocator {
 public:
  virtual ~ShellAllocator() = default;
  virtual void* alloc(size_t bytes) = 0;
  virtual void free(void* block) = 0;
};

// The shell's allocator (malloc and free); it lives as long as the process.
ShellAllocator* shellAllocator();

// Bytes of one item (its first word); 0 at the end of a list.
uint16_t itemIdSize(const uint8_t* item);

// Bytes of a list, its two zero bytes included.
size_t itemIdListSize(const uint8_t* list);

// The name an item carries (offset 3).
std::string itemIdName(const uint8_t* item);

constexpr uint32_t SHGDN_NORMAL = 0x0000;
constexpr uint32_t SHGDN_INFOLDER = 0x0001;
constexpr uint32_t SHGDN_FORPARSING = 0x8000;

constexpr uint32_t SFGAO_FOLDER = 0x20000000;
constexpr uint32_t SFGAO_FILESYSTEM = 0x40000000;
constexpr uint32_t SFGAO_HASSUBFOLDER = 0x80000000;

constexpr uint32_t SHCONTF_FOLDERS = 0x0020;
constexpr uint32_t SHCONTF_NONFOLDERS = 0x0040;

// A display name as a folder hands it out: a wide text made with the shell's
// allocator, an offset into the item, or 8-bit (UTF-8) text in place.
constexpr uint32_t STRRET_WSTR = 0;
constexpr uint32_t STRRET_OFFSET = 1;
constexpr uint32_t STRRET_CSTR = 2;
struct StrRet {
  uint32_t type = STRRET_WSTR;
  char16_t* wide = nullptr;  // STRRET_WSTR
  uint32_t offset = 0;       // STRRET_OFFSET
  char text[260] = {};       // STRRET_CSTR
};

// A command asked of an item's context menu; texts are UTF-8.
struct InvokeCommandInfo {
  uint32_t size = sizeof(InvokeCommandInfo);
  uint32_t mask = 0;
  void* window = nullptr;
  const char* verb = nullptr;
  const char* parameters = nullptr;
  const char* directory = nullptr;
  int32_t show = 0;
  uint32_t hotKey = 0;
  void* icon = nullptr;
};

constexpr int32_t SW_SHOWNORMAL = 1;

// The commands of one item: "open" hands its path to the desktop's opener
// (xdg-open); other verbs answer E_INVALIDARG.
class ShellContextMenu {
 public:
  explicit ShellContextMenu(std::string path) : path_(std::move(path)) {}
  HRESULT invokeCommand(const InvokeCommandInfo& info);

 private:
  std::string path_;  // the item's file
};

// A folder of the namespace. The calls are virtual so that a folder of
// another kind (or a test's) can answer in its own way.
class ShellFolder {
 public:
  explicit ShellFolder(std::string path) : path_(std::move(path)) {}
  virtual ~ShellFolder() = default;
  // The namespace's root, "/".
  static std::unique_ptr<ShellFolder> desktop();

  const std::string& path() const { return path_; }

  // A path into the list of its components below this folder; an absolute
  // path only on the desktop. Every component must exist
  // (hresultFromWin32(2) otherwise). *list is null on failure.
  virtual HRESULT parseDisplayName(const std::u16string& path, uint8_t** list, ShellAllocator* allocator = nullptr);

  // The folder that a list below this one names; E_INVALIDARG when that is
  // not a folder.
  virtual HRESULT bindToFolder(const uint8_t* list, std::unique_ptr<ShellFolder>* out);

  // SHGDN_FORPARSING gives the full path as a wide text; any other flags the
  // item's own name, as an offset into the item.
  virtual HRESULT getDisplayNameOf(const uint8_t* item, uint32_t flags, StrRet* out);

  // SFGAO_FILESYSTEM for what exists, SFGAO_FOLDER for a folder, and
  // SFGAO_HASSUBFOLDER for one that holds a folder; E_FAIL when it is gone.
  virtual HRESULT getAttributesOf(const uint8_t* item, uint32_t* attributes);

  // One-item lists of the folder's entries (folders, non-folders or both, by
  // the SHCONTF flags) in name order, made with the allocator.
  virtual HRESULT enumObjects(uint32_t flags, std::vector<uint8_t*>* items, ShellAllocator* allocator = nullptr);

  virtual HRESULT getContextMenu(const uint8_t* item, std::unique_ptr<ShellContextMenu>* out);

 private:
  std::string childPath(const std::string& name) const;

  std::string path_;  // the folder, absolute, no trailing '/' but for the root
};

}  // namespace lx
