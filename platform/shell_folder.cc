/*
 * Packs path components into byte lists and reads them back, asking the file system at the moment
 * of each question. parseDisplayName and enumObjects build lists through makeList; the other
 * folder calls walk them with itemIdSize and itemIdName and join the names to path_. A ShellFolder
 * holds just its path, so lists outlive it, and an item has meaning only relative to the folder it
 * is handed to. The caller owns the lists it receives.
 */
#include "platform/shell_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os_file.h"
#include "platform/process_spawn.h"
#include "platform/unicode_text.h"

namespace lx {
namespace {

class MallocAllocator : public ShellAllocator {
 public:
  // malloc(0) may return null, which callers would take for a lack of memory, so an empty request
  // asks for one byte.
  void* alloc(size_t bytes) override { return std::malloc(bytes ? bytes : 1); }
  void free(void* block) override { std::free(block); }
};

constexpr size_t kItemHeader = 3;  // size word and kind byte

bool isFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A list of items (name, folder?) made with the allocator; null when it
// cannot be made or a name does not fit an item.
uint8_t* makeList(const std::vector<std::pair<std::string, bool>>& items, ShellAllocator* allocator) {
  // The two bytes of the end mark are counted first, so even a list without items has a size.
  size_t total = 2;
  for (const auto& [name, folder] : items) {
    size_t size = kItemHeader + name.size() + 1;
    // The size word has 16 bits and a larger item would wrap. The check comes before the
    // allocation, so there is nothing to release.
    if (size > 0xFFFF) return nullptr;
    total += size;
  }
  auto* list = static_cast<uint8_t*>(allocator->alloc(total));
  if (!list) return nullptr;
  uint8_t* p = list;
  for (const auto& [name, folder] : items) {
    size_t size = kItemHeader + name.size() + 1;
    // Low byte first on any host, as itemIdSize reads it: a size of 300 (0x012C) is stored as 2C
    // 01.
    p[0] = static_cast<uint8_t>(size & 0xFF);
    p[1] = static_cast<uint8_t>(size >> 8);
    p[2] = folder ? 1 : 0;
    std::memcpy(p + kItemHeader, name.data(), name.size());
    p[kItemHeader + name.size()] = 0;
    p += size;
  }
  // With no items this is the whole list; parsing "." yields that, and binding to it gives the
  // same folder again.
  p[0] = p[1] = 0;
  return list;
}

}  // namespace

ShellAllocator* shellAllocator() {
  static MallocAllocator allocator;
  return &allocator;
}

uint16_t itemIdSize(const uint8_t* item) { return static_cast<uint16_t>(item[0] | item[1] << 8); }

size_t itemIdListSize(const uint8_t* list) {
  // The list of "sub" alone has one item of 3 + 3 + 1 = 7 bytes, so the loop stops at 7 and the
  // result is 9.
  size_t n = 0;
  while (itemIdSize(list + n) != 0) n += itemIdSize(list + n);
  return n + 2;
}

std::string itemIdName(const uint8_t* item) {
  uint16_t size = itemIdSize(item);
  // An item this short has no room for a name; returning here also keeps the subtraction below
  // from going negative.
  if (size <= kItemHeader) return std::string();
  const char* name = reinterpret_cast<const char*>(item + kItemHeader);
  // The item's size bounds the search, so a name without its zero byte does not run into the next
  // item.
  return std::string(name, strnlen(name, size - kItemHeader));
}

HRESULT ShellContextMenu::invokeCommand(const InvokeCommandInfo& info) {
  // The comparison is case-sensitive, and the verb is the one field of info that is read.
  if (!info.verb || std::strcmp(info.verb, "open") != 0) return E_INVALIDARG;
  return spawnDetached({"xdg-open", path_}) ? S_OK : hresultFromWin32(win32ErrorFromErrno(errno));
}

std::unique_ptr<ShellFolder> ShellFolder::desktop() { return std::make_unique<ShellFolder>("/"); }

std::string ShellFolder::childPath(const std::string& name) const {
  // The root already ends in its slash: "/" and "etc" give "/etc", while "/home" and "a" give
  // "/home/a".
  return path_ == "/" ? "/" + name : path_ + "/" + name;
}

HRESULT ShellFolder::parseDisplayName(const std::u16string& path, uint8_t** list, ShellAllocator* allocator) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  std::string text = utf16ToUtf8(path);
  bool absolute = !text.empty() && text[0] == '/';
  // An empty path is refused, but "." and, on the desktop, "/" pass and give a list without items.
  if (text.empty() || (absolute && path_ != "/")) return E_INVALIDARG;
  std::vector<std::pair<std::string, bool>> items;
  std::string walked = path_;
  size_t pos = 0;
  // For "a//b" the parts are "a", "" and "b", and pos ends at 5, past the size of 4. A trailing
  // slash adds one more empty part, which is skipped.
  while (pos <= text.size()) {
    size_t cut = text.find('/', pos);
    if (cut == std::string::npos) cut = text.size();
    std::string part = text.substr(pos, cut - pos);
    pos = cut + 1;
    if (part.empty() || part == ".") continue;
    walked = walked == "/" ? "/" + part : walked + "/" + part;
    struct stat st;
    // lstat accepts a link whose target is gone. isFolder follows links, so a link to a folder is
    // marked as a folder.
    if (lstat(walked.c_str(), &st) != 0) return hresultFromWin32(win32ErrorFromErrno(errno));
    items.emplace_back(part, isFolder(walked));
  }
  *list = makeList(items, allocator ? allocator : shellAllocator());
  // A name too long for an item ends here too, since makeList answers null for both failures.
  return *list ? S_OK : E_OUTOFMEMORY;
}

HRESULT ShellFolder::bindToFolder(const uint8_t* list, std::unique_ptr<ShellFolder>* out) {
  if (!list || !out) return E_INVALIDARG;
  // Cleared before the walk, so a failed bind leaves the caller with null rather than an earlier
  // folder.
  out->reset();
  std::string path = path_;
  for (const uint8_t* item = list; itemIdSize(item) != 0; item += itemIdSize(item)) {
    std::string name = itemIdName(item);
    path = path == "/" ? "/" + name : path + "/" + name;
  }
  // Only the final path is tested, and against the file system: the mark inside the item dates
  // from when the list was made.
  if (!isFolder(path)) return E_INVALIDARG;
  *out = std::make_unique<ShellFolder>(path);
  return S_OK;
}

HRESULT ShellFolder::getDisplayNameOf(const uint8_t* item, uint32_t flags, StrRet* out) {
  if (!item || !out || itemIdSize(item) == 0) return E_INVALIDARG;
  // With both flags set SHGDN_INFOLDER wins, and the answer is the offset to the bare name.
  if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
    std::u16string full = utf8ToUtf16(childPath(itemIdName(item)));
    // The caller must free this block with the shell's allocator. The extra unit holds the
    // terminating null, which c_str() supplies.
    auto* wide = static_cast<char16_t*>(shellAllocator()->alloc((full.size() + 1) * sizeof(char16_t)));
    if (!wide) return E_OUTOFMEMORY;
    std::memcpy(wide, full.c_str(), (full.size() + 1) * sizeof(char16_t));
    out->type = STRRET_WSTR;
    out->wide = wide;
    return S_OK;
  }
  out->type = STRRET_OFFSET;
  // Nothing is allocated here; the text lies inside the item, so the item must stay alive while
  // the name is read.
  out->offset = kItemHeader;
  return S_OK;
}

HRESULT ShellFolder::getAttributesOf(const uint8_t* item, uint32_t* attributes) {
  if (!item || !attributes || itemIdSize(item) == 0) return E_INVALIDARG;
  std::string path = childPath(itemIdName(item));
  struct stat st;
  // stat follows a link; when its target is gone, lstat still finds the link itself, which then
  // counts as a plain file system entry.
  if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return E_FAIL;
  uint32_t a = SFGAO_FILESYSTEM;
  if (S_ISDIR(st.st_mode)) {
    a |= SFGAO_FOLDER;
    // A folder that cannot be opened keeps SFGAO_FOLDER and merely lacks SFGAO_HASSUBFOLDER.
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* e = readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (isFolder(path + "/" + e->d_name)) {
          a |= SFGAO_HASSUBFOLDER;
          break;
        }
      }
      closedir(dir);
    }
  }
  *attributes = a;
  return S_OK;
}

HRESULT ShellFolder::enumObjects(uint32_t flags, std::vector<uint8_t*>* items, ShellAllocator* allocator) {
  if (!items) return E_INVALIDARG;
  items->clear();
  DIR* dir = opendir(path_.c_str());
  if (!dir) return hresultFromWin32(win32ErrorFromErrno(errno));
  std::vector<std::pair<std::string, bool>> found;
  while (dirent* e = readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    bool folder = isFolder(childPath(e->d_name));
    // With neither flag set nothing matches, and the call succeeds with an empty result.
    if (folder ? (flags & SHCONTF_FOLDERS) : (flags & SHCONTF_NONFOLDERS)) found.emplace_back(e->d_name, folder);
  }
  closedir(dir);
  // Pairs compare by name first, byte by byte, so "Zed" comes before "apple".
  std::sort(found.begin(), found.end());
  ShellAllocator* a = allocator ? allocator : shellAllocator();
  for (const auto& entry : found) {
    uint8_t* list = makeList({entry}, a);
    if (!list) {
      // All or nothing: the lists made so far go back to the allocator they came from.
      for (uint8_t* made : *items) a->free(made);
      items->clear();
      return E_OUTOFMEMORY;
    }
    items->push_back(list);
  }
  return S_OK;
}

// The menu gets its own copy of the path, so the item may be freed before the menu is used.
// Whether the file exists is not checked here.
HRESULT ShellFolder::getContextMenu(const uint8_t* item, std::unique_ptr<ShellContextMenu>* out) {
  if (!item || !out || itemIdSize(item) == 0) return E_INVALIDARG;
  *out = std::make_unique<ShellContextMenu>(childPath(itemIdName(item)));
  return S_OK;
}

}  // namespace lx
